// What the browser control does around one web view, for the pane and for every window it
// opens: its own message boxes as standard dialogs, its keys, new windows, error pages,
// authentication, printing and find, permission refusals and the context menu.
#pragma once

#include "KeyRules.h"

#include "platform/ui/GObjectPtr.h"

#include <webkit2/webkit2.h>

#include <memory>
#include <string>
#include <vector>

namespace telvane::browser {

struct HostOptions {
    bool contextMenu = true;     // the engine's own context menu on a right click
    bool retitleDialogs = false; // windows this host opens are watched like the main window
};

class ViewHost {
public:
    ViewHost(WebKitWebView* view, HostOptions options);
    ~ViewHost();
    ViewHost(const ViewHost&) = delete;
    ViewHost& operator=(const ViewHost&) = delete;

    WebKitWebView* View() const { return view_; }
    const HostOptions& Options() const { return options_; }
    void SetOptions(const HostOptions& o) { options_ = o; }

    void Run(BrowserCommand command);

    // Leaves the page for an empty one, so that its pagehide and unload handlers run (a draft
    // saved, a last beacon sent), and waits for that until the deadline (g_get_monotonic_time).
    // The page asks nothing meanwhile: the user has already chosen to leave.
    void LeavePage(gint64 deadline);

    // What the view shows instead of a page: "", "load-failed", "http-error", "certificate",
    // "stopped", "memory" (stopped for using too much).
    const std::string& ErrorPage() const { return errorPage_; }
    int OpenDialogs() const { return int(dialogs_.size()); }

    // The control's own caption, which its message boxes carry.
    static constexpr const char* kCaption = "Microsoft Internet Explorer";

    class HostDialog; // a dialog open on behalf of the page; closes with the host

private:
    friend class HostDialog;
    void ShowAlternate(const std::string& html, const std::string& uri, const char* kind);
    GtkWindow* ParentWindow() const;
    void Forget(HostDialog* d);
    void Print();
    void Find();
    // Whether the input method has a composition open in the page.
    bool Composing() const;

    gboolean OnScriptDialog(WebKitWebView*, WebKitScriptDialog*);
    GtkWidget* OnCreate(WebKitWebView*, WebKitNavigationAction*);
    gboolean OnKeyPress(GtkWidget*, GdkEventKey*);
    void OnLoadChanged(WebKitWebView*, WebKitLoadEvent);
    gboolean OnLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar*, GError*);
    gboolean OnTlsFailed(WebKitWebView*, gchar*, GTlsCertificate*, GTlsCertificateFlags);
    void OnProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason);
    gboolean OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType);
    gboolean OnAuthenticate(WebKitWebView*, WebKitAuthenticationRequest*);
    gboolean OnPermission(WebKitWebView*, WebKitPermissionRequest*);
    gboolean OnQueryPermission(WebKitWebView*, WebKitPermissionStateQuery*);
    gboolean OnContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*);

    WebKitWebView* view_;
    HostOptions options_;
    telvane::ui::SignalConnections signals_;
    std::vector<HostDialog*> dialogs_;
    HostDialog* find_ = nullptr;

    bool leaving_ = false;
    std::string errorPage_, failedUri_;
    std::string pendingErrorPage_, pendingFailedUri_;
    struct HttpFailure {
        std::string uri;
        int status = 0;
        std::string phrase;
    };
    std::unique_ptr<HttpFailure> httpFailure_;
};

} // namespace telvane::browser
