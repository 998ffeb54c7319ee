// The browser host: the stored settings of the pane and what the host does around the view.
#pragma once

#include "WebBrowser.h"

#include <map>
#include <set>

namespace telvane::browser {

class TEmbeddedWB : public TWebBrowser {
public:
    explicit TEmbeddedWB(telvane::ui::TComponent* owner);
    const char* ClassName() const override { return "TEmbeddedWB"; }

    bool SetProperty(const std::string& name, const LayoutValue& value, LoadContext& ctx) override;
    void Loaded() override;

    std::set<std::string> DownloadOptions = {"DLCTL_DLIMAGES", "DLCTL_VIDEOS", "DLCTL_BGSOUNDS"};
    std::set<std::string> UserInterfaceOptions;
    bool HideBorders = false;
    bool HideScrollBars = false;
    bool DisableRightClickMenu = false;
    bool EnableDDE = true;
    bool ReplaceCaption = true;
    bool fpExceptions = true;
    std::string UserAgent;
    // Kept as stored and never applied: the engine's own page setup is used.
    std::map<std::string, LayoutValue> PrintOptions;
    // The designer's saved state of the control; kept, never loaded into the view.
    std::vector<std::uint8_t> ControlData;
};

} // namespace telvane::browser
