// The browser host: the stored settings of the pane and what the host does around the view.
#pragma once

#include "WebBrowser.h"

#include <map>
#include <set>

namespace telvane::browser {

class TEmbeddedWB : public TWebBrowser {
    TELVANE_COMPONENT(TEmbeddedWB)
    explicit TEmbeddedWB(telvane::ui::TComponent* owner);
    ~TEmbeddedWB() override;

    static const telvane::ui::PropertyTable<telvane::ui::TComponent>& Properties();
    // Applies the settings to the view and starts retitling the main window's dialogs.
    void Loaded() override;
    // The main window's dialogs are being retitled (ReplaceCaption, once loaded into a form).
    bool Retitling() const { return watched_ != nullptr; }

    std::set<std::string> DownloadOptions = {"DLCTL_DLIMAGES", "DLCTL_VIDEOS", "DLCTL_BGSOUNDS"};
    std::set<std::string> UserInterfaceOptions;
    bool HideBorders = false;
    bool HideScrollBars = false;
    bool DisableRightClickMenu = false;
    bool EnableDDE = true; // no conversation partner exists here: kept, without effect
    bool ReplaceCaption = true;
    // Kept as stored. Unmasking floating-point traps on the GUI thread would kill the program
    // inside the toolkit and the engine, which rely on the default masked control word.
    bool fpExceptions = true;
    // Kept as stored; the engine's own user agent is used, with nothing added.
    std::string UserAgent;
    // Kept as stored and never applied: the engine's own page setup is used.
    std::map<std::string, LayoutValue> PrintOptions;
    // The designer's saved state of the control; kept, never loaded into the view.
    std::vector<std::uint8_t> ControlData;

    // The host flags that follow from the settings (UserInterfaceOptions with the Hide* ones).
    std::set<std::string> HostFlags() const;

private:
    GtkWindow* watched_ = nullptr;
};

} // namespace telvane::browser
