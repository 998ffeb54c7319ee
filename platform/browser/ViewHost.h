// What the browser control does around one web view, for the pane and for every window it
// opens: its own message boxes as standard dialogs, its keys, new windows, error pages,
// authentication, printing and find, permission refusals and the context menu.
#pragma once

#include "KeyRules.h"
#include "PageDialogs.h"
#include "PageMenu.h"

#include "platform/ui/GObjectPtr.h"
#include "platform/ui/Liveness.h"

#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace telvane::browser {

class WakeWatch;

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
    // What the owner packs in the view's place: the view, over it the bar that says when the
    // page stops answering, and above it the bar that names another site.
    GtkWidget* Widget() const { return box_.get(); }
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
    // The explanation that a "load-failed" page gives.
    const std::vector<std::string>& ErrorLines() const { return errorLines_; }
    int OpenDialogs() const { return int(dialogs_.size()); }
    // Milliseconds until the stand-in page is loaded again by itself; -1 when no try is due.
    long long NextTryIn() const;
    // The pause the stand-in page announced, in seconds; 0 when it announced none.
    int AnnouncedPause() const { return announcedPause_; }
    // The real milliseconds each announced second of a pause lasts (1000 unless a test build
    // says otherwise), for every view of the application.
    static void PaceRetries(double msPerSecond);

    // The report service's host, that of the pane's first page.
    static void SetReportHost(const std::string& host);
    // What names the address's origin when it is not the report service (its host, or the
    // address itself where it has none); empty for the report service and the empty page.
    static std::string OtherSite(const char* uri);
    // The site the bar over the page names; empty when the page is the report service's.
    const std::string& ShownOtherSite() const { return otherSite_; }
    // Whether the bar saying that the page does not answer is showing.
    bool ShowsNotResponding() const;
    struct BarButton {
        int response;
        GdkRectangle inWindow; // in the coordinates of the view's window
    };
    std::vector<BarButton> NotRespondingButtons() const;
    enum { kBarWait = 1, kBarReload = 2 };
    // The page's dialogs: how often they come, whether the user stopped them.
    PageDialogGate& Dialogs() { return *gate_; }
    const PageMenu& Menu() const { return *menu_; }

    // The control's own caption, which its message boxes carry.
    static constexpr const char* kCaption = "Microsoft Internet Explorer";

    class HostDialog; // a dialog open on behalf of the page; closes with the host
    // A server's request for a password, as the host sees it.
    struct Login {
        std::string realm;         // scheme, host, port, the kind of login and the server's words
        std::string page;          // the address of the page it is for, when it is the page itself
        bool unencrypted = false;  // the password would travel in plain text (http)
        bool nothingShown = false; // the view has no page to stay on when it is cancelled
    };
    // The user, or the question before the end, cancelled a login.
    void LoginCancelled(const Login& login);
    // Takes the dialog over; it lives until Dismiss or until the host goes.
    HostDialog* Adopt(std::unique_ptr<HostDialog> d);
    // Destroys the dialog; nothing when it is not (or no longer) the host's.
    void Dismiss(HostDialog* d);

private:
    friend class HostDialog;
    void ShowAlternate(const std::string& html, const std::string& uri, const char* kind);
    // A stand-in page; when retried, it is loaded again by itself, and page() is given the words
    // saying when.
    // pauseStep: the step of the growing pause to take (-1: the next of the tries in a row);
    // why: a sentence put before the words saying when.
    void ShowStandIn(const char* kind, bool retried,
                     const std::function<std::string(std::string_view)>& page,
                     const std::string& uri, int pauseStep = -1, const std::string& why = {});
    void ArmRetry(int delayMs);
    void StopRetrying();
    static gboolean OnRetryDue(gpointer self);
    void OnWake();
    // Whether a try now would get in the user's way or pile on one in flight.
    bool RetryWaits() const;
    // The page's process no longer answers: it is ended and the page loaded again.
    void Recover();
    void ClosePageDialogs();
    void OnResponsiveChanged(GObject*, GParamSpec*);
    static gboolean OnNotRespondingDue(gpointer self);
    static gboolean OnReloadOverdue(gpointer self);
    void OnBarResponse(GtkInfoBar*, gint response);
    void ShowNotResponding();
    void HideNotResponding();
    void UpdateSiteBar();
    GtkWindow* ParentWindow() const;
    void Print();
    void Find();
    // Whether the input method has a composition open in the page.
    bool Composing() const;

    gboolean OnScriptDialog(WebKitWebView*, WebKitScriptDialog*);
    gboolean OnPrint(WebKitWebView*, WebKitPrintOperation*);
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
    gboolean OnEnterFullscreen(WebKitWebView*);
    gboolean OnLeaveFullscreen(WebKitWebView*);

    WebKitWebView* view_;
    HostOptions options_;
    telvane::ui::GObjectPtr<GtkWidget> overlay_;
    telvane::ui::WeakPtr<GtkWidget> bar_;
    telvane::ui::WeakPtr<GtkWidget> waitButton_;
    telvane::ui::WeakPtr<GtkWidget> reloadButton_;
    gulong barResponse_ = 0;
    telvane::ui::GObjectPtr<GtkWidget> box_;
    telvane::ui::WeakPtr<GtkWidget> siteBar_;
    telvane::ui::WeakPtr<GtkWidget> siteWords_;
    std::string otherSite_;
    std::unique_ptr<PageDialogGate> gate_;
    std::unique_ptr<PageMenu> menu_;
    telvane::ui::SignalConnections signals_;
    std::vector<std::unique_ptr<HostDialog>> dialogs_;
    HostDialog* find_ = nullptr;

    bool leaving_ = false;
    bool loadingMain_ = false;       // between a load's start and its commit
    bool committedOnce_ = false;     // the view has shown a page
    bool pageFullscreen_ = false;    // an element of the page fills the screen
    GMainLoop* leaveLoop_ = nullptr; // the goodbye's wait, while it runs
    telvane::ui::Liveness liveness_;
    std::string errorPage_, failedUri_;
    std::string pendingErrorPage_, pendingFailedUri_;
    std::vector<std::string> errorLines_, pendingErrorLines_;
    struct HttpFailure {
        std::string uri;
        int status = 0;
    };
    std::unique_ptr<HttpFailure> httpFailure_;
    int redirects_ = 0; // of the load under way

    // Trying the stand-in page's address again.
    int failures_ = 0;                          // tries in a row that ended on a stand-in page
    int pendingRetryMs_ = -1;                   // the delay the page being shown announces
    int pendingPause_ = 0, announcedPause_ = 0; // the same in announced seconds
    // When the page's process ended lately: a page that ends it each time it loads gets longer
    // pauses, although each load succeeds.
    std::vector<gint64> terminations_;
    guint retryTimer_ = 0;
    gint64 retryAt_ = 0; // monotonic time of the next try
    gint64 lastTry_ = 0;
    std::unique_ptr<WakeWatch> wake_;
    guint notRespondingTimer_ = 0;
    guint reloadWatch_ = 0; // a reload asked of the page's process, not started yet
};

} // namespace telvane::browser
