#include "WebBrowser.h"

#include "platform/ui/Probe.h"

#include <stdexcept>

namespace telvane::browser {

TWebBrowser::TWebBrowser(telvane::ui::TComponent* owner) : TWinControl(owner) {
    view_ = WEBKIT_WEB_VIEW(webkit_web_view_new());
    tabStop_ = true;
    SetWidget(GTK_WIDGET(view_));
}

TWebBrowser::~TWebBrowser() = default;

void TWebBrowser::Navigate2(const std::string& url) {
    // The engine takes any text and fails later; an address it could never load is refused here,
    // where the caller can still hear of it.
    GError* error = nullptr;
    GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, &error);
    if (!uri) {
        std::string msg = "Cannot open the address " + url + ": " + error->message;
        g_error_free(error);
        throw std::runtime_error(msg);
    }
    const char* scheme = g_uri_get_scheme(uri);
    const char* host = g_uri_get_host(uri);
    bool web = scheme && (g_ascii_strcasecmp(scheme, "http") == 0 ||
                          g_ascii_strcasecmp(scheme, "https") == 0);
    bool ok = !web || (host && *host);
    g_uri_unref(uri);
    if (!ok) throw std::runtime_error("Cannot open the address " + url + ": it names no host");
    webkit_web_view_load_uri(view_, url.c_str());
}

bool TWebBrowser::SetProperty(const std::string& name, const LayoutValue& v, LoadContext& ctx) {
    return TWinControl::SetProperty(name, v, ctx);
}

void TWebBrowser::Describe(telvane::ui::ProbeWriter& w) const {
    TWinControl::Describe(w);
    const char* uri = webkit_web_view_get_uri(view_);
    w.Field("uri", std::string(uri ? uri : ""));
    const char* title = webkit_web_view_get_title(view_);
    w.Field("title", std::string(title ? title : ""));
    w.Field("loading", webkit_web_view_is_loading(view_) != FALSE);
}

} // namespace telvane::browser
