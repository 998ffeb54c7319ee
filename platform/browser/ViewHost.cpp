#include "ViewHost.h"

#include "HostDialogs.h"

#include "AddressRules.h"
#include "DownloadList.h"
#include "DropGuard.h"
#include "ErrorPages.h"
#include "MemoryWatch.h"
#include "PopupWindow.h"
#include "RetryRules.h"
#include "ViewImContext.h"
#include "WakeWatch.h"

#include "platform/Quirks.h"
#include "platform/ui/Application.h"
#include "platform/ui/TextDomain.h"

#include <glib/gi18n-lib.h>
#include <libsoup/soup.h>

#include <algorithm>
#include <array>
#include <string>
#include <utility>

namespace telvane::browser {

using telvane::ui::FormatText;
using telvane::ui::Guarded;

namespace {

std::vector<std::string> CertificateProblems(GTlsCertificateFlags flags) {
    static constexpr std::array<std::pair<GTlsCertificateFlags, const char*>, 7> kWords{{
        {G_TLS_CERTIFICATE_UNKNOWN_CA,
         // TRANSLATORS: what is wrong with a site's certificate ("It" is the certificate).
         N_("It was not issued by a certification authority that this computer trusts.")},
        {G_TLS_CERTIFICATE_BAD_IDENTITY, N_("It was issued for a different site's address.")},
        {G_TLS_CERTIFICATE_NOT_ACTIVATED, N_("It is not valid yet.")},
        {G_TLS_CERTIFICATE_EXPIRED, N_("It has expired.")},
        {G_TLS_CERTIFICATE_REVOKED, N_("It has been revoked by its issuer.")},
        {G_TLS_CERTIFICATE_INSECURE,
         N_("It uses an algorithm that is no longer considered secure.")},
        {G_TLS_CERTIFICATE_GENERIC_ERROR, N_("It could not be checked.")},
    }};
    std::vector<std::string> out;
    for (const auto& [flag, words] : kWords)
        if (flags & flag) out.emplace_back(_(words));
    if (out.empty()) out.emplace_back(_("It could not be checked."));
    return out;
}

// Bodies shorter than this are replaced by the control's own page, as a server's bare error
// answer says nothing a user can act on.
constexpr goffset kFriendlyErrorMaxBody = 512;

// Events that say a try is worth it come in bursts (a resume, then each network coming up):
// they are gathered for a moment, and tries keep a least distance whatever asks for them.
constexpr int kWakeGatherMs = 500;
constexpr gint64 kLeastBetweenTries = 2 * G_USEC_PER_SEC;
// While a try would have to wait (a load in flight, a modal window open), it is looked at again
// this often.
constexpr guint kWaitingTryMs = 1000;
// The engine calls a page unresponsive after some 3 s without an answer; a page that stays so
// for this long more is said to be so, and after "Wait", again after the longer time.
constexpr guint kNotRespondingMs = 2000;
constexpr guint kNotRespondingAgainMs = 15000;
constexpr guint kReloadStartsWithinMs = 2000;
// Ends of the page's process this close together count as one run of failures.
constexpr gint64 kTerminationWindow = 10 * 60 * G_USEC_PER_SEC;

// The application's pace of announced pauses.
struct RetryPace {
    double msPerSecond = 1000;
};

// The application's report service.
struct ReportSite {
    std::string host;
};

// Long addresses (data: pages) are named by their start.
constexpr size_t kMostSiteChars = 60;

double MsPerSecond() {
    const RetryPace* pace =
        telvane::ui::Application ? telvane::ui::Application->FindState<RetryPace>() : nullptr;
    return pace ? pace->msPerSecond : 1000;
}

// The engine gives up on a load after this many redirections.
constexpr int kEngineFollowsRedirects = 20;

bool ModalWindowOpen() {
    GList* windows = gtk_window_list_toplevels();
    bool open = false;
    for (GList* l = windows; l && !open; l = l->next) {
        // One whose X window another program destroyed holds nobody up.
        GdkWindow* w = gtk_widget_get_window(GTK_WIDGET(l->data));
        open = gtk_widget_get_visible(GTK_WIDGET(l->data)) &&
               gtk_window_get_modal(GTK_WINDOW(l->data)) && !(w && gdk_window_is_destroyed(w));
    }
    g_list_free(windows);
    return open;
}

constexpr std::array<double, 13> kZoomLevels{0.3,  0.5, 0.67, 0.8, 0.9, 1.0, 1.1,
                                             1.25, 1.5, 1.75, 2.0, 2.5, 3.0};

// The application's: whether the input method quirk has been seen to.
struct XimChecked {
    bool done = false;
};

} // namespace

ViewHost::ViewHost(WebKitWebView* view, HostOptions options)
    : view_(view), options_(options), gate_(std::make_unique<PageDialogGate>(view)),
      menu_(std::make_unique<PageMenu>(*this)) {
    if (!telvane::ui::Application ||
        !std::exchange(telvane::ui::Application->State<XimChecked>().done, true))
        telvane::quirks::AvoidServerlessXim();
    UseTopLevelImContext(view);
    overlay_ = telvane::ui::RefSink(gtk_overlay_new());
    gtk_container_add(GTK_CONTAINER(overlay_.get()), GTK_WIDGET(view));
    gtk_widget_show(overlay_.get());
    box_ = telvane::ui::RefSink(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0));
    gtk_box_pack_end(GTK_BOX(box_.get()), overlay_.get(), TRUE, TRUE, 0);
    gtk_widget_show(box_.get());
    signals_.Connect<&ViewHost::OnResponsiveChanged>(view, "notify::is-web-process-responsive",
                                                     this);
    signals_.Connect<&ViewHost::OnScriptDialog>(view, "script-dialog", this);
    signals_.Connect<&ViewHost::OnPrint>(view, "print", this);
    signals_.Connect<&ViewHost::OnCreate>(view, "create", this);
    signals_.Connect<&ViewHost::OnKeyPress>(view, "key-press-event", this);
    signals_.Connect<&ViewHost::OnLoadChanged>(view, "load-changed", this);
    signals_.Connect<&ViewHost::OnLoadFailed>(view, "load-failed", this);
    signals_.Connect<&ViewHost::OnTlsFailed>(view, "load-failed-with-tls-errors", this);
    signals_.Connect<&ViewHost::OnProcessTerminated>(view, "web-process-terminated", this);
    signals_.Connect<&ViewHost::OnDecidePolicy>(view, "decide-policy", this);
    signals_.Connect<&ViewHost::OnAuthenticate>(view, "authenticate", this);
    signals_.Connect<&ViewHost::OnPermission>(view, "permission-request", this);
    signals_.Connect<&ViewHost::OnQueryPermission>(view, "query-permission-state", this);
    signals_.Connect<&ViewHost::OnContextMenu>(view, "context-menu", this);
    signals_.Connect<&ViewHost::OnEnterFullscreen>(view, "enter-fullscreen", this);
    signals_.Connect<&ViewHost::OnLeaveFullscreen>(view, "leave-fullscreen", this);
    GuardDrops(view);
    // Every view's page gets its goodbye as the program ends: the pane's and each new window's.
    if (telvane::ui::Application)
        telvane::ui::Application->AddExitStep(this,
                                              [this](gint64 deadline) { LeavePage(deadline); });
}

ViewHost::~ViewHost() {
    if (telvane::ui::Application) telvane::ui::Application->RemoveExitSteps(this);
    if (leaveLoop_) g_main_loop_quit(leaveLoop_); // the goodbye that waits is over
    signals_.DisconnectAll();
    StopRetrying();
    if (notRespondingTimer_) g_source_remove(notRespondingTimer_);
    if (reloadWatch_) g_source_remove(reloadWatch_);
    find_ = nullptr;
    while (!dialogs_.empty()) {
        // Out of the list before it goes: its destructor answers the engine, which may answer
        // back.
        std::unique_ptr<HostDialog> d = std::move(dialogs_.back());
        dialogs_.pop_back();
    }
}

ViewHost::HostDialog* ViewHost::Adopt(std::unique_ptr<HostDialog> d) {
    dialogs_.push_back(std::move(d));
    return dialogs_.back().get();
}

void ViewHost::Dismiss(HostDialog* d) {
    auto it = std::find_if(dialogs_.begin(), dialogs_.end(),
                           [d](const std::unique_ptr<HostDialog>& p) { return p.get() == d; });
    if (it == dialogs_.end()) return; // going already
    std::unique_ptr<HostDialog> gone = std::move(*it);
    dialogs_.erase(it);
    if (find_ == d) find_ = nullptr;
}

GtkWindow* ViewHost::ParentWindow() const {
    GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view_));
    return GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr;
}

void ViewHost::PaceRetries(double msPerSecond) {
    if (telvane::ui::Application)
        telvane::ui::Application->State<RetryPace>().msPerSecond = msPerSecond;
}

void ViewHost::SetReportHost(const std::string& host) {
    if (telvane::ui::Application) telvane::ui::Application->State<ReportSite>().host = host;
}

std::string ViewHost::OtherSite(const char* uri) {
    const ReportSite* site =
        telvane::ui::Application ? telvane::ui::Application->FindState<ReportSite>() : nullptr;
    if (!site || site->host.empty() || !uri || !*uri || g_str_has_prefix(uri, "about:")) return {};
    GUri* parsed = g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr);
    const char* host = parsed ? g_uri_get_host(parsed) : nullptr;
    std::string other;
    if (host && *host) {
        if (g_ascii_strcasecmp(host, site->host.c_str()) != 0) other = host;
    } else {
        // No host to name (a file, data the page made): the address says where it is from.
        other = uri;
        if (g_utf8_strlen(uri, -1) > glong(kMostSiteChars)) {
            const char* end = g_utf8_offset_to_pointer(uri, kMostSiteChars);
            other = std::string(uri, end) + "\u2026";
        }
    }
    if (parsed) g_uri_unref(parsed);
    return other;
}

void ViewHost::UpdateSiteBar() {
    std::string other = OtherSite(webkit_web_view_get_uri(view_));
    if (other == otherSite_) return;
    otherSite_ = other;
    if (other.empty()) {
        if (siteBar_) gtk_widget_destroy(siteBar_.get());
        return;
    }
    if (!siteBar_) {
        // The program's own bar, not the page's: a page cannot draw over it or take it away.
        // Above the page, which then starts below it: a site's page keeps all of its content.
        GtkWidget* bar = gtk_info_bar_new();
        gtk_info_bar_set_message_type(GTK_INFO_BAR(bar), GTK_MESSAGE_WARNING);
        GtkWidget* words = gtk_label_new("");
        gtk_label_set_line_wrap(GTK_LABEL(words), TRUE);
        gtk_label_set_line_wrap_mode(GTK_LABEL(words), PANGO_WRAP_WORD_CHAR);
        gtk_label_set_xalign(GTK_LABEL(words), 0);
        gtk_container_add(GTK_CONTAINER(gtk_info_bar_get_content_area(GTK_INFO_BAR(bar))), words);
        gtk_box_pack_start(GTK_BOX(box_.get()), bar, FALSE, FALSE, 0);
        siteBar_ = bar;
        siteWords_ = words;
        gtk_widget_show_all(bar);
    }
    gtk_label_set_text(
        GTK_LABEL(siteWords_.get()),
        // TRANSLATORS: %s is the other site's host name (or its address).
        FormatText(_("This page is from %s, not from the report service. Do not enter your "
                     "password here unless you trust that site."),
                   other.c_str())
            .c_str());
}

void ViewHost::ShowAlternate(const std::string& html, const std::string& uri, const char* kind) {
    pendingErrorPage_ = kind;
    pendingFailedUri_ = uri;
    pendingRetryMs_ = -1;
    pendingPause_ = 0;
    webkit_web_view_load_alternate_html(view_, html.c_str(), uri.c_str(), nullptr);
}

void ViewHost::ShowStandIn(const char* kind, bool retried,
                           const std::function<std::string(std::string_view)>& page,
                           const std::string& uri, int pauseStep, const std::string& why) {
    if (!retried) {
        ShowAlternate(page(why), uri, kind);
        return;
    }
    int delay = RetryDelaySeconds(pauseStep >= 0 ? pauseStep : failures_++);
    GDateTime* now = g_date_time_new_now_local();
    GDateTime* then = g_date_time_add_seconds(now, delay);
    char* clock = g_date_time_format(then, "%H:%M:%S");
    // TRANSLATORS: %s is a time of day (14:03:25).
    std::string note = FormatText(_("The program tries again by itself at %s."), clock);
    // TRANSLATORS: two sentences in a row (languages without blanks between them drop it).
    if (!why.empty()) note = FormatText(_("%s %s"), why.c_str(), note.c_str());
    g_free(clock);
    g_date_time_unref(then);
    g_date_time_unref(now);
    ShowAlternate(page(note), uri, kind);
    pendingRetryMs_ = int(delay * MsPerSecond());
    pendingPause_ = delay;
}

void ViewHost::ArmRetry(int delayMs) {
    if (retryTimer_) g_source_remove(retryTimer_);
    retryAt_ = g_get_monotonic_time() + gint64(delayMs) * 1000;
    retryTimer_ = g_timeout_add(guint(delayMs), &ViewHost::OnRetryDue, this);
    if (!wake_) wake_ = std::make_unique<WakeWatch>([this] { OnWake(); });
}

void ViewHost::StopRetrying() {
    if (retryTimer_) g_source_remove(std::exchange(retryTimer_, 0));
    retryAt_ = 0;
    wake_.reset();
}

long long ViewHost::NextTryIn() const {
    if (!retryTimer_) return -1;
    return std::max<long long>(0, (retryAt_ - g_get_monotonic_time()) / 1000);
}

bool ViewHost::RetryWaits() const {
    // One try at a time; and none behind the user's back while a question is before them.
    return webkit_web_view_is_loading(view_) || ModalWindowOpen();
}

gboolean ViewHost::OnRetryDue(gpointer self) {
    auto* h = static_cast<ViewHost*>(self);
    h->retryTimer_ = 0;
    telvane::ui::Guarded([h] {
        if (h->RetryWaits()) {
            h->ArmRetry(int(kWaitingTryMs));
            return;
        }
        h->retryAt_ = 0;
        h->lastTry_ = g_get_monotonic_time();
        webkit_web_view_load_uri(h->view_, h->failedUri_.c_str());
    });
    return G_SOURCE_REMOVE;
}

void ViewHost::OnWake() {
    if (!retryTimer_) return; // no try waiting: one is in flight, or a page is showing
    // Things changed: the tries that follow start short again.
    failures_ = 0;
    gint64 now = g_get_monotonic_time();
    gint64 at = std::max(now + kWakeGatherMs * 1000, lastTry_ + kLeastBetweenTries);
    if (at < retryAt_) ArmRetry(int((at - now + 999) / 1000));
}

bool ViewHost::ShowsNotResponding() const {
    return bar_ && gtk_widget_get_visible(bar_.get());
}

void ViewHost::ShowNotResponding() {
    if (bar_) return;
    // Made when needed and gone after: a bar kept hidden would still be read out by a screen
    // reader that lists the window's buttons.
    GtkWidget* bar = gtk_info_bar_new();
    waitButton_ = gtk_info_bar_add_button(GTK_INFO_BAR(bar), _("_Wait"), kBarWait);
    reloadButton_ = gtk_info_bar_add_button(GTK_INFO_BAR(bar), _("_Reload"), kBarReload);
    gtk_info_bar_set_message_type(GTK_INFO_BAR(bar), GTK_MESSAGE_WARNING);
    GtkWidget* words = gtk_label_new(
        _("The page is not responding. You can wait for it, or end it and load it again."));
    gtk_label_set_line_wrap(GTK_LABEL(words), TRUE);
    gtk_label_set_xalign(GTK_LABEL(words), 0);
    gtk_container_add(GTK_CONTAINER(gtk_info_bar_get_content_area(GTK_INFO_BAR(bar))), words);
    gtk_widget_set_valign(bar, GTK_ALIGN_START);
    gtk_overlay_add_overlay(GTK_OVERLAY(overlay_.get()), bar);
    bar_ = bar;
    barResponse_ = signals_.Connect<&ViewHost::OnBarResponse>(bar, "response", this);
    gtk_widget_show_all(bar);
}

void ViewHost::HideNotResponding() {
    if (!bar_) return;
    signals_.Disconnect(std::exchange(barResponse_, 0));
    gtk_widget_destroy(bar_.get());
}

std::vector<ViewHost::BarButton> ViewHost::NotRespondingButtons() const {
    std::vector<BarButton> out;
    if (!ShowsNotResponding()) return out;
    for (const auto& [response, button] :
         {std::pair{int(kBarWait), waitButton_.get()}, {int(kBarReload), reloadButton_.get()}}) {
        if (!button) continue;
        GtkAllocation a;
        gtk_widget_get_allocation(button, &a);
        int x = 0, y = 0;
        gtk_widget_translate_coordinates(button, gtk_widget_get_toplevel(button), 0, 0, &x, &y);
        out.push_back({response, {x, y, a.width, a.height}});
    }
    return out;
}

void ViewHost::OnResponsiveChanged(GObject*, GParamSpec*) {
    if (!webkit_web_view_get_is_web_process_responsive(view_)) {
        if (!notRespondingTimer_)
            notRespondingTimer_ =
                g_timeout_add(kNotRespondingMs, &ViewHost::OnNotRespondingDue, this);
        return;
    }
    if (notRespondingTimer_) g_source_remove(std::exchange(notRespondingTimer_, 0));
    HideNotResponding();
}

gboolean ViewHost::OnNotRespondingDue(gpointer self) {
    auto* h = static_cast<ViewHost*>(self);
    h->notRespondingTimer_ = 0;
    if (!webkit_web_view_get_is_web_process_responsive(h->view_)) h->ShowNotResponding();
    return G_SOURCE_REMOVE;
}

void ViewHost::OnBarResponse(GtkInfoBar*, gint response) {
    if (response == kBarReload) {
        Recover();
        return;
    }
    HideNotResponding();
    if (response == kBarWait && !notRespondingTimer_)
        notRespondingTimer_ =
            g_timeout_add(kNotRespondingAgainMs, &ViewHost::OnNotRespondingDue, this);
}

gboolean ViewHost::OnReloadOverdue(gpointer self) {
    auto* h = static_cast<ViewHost*>(self);
    h->reloadWatch_ = 0;
    telvane::ui::Guarded([h] { h->Recover(); });
    return G_SOURCE_REMOVE;
}

void ViewHost::Recover() {
    if (reloadWatch_) g_source_remove(std::exchange(reloadWatch_, 0));
    std::string uri = !errorPage_.empty() && !failedUri_.empty() ? failedUri_ : "";
    if (uri.empty())
        if (const char* current = webkit_web_view_get_uri(view_)) uri = current;
    if (notRespondingTimer_) g_source_remove(std::exchange(notRespondingTimer_, 0));
    HideNotResponding();
    ClosePageDialogs();
    // Asking it to reload would wait in line behind the script that holds it.
    webkit_web_view_terminate_web_process(view_);
    if (!uri.empty()) webkit_web_view_load_uri(view_, uri.c_str());
}

void ViewHost::ClosePageDialogs() {
    // Questions the page asked can no longer be answered.
    std::vector<HostDialog*> open;
    for (const auto& d : dialogs_)
        if (d->ForPage()) open.push_back(d.get());
    for (HostDialog* d : open)
        Dismiss(d); // one going may have taken another with it: then nothing
}

void ViewHost::Run(BrowserCommand command) {
    switch (command) {
    case BrowserCommand::None:
        break;
    case BrowserCommand::Reload:
    case BrowserCommand::ReloadBypassingCache:
        if (!webkit_web_view_get_is_web_process_responsive(view_)) {
            Recover();
            break;
        }
        // A process held by a script takes the order in but never starts the load; the engine
        // notices only later, if ever.
        if (reloadWatch_) g_source_remove(reloadWatch_);
        reloadWatch_ = g_timeout_add(kReloadStartsWithinMs, &ViewHost::OnReloadOverdue, this);
        // The engine would reload the stand-in page itself, not the address that failed.
        if (!errorPage_.empty() && !failedUri_.empty())
            webkit_web_view_load_uri(view_, failedUri_.c_str());
        else if (command == BrowserCommand::Reload)
            webkit_web_view_reload(view_);
        else
            webkit_web_view_reload_bypass_cache(view_);
        break;
    case BrowserCommand::Back:
        if (webkit_web_view_can_go_back(view_)) webkit_web_view_go_back(view_);
        break;
    case BrowserCommand::Forward:
        if (webkit_web_view_can_go_forward(view_)) webkit_web_view_go_forward(view_);
        break;
    case BrowserCommand::Print:
        Print();
        break;
    case BrowserCommand::Find:
        Find();
        break;
    case BrowserCommand::StopLoading:
        webkit_web_view_stop_loading(view_);
        break;
    case BrowserCommand::ZoomIn:
    case BrowserCommand::ZoomOut: {
        double now = webkit_web_view_get_zoom_level(view_);
        double next = now;
        if (command == BrowserCommand::ZoomIn) {
            auto it = std::upper_bound(kZoomLevels.begin(), kZoomLevels.end(), now + 1e-6);
            if (it != kZoomLevels.end()) next = *it;
        } else {
            auto it = std::lower_bound(kZoomLevels.begin(), kZoomLevels.end(), now - 1e-6);
            if (it != kZoomLevels.begin()) next = *(it - 1);
        }
        webkit_web_view_set_zoom_level(view_, next);
        break;
    }
    case BrowserCommand::ZoomReset:
        webkit_web_view_set_zoom_level(view_, 1.0);
        break;
    case BrowserCommand::Downloads:
        DownloadList::ShowWindow(ParentWindow());
        break;
    case BrowserCommand::CloseWindow:
        break; // the window's own (a page's window closes; the main window's close asks)
    }
}

void ViewHost::Print() {
    // The engine's own page setup; the page goes on while the user chooses.
    WebKitPrintOperation* op = webkit_print_operation_new(view_);
    OpenPrintDialog(this, op, false);
    g_object_unref(op);
}

gboolean ViewHost::OnPrint(WebKitWebView*, WebKitPrintOperation* op) {
    // Refused, print() returns at once and nothing is printed: while the program ends or asks
    // whether to, and a second time in a row unless the user has just worked in the page.
    gint64 now = g_get_monotonic_time();
    if (leaving_ || !gate_->Rules().MayPrint(now) ||
        (telvane::ui::Application &&
         (telvane::ui::Application->CloseQueryOpen() || telvane::ui::Application->Terminated())))
        return TRUE;
    gate_->Rules().Printed(now);
    // The page waits in print() until the user has chosen, and so does the engine here.
    OpenPrintDialog(this, op, true);
    return TRUE;
}

void ViewHost::LeavePage(gint64 deadline) {
    leaving_ = true;
    const char* uri = webkit_web_view_get_uri(view_);
    if (!uri || !*uri || g_str_equal(uri, "about:blank")) return;
    if (!webkit_web_view_get_is_web_process_responsive(view_)) {
        // A page that does not answer runs no goodbye either; its process would spin on.
        webkit_web_view_terminate_web_process(view_);
        return;
    }
    // The wait runs the program's events: a window the page opened, closed meanwhile, takes its
    // host with it. The view is held, so that the wait can let go of it whatever happened.
    telvane::ui::LifeWatch alive = liveness_.Watch();
    telvane::ui::GObjectPtr<WebKitWebView> view(WEBKIT_WEB_VIEW(g_object_ref(view_)));
    struct Wait {
        GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
        bool done = false;
        bool late = false;
        guint timer = 0;
        ~Wait() {
            if (timer) g_source_remove(timer);
            g_main_loop_unref(loop);
        }
    } wait;
    auto finished = +[](WebKitWebView*, WebKitLoadEvent event, gpointer p) {
        auto* w = static_cast<Wait*>(p);
        if (event != WEBKIT_LOAD_FINISHED) return;
        w->done = true;
        g_main_loop_quit(w->loop);
    };
    gulong handler = g_signal_connect(view.get(), "load-changed", G_CALLBACK(finished), &wait);
    wait.timer = g_timeout_add(
        guint((std::max<gint64>(0, deadline - g_get_monotonic_time()) + 999) / 1000),
        [](gpointer p) -> gboolean {
            auto* w = static_cast<Wait*>(p);
            w->timer = 0;
            w->late = true;
            g_main_loop_quit(w->loop);
            return G_SOURCE_REMOVE;
        },
        &wait);
    leaveLoop_ = wait.loop;
    // Kept in the page cache, the page would hear only pagehide; it is going for good.
    webkit_settings_set_enable_page_cache(webkit_web_view_get_settings(view.get()), FALSE);
    webkit_web_view_load_uri(view.get(), "about:blank");
    // A page that hangs in its handlers gets no more than the deadline.
    while (alive.Alive() && !wait.done && !wait.late)
        g_main_loop_run(wait.loop);
    // A view destroyed meanwhile has dropped its handlers already.
    if (g_signal_handler_is_connected(view.get(), handler))
        g_signal_handler_disconnect(view.get(), handler);
    if (!alive.Alive()) return; // its window went, and the page with it
    leaveLoop_ = nullptr;
    // Still in its handlers at the deadline: ended rather than left spinning after the program.
    if (wait.late) webkit_web_view_terminate_web_process(view.get());
}

void ViewHost::Find() {
    if (find_) {
        find_->Present();
        return;
    }
    find_ = OpenFindDialog(this, ParentWindow(), view_);
}

gboolean ViewHost::OnScriptDialog(WebKitWebView*, WebKitScriptDialog* dialog) {
    WebKitScriptDialogType type = webkit_script_dialog_get_dialog_type(dialog);
    if (gate_->Stopped() && type != WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM) {
        // The user stopped the page's dialogs: alert returns at once, confirm false, prompt
        // null.
        if (type == WEBKIT_SCRIPT_DIALOG_CONFIRM)
            webkit_script_dialog_confirm_set_confirmed(dialog, FALSE);
        return TRUE;
    }
    if (leaving_) {
        // Leaving was decided; a question now would only hold the program's end up.
        if (type == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM)
            webkit_script_dialog_confirm_set_confirmed(dialog, TRUE);
        return TRUE;
    }
    OpenScriptDialog(this, ParentWindow(), dialog);
    return TRUE;
}

GtkWidget* ViewHost::OnCreate(WebKitWebView* view, WebKitNavigationAction*) {
    auto* popup = new PopupWindow(view, options_);
    return GTK_WIDGET(popup->View());
}

gboolean ViewHost::OnKeyPress(GtkWidget*, GdkEventKey* e) {
    if (pageFullscreen_ && e->keyval == GDK_KEY_F11 &&
        !(e->state & gtk_accelerator_get_default_mod_mask())) {
        // F11 leaves a page's full screen as Esc does (the engine knows only Esc). Asked in a
        // script world of the program's own, which the page cannot reach or override.
        webkit_web_view_evaluate_javascript(view_, "document.exitFullscreen()", -1, "telvane-keys",
                                            nullptr, nullptr, nullptr, nullptr);
        return TRUE;
    }
    BrowserCommand command =
        AcceleratorFor(e->keyval, e->state, webkit_web_view_is_loading(view_) != FALSE);
    if (command == BrowserCommand::None || command == BrowserCommand::CloseWindow) return FALSE;
    // While the input method composes, its keys are its own (Esc cancels the composition, not
    // the load); without a key snooper this handler sees them before the input method does.
    if (Composing()) return FALSE;
    // An input method that draws its composition itself (XIM's over-the-spot style) fills no
    // pre-edit text here: it is asked first. One that has no use for the key hands it back,
    // and it comes here again (XIM and fcitx5's and IBus's modules put it back into the queue).
    if (WebKitInputMethodContext* im = webkit_web_view_get_input_method_context(view_))
        if (webkit_input_method_context_filter_key_event(im, e)) return TRUE;
    Run(command);
    return TRUE;
}

bool ViewHost::Composing() const {
    WebKitInputMethodContext* im = webkit_web_view_get_input_method_context(view_);
    if (!im) return false;
    char* text = nullptr;
    webkit_input_method_context_get_preedit(im, &text, nullptr, nullptr);
    bool composing = (text && *text) || ComposesOutOfSight(im);
    g_free(text);
    return composing;
}

void ViewHost::OnLoadChanged(WebKitWebView*, WebKitLoadEvent event) {
    loadingMain_ = event == WEBKIT_LOAD_STARTED || event == WEBKIT_LOAD_REDIRECTED;
    if (event == WEBKIT_LOAD_REDIRECTED) ++redirects_;
    if (event == WEBKIT_LOAD_STARTED) {
        redirects_ = 0;
        httpFailure_.reset();
        if (reloadWatch_) g_source_remove(std::exchange(reloadWatch_, 0));
    }
    if (event == WEBKIT_LOAD_COMMITTED) {
        UpdateSiteBar();
        committedOnce_ = true;
        errorPage_ = pendingErrorPage_;
        failedUri_ = pendingFailedUri_;
        errorLines_ = std::move(pendingErrorLines_);
        pendingErrorLines_.clear();
        pendingErrorPage_.clear();
        pendingFailedUri_.clear();
        int retryMs = std::exchange(pendingRetryMs_, -1);
        announcedPause_ = std::exchange(pendingPause_, 0);
        if (retryMs >= 0) {
            ArmRetry(retryMs);
        } else {
            // A page of the server's, which may hold what the user typed, is never loaded again
            // by the program itself.
            StopRetrying();
            if (errorPage_.empty()) failures_ = 0;
        }
    }
}

gboolean ViewHost::OnLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error) {
    loadingMain_ = false;
    if (httpFailure_ &&
        g_error_matches(error, WEBKIT_POLICY_ERROR,
                        WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE)) {
        std::unique_ptr<HttpFailure> f = std::move(httpFailure_);
        ShowStandIn(
            "http-error", RetriesByItself("http-error", f->status, false),
            [&](std::string_view note) { return HttpErrorPage(f->uri, f->status, {}, note); }, uri);
        return TRUE;
    }
    // Stopped by the user or by a newer load, or turned into a download: nothing to show.
    if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
        g_error_matches(error, WEBKIT_POLICY_ERROR,
                        WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE) ||
        g_error_matches(error, WEBKIT_PLUGIN_ERROR, WEBKIT_PLUGIN_ERROR_WILL_HANDLE_LOAD))
        return FALSE;
    // The engine's message is English whatever the user's language: the page says it in the
    // program's own words, and shows it only for a failure those have no words for.
    LoadFailure failure = error ? ClassifyLoadFailure(g_quark_to_string(error->domain), error->code)
                                : LoadFailure::Other;
    // Too many redirections come from the engine itself, with no domain or code to tell them by;
    // the redirections the load went through do.
    if (failure == LoadFailure::Other && redirects_ >= kEngineFollowsRedirects)
        failure = LoadFailure::TooManyRedirects;
    std::string detail = error && error->message ? error->message : "";
    pendingErrorLines_ = LoadFailedLines(failure, detail);
    ShowStandIn(
        "load-failed", RetriesByItself("load-failed", 0, false),
        [&](std::string_view note) { return LoadFailedPage(uri, failure, detail, note); }, uri);
    return TRUE;
}

gboolean ViewHost::OnTlsFailed(WebKitWebView*, gchar* uri, GTlsCertificate*,
                               GTlsCertificateFlags errors) {
    ShowAlternate(CertificateErrorPage(uri, CertificateProblems(errors)), uri, "certificate");
    return TRUE;
}

void ViewHost::OnProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason) {
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
    ClosePageDialogs();
    if (notRespondingTimer_) g_source_remove(std::exchange(notRespondingTimer_, 0));
    HideNotResponding();
    const char* current = webkit_web_view_get_uri(view_);
    std::string uri = current ? current : "";
    // The program's own watch ends a runaway page as a crash would look.
    bool memory = reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ||
                  (reason == WEBKIT_WEB_PROCESS_CRASHED && MemoryWatch::EndedOneJustNow());
    const char* why = memory ? _("The page used too much memory and was stopped.")
                             : _("The process that showed the page ended unexpectedly.");
    // Counted over a while, not since the last page that loaded: a page that ends its process
    // each time it is shown would otherwise be loaded again every 2 s for good.
    gint64 now = g_get_monotonic_time();
    std::erase_if(terminations_, [now](gint64 t) { return now - t > kTerminationWindow; });
    terminations_.push_back(now);
    int ended = int(terminations_.size());
    std::string again;
    if (ended > 1 && !memory)
        again = FormatText(
            // TRANSLATORS: %d (at least 2) is how often the page's process ended.
            g_dngettext(GETTEXT_PACKAGE,
                        "This has happened %d time in the last 10 minutes; the program waits "
                        "longer each time before it loads the page again.",
                        "This has happened %d times in the last 10 minutes; the program waits "
                        "longer each time before it loads the page again.",
                        gulong(ended)),
            ended);
    ShowStandIn(
        memory ? "memory" : "stopped", RetriesByItself("stopped", 0, memory),
        [&](std::string_view note) { return PageStoppedPage(uri, why, note); },
        uri.empty() ? "about:blank" : uri, ended - 1, again);
}

gboolean ViewHost::OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                  WebKitPolicyDecisionType type) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION ||
        type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
            WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        if (!uri || ShowsInPane(uri)) return FALSE;
        // The page stays; the user who asked for it hears why, a script that asks does not
        // get to put a box up.
        webkit_policy_decision_ignore(decision);
        if (webkit_navigation_action_is_user_gesture(action)) OpenNotice(this, ParentWindow(), uri);
        return TRUE;
    }
    if (type != WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    auto* rd = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    if (!webkit_response_policy_decision_is_main_frame_main_resource(rd)) return FALSE;
    WebKitURIResponse* response = webkit_response_policy_decision_get_response(rd);
    guint status = webkit_uri_response_get_status_code(response);
    if (status < 400) return FALSE;
    SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
    if (!headers || soup_message_headers_get_encoding(headers) != SOUP_ENCODING_CONTENT_LENGTH ||
        soup_message_headers_get_content_length(headers) >= kFriendlyErrorMaxBody)
        return FALSE; // the server's own error page has something to say
    auto f = std::make_unique<HttpFailure>();
    const char* uri = webkit_uri_response_get_uri(response);
    f->uri = uri ? uri : "";
    f->status = int(status);
    httpFailure_ = std::move(f);
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

namespace {

bool SameOrigin(WebKitSecurityOrigin* a, const char* uri) {
    if (!a || !uri) return false;
    WebKitSecurityOrigin* b = webkit_security_origin_new_for_uri(uri);
    bool same =
        g_strcmp0(webkit_security_origin_get_protocol(a), webkit_security_origin_get_protocol(b)) ==
            0 &&
        g_strcmp0(webkit_security_origin_get_host(a), webkit_security_origin_get_host(b)) == 0 &&
        webkit_security_origin_get_port(a) == webkit_security_origin_get_port(b);
    webkit_security_origin_unref(b);
    return same;
}

} // namespace

gboolean ViewHost::OnAuthenticate(WebKitWebView*, WebKitAuthenticationRequest* request) {
    Login login;
    WebKitSecurityOrigin* origin = webkit_authentication_request_get_security_origin(request);
    const char* protocol = origin ? webkit_security_origin_get_protocol(origin) : nullptr;
    login.unencrypted =
        !webkit_authentication_request_is_for_proxy(request) && g_strcmp0(protocol, "http") == 0;
    const char* realm = webkit_authentication_request_get_realm(request);
    login.realm = std::string(protocol ? protocol : "") + "://" +
                  webkit_authentication_request_get_host(request) + ":" +
                  std::to_string(webkit_authentication_request_get_port(request)) + " " +
                  std::to_string(int(webkit_authentication_request_get_scheme(request))) + " " +
                  (realm ? realm : "");
    // Asked before the page has come: the page's own address wants it (not an image of the page
    // that is still shown).
    const char* uri = webkit_web_view_get_uri(view_);
    if (loadingMain_ && SameOrigin(origin, uri)) login.page = uri;
    login.nothingShown = !committedOnce_;
    if (origin) webkit_security_origin_unref(origin);

    bool ending = leaving_ || (telvane::ui::Application && telvane::ui::Application->Terminated());
    // The page's images and frames ask no more once the user said no to the realm, or stopped
    // the page's dialogs; and nothing asks while the program ends.
    if (ending ||
        (login.page.empty() && (gate_->Stopped() || gate_->Rules().LoginRefused(login.realm)))) {
        webkit_authentication_request_cancel(request);
        return TRUE;
    }
    // One box a realm: another request for it follows the box's answer.
    for (const auto& d : dialogs_)
        if (d->Follows(login, request)) return TRUE;
    OpenAuthDialog(this, ParentWindow(), request, login);
    return TRUE;
}

void ViewHost::LoginCancelled(const Login& login) {
    auto* app = telvane::ui::Application;
    if (leaving_ || (app && app->Terminated())) return;
    // The question before the end closed it: not the user's no to the realm.
    if (!(app && app->CloseQueryOpen())) gate_->Rules().LoginCancelled(login.realm);
    // Cancelled, the engine leaves the page that was shown; with none, an empty view, which F5
    // cannot reload: the program's own page says what happened and offers to ask again (so does
    // F5, which goes to the address again).
    if (!login.page.empty() && login.nothingShown)
        ShowAlternate(LoginCancelledPage(login.page), login.page, "login");
}

gboolean ViewHost::OnPermission(WebKitWebView*, WebKitPermissionRequest* request) {
    // Location, notifications, camera, microphone and the rest: the report pages need none.
    webkit_permission_request_deny(request);
    return TRUE;
}

gboolean ViewHost::OnQueryPermission(WebKitWebView*, WebKitPermissionStateQuery* query) {
    webkit_permission_state_query_finish(query, WEBKIT_PERMISSION_STATE_DENIED);
    return TRUE;
}

gboolean ViewHost::OnEnterFullscreen(WebKitWebView*) {
    pageFullscreen_ = true;
    return FALSE; // the engine's own full screen
}

gboolean ViewHost::OnLeaveFullscreen(WebKitWebView*) {
    pageFullscreen_ = false;
    return FALSE;
}

gboolean ViewHost::OnContextMenu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*,
                                 WebKitHitTestResult*) {
    if (!options_.contextMenu) return TRUE;
    menu_->Edit(menu);
    return FALSE;
}

} // namespace telvane::browser
