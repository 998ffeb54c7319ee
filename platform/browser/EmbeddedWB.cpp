#include "EmbeddedWB.h"

namespace telvane::browser {

TEmbeddedWB::TEmbeddedWB(telvane::ui::TComponent* owner) : TWebBrowser(owner) {}

bool TEmbeddedWB::SetProperty(const std::string& name, const LayoutValue& v, LoadContext& ctx) {
    auto setOf = [&](std::set<std::string>& out) {
        out.clear();
        for (const std::string& s : ctx.Set(v))
            out.insert(s);
    };
    if (name == "DownloadOptions")
        setOf(DownloadOptions);
    else if (name == "UserInterfaceOptions")
        setOf(UserInterfaceOptions);
    else if (name == "HideBorders")
        HideBorders = ctx.Bool(v);
    else if (name == "HideScrollBars")
        HideScrollBars = ctx.Bool(v);
    else if (name == "DisableRightClickMenu")
        DisableRightClickMenu = ctx.Bool(v);
    else if (name == "EnableDDE")
        EnableDDE = ctx.Bool(v);
    else if (name == "ReplaceCaption")
        ReplaceCaption = ctx.Bool(v);
    else if (name == "fpExceptions")
        fpExceptions = ctx.Bool(v);
    else if (name == "UserAgent")
        UserAgent = ctx.String(v);
    else if (name.rfind("PrintOptions.", 0) == 0)
        PrintOptions[name.substr(13)] = v;
    else if (name == "ControlData")
        ControlData = ctx.Binary(v);
    else
        return TWebBrowser::SetProperty(name, v, ctx);
    return true;
}

void TEmbeddedWB::Loaded() {
    TWebBrowser::Loaded();
}

} // namespace telvane::browser
