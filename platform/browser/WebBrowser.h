// The browser pane: a WebKit view as a control.
#pragma once

#include "platform/ui/Control.h"

#include <webkit2/webkit2.h>

namespace telvane::browser {

using telvane::ui::LayoutValue;
using telvane::ui::LoadContext;

class TWebBrowser : public telvane::ui::TWinControl {
public:
    explicit TWebBrowser(telvane::ui::TComponent* owner);
    ~TWebBrowser() override;
    const char* ClassName() const override { return "TWebBrowser"; }

    WebKitWebView* View() const { return view_; }
    // Sends the view to an address; throws when the address cannot be loaded at all.
    void Navigate2(const std::string& url);

    bool SetProperty(const std::string& name, const LayoutValue& value, LoadContext& ctx) override;
    void Describe(telvane::ui::ProbeWriter& w) const override;

protected:
    WebKitWebView* view_ = nullptr;
};

} // namespace telvane::browser
