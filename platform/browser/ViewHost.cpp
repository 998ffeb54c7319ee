#include "ViewHost.h"

#include "AddressRules.h"
#include "DropGuard.h"
#include "ErrorPages.h"
#include "MemoryWatch.h"
#include "PopupWindow.h"

#include "platform/ui/Application.h"
#include "platform/ui/TextDomain.h"

#include <glib/gi18n-lib.h>
#include <libsoup/soup.h>

#include <algorithm>
#include <array>

namespace telvane::browser {

using telvane::ui::FormatText;
using telvane::ui::Guarded;

// A dialog the host shows for the page. It lives until the user answers it or the host goes.
class ViewHost::HostDialog {
public:
    explicit HostDialog(ViewHost* host) : host_(host) { host->dialogs_.push_back(this); }
    virtual ~HostDialog() {
        signals_.DisconnectAll();
        if (dialog_) gtk_widget_destroy(dialog_.Release());
    }
    HostDialog(const HostDialog&) = delete;
    HostDialog& operator=(const HostDialog&) = delete;

    // Whether the dialog answers the page (it goes when the page's process does).
    virtual bool ForPage() const { return false; }
    void Present() {
        if (dialog_) gtk_window_present(GTK_WINDOW(dialog_.get()));
    }

protected:
    void Show(GtkWidget* dialog) {
        dialog_ = dialog;
        signals_.Connect<&HostDialog::OnResponse>(dialog, "response", this);
        gtk_widget_show_all(dialog);
    }
    // The user's answer; true when the dialog is done.
    virtual bool Answer(int response) = 0;
    void Close() {
        host_->Forget(this);
        delete this;
    }

    ViewHost* host_;
    telvane::ui::WeakPtr<GtkWidget> dialog_;
    telvane::ui::SignalConnections signals_;

private:
    void OnResponse(GtkDialog*, gint response) {
        if (Answer(response)) Close();
    }
};

namespace {

GtkWidget* MessageBox(GtkWindow* parent, GtkMessageType type, GtkButtonsType buttons,
                      const char* text) {
    GtkWidget* d = gtk_message_dialog_new(
        parent, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), type, buttons,
        "%s", text);
    gtk_window_set_title(GTK_WINDOW(d), ViewHost::kCaption);
    return d;
}

// alert, confirm, prompt and the leave-page question.
class ScriptDialogBox : public ViewHost::HostDialog {
public:
    ScriptDialogBox(ViewHost* host, GtkWindow* parent, WebKitScriptDialog* d)
        : HostDialog(host), script_(webkit_script_dialog_ref(d)),
          type_(webkit_script_dialog_get_dialog_type(d)) {
        const char* message = webkit_script_dialog_get_message(d);
        if (!message) message = "";
        GtkWidget* box = nullptr;
        switch (type_) {
        case WEBKIT_SCRIPT_DIALOG_ALERT:
            box = MessageBox(parent, GTK_MESSAGE_WARNING, GTK_BUTTONS_OK, message);
            break;
        case WEBKIT_SCRIPT_DIALOG_CONFIRM:
            box = MessageBox(parent, GTK_MESSAGE_QUESTION, GTK_BUTTONS_OK_CANCEL, message);
            break;
        case WEBKIT_SCRIPT_DIALOG_PROMPT: {
            box = MessageBox(parent, GTK_MESSAGE_QUESTION, GTK_BUTTONS_OK_CANCEL, message);
            entry_ = gtk_entry_new();
            const char* initial = webkit_script_dialog_prompt_get_default_text(d);
            gtk_entry_set_text(GTK_ENTRY(entry_.get()), initial ? initial : "");
            gtk_entry_set_activates_default(GTK_ENTRY(entry_.get()), TRUE);
            GtkWidget* area = gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(box));
            gtk_box_pack_end(GTK_BOX(area), entry_, FALSE, FALSE, 0);
            break;
        }
        case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
        default:
            box = MessageBox(parent, GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE,
                             _("Are you sure you want to leave this page?"));
            if (*message)
                gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(box), "%s", message);
            gtk_dialog_add_buttons(GTK_DIALOG(box), _("_Stay on This Page"), GTK_RESPONSE_CANCEL,
                                   _("_Leave This Page"), GTK_RESPONSE_OK, nullptr);
            break;
        }
        gtk_dialog_set_default_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
        Show(box);
        if (entry_) gtk_widget_grab_focus(entry_.get());
    }

    ~ScriptDialogBox() override {
        webkit_script_dialog_close(script_);
        webkit_script_dialog_unref(script_);
    }

    bool ForPage() const override { return true; }

protected:
    bool Answer(int response) override {
        bool ok = response == GTK_RESPONSE_OK;
        if (type_ == WEBKIT_SCRIPT_DIALOG_CONFIRM ||
            type_ == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM)
            webkit_script_dialog_confirm_set_confirmed(script_, ok);
        else if (type_ == WEBKIT_SCRIPT_DIALOG_PROMPT && ok) // unset: the page gets null
            webkit_script_dialog_prompt_set_text(script_,
                                                 gtk_entry_get_text(GTK_ENTRY(entry_.get())));
        return true;
    }

private:
    WebKitScriptDialog* script_;
    WebKitScriptDialogType type_;
    telvane::ui::WeakPtr<GtkWidget> entry_;
};

// An address the pane does not show (mail, telephone, another program's scheme).
class NoticeBox : public ViewHost::HostDialog {
public:
    NoticeBox(ViewHost* host, GtkWindow* parent, const char* uri) : HostDialog(host) {
        GtkWidget* box = MessageBox(parent, GTK_MESSAGE_INFO, GTK_BUTTONS_CLOSE,
                                    _("This address cannot be opened here."));
        // TRANSLATORS: %s is the address the user clicked.
        gtk_message_dialog_format_secondary_text(
            GTK_MESSAGE_DIALOG(box), "%s",
            FormatText(_("%s\n\nThe program shows web pages only; the page stays as it was."), uri)
                .c_str());
        Show(box);
    }

protected:
    bool Answer(int) override { return true; }
};

// HTTP authentication: user name and password for the server.
class AuthDialogBox : public ViewHost::HostDialog {
public:
    AuthDialogBox(ViewHost* host, GtkWindow* parent, WebKitAuthenticationRequest* request)
        : HostDialog(host),
          request_(static_cast<WebKitAuthenticationRequest*>(g_object_ref(request))) {
        GtkWidget* box = gtk_dialog_new_with_buttons(
            _("Authentication Required"), parent,
            GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), _("_Cancel"),
            GTK_RESPONSE_CANCEL, _("_OK"), GTK_RESPONSE_OK, nullptr);
        gtk_window_set_resizable(GTK_WINDOW(box), FALSE);
        GtkWidget* area = gtk_dialog_get_content_area(GTK_DIALOG(box));
        gtk_container_set_border_width(GTK_CONTAINER(area), 12);
        gtk_box_set_spacing(GTK_BOX(area), 8);

        std::string server = webkit_authentication_request_get_host(request);
        if (guint port = webkit_authentication_request_get_port(request))
            server += ":" + std::to_string(port);
        std::string text =
            FormatText(_("The server %s requires a user name and password."), server.c_str());
        const char* realm = webkit_authentication_request_get_realm(request);
        // TRANSLATORS: the words the server sends with its request for a password.
        if (realm && *realm) text += "\n" + FormatText(_("The server says: \u201C%s\u201D"), realm);
        if (webkit_authentication_request_is_retry(request)) {
            text += "\n\n";
            text += _("The user name or password was not accepted. Please try again.");
        }
        GtkWidget* label = gtk_label_new(text.c_str());
        gtk_label_set_xalign(GTK_LABEL(label), 0);
        gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
        gtk_box_pack_start(GTK_BOX(area), label, FALSE, FALSE, 0);

        GtkWidget* grid = gtk_grid_new();
        gtk_grid_set_row_spacing(GTK_GRID(grid), 6);
        gtk_grid_set_column_spacing(GTK_GRID(grid), 12);
        user_ = gtk_entry_new();
        password_ = gtk_entry_new();
        gtk_entry_set_visibility(GTK_ENTRY(password_.get()), FALSE);
        gtk_entry_set_input_purpose(GTK_ENTRY(password_.get()), GTK_INPUT_PURPOSE_PASSWORD);
        gtk_entry_set_activates_default(GTK_ENTRY(user_.get()), TRUE);
        gtk_entry_set_activates_default(GTK_ENTRY(password_.get()), TRUE);
        if (WebKitCredential* proposed =
                webkit_authentication_request_get_proposed_credential(request)) {
            if (const char* u = webkit_credential_get_username(proposed))
                gtk_entry_set_text(GTK_ENTRY(user_.get()), u);
            webkit_credential_free(proposed);
        }
        GtkWidget* userLabel = gtk_label_new_with_mnemonic(_("_User name:"));
        GtkWidget* passwordLabel = gtk_label_new_with_mnemonic(_("_Password:"));
        gtk_label_set_mnemonic_widget(GTK_LABEL(userLabel), user_);
        gtk_label_set_mnemonic_widget(GTK_LABEL(passwordLabel), password_);
        gtk_label_set_xalign(GTK_LABEL(userLabel), 1);
        gtk_label_set_xalign(GTK_LABEL(passwordLabel), 1);
        gtk_widget_set_hexpand(user_.get(), TRUE);
        gtk_grid_attach(GTK_GRID(grid), userLabel, 0, 0, 1, 1);
        gtk_grid_attach(GTK_GRID(grid), user_, 1, 0, 1, 1);
        gtk_grid_attach(GTK_GRID(grid), passwordLabel, 0, 1, 1, 1);
        gtk_grid_attach(GTK_GRID(grid), password_, 1, 1, 1, 1);
        gtk_box_pack_start(GTK_BOX(area), grid, FALSE, FALSE, 0);
        gtk_dialog_set_default_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
        signals_.Connect<&AuthDialogBox::OnCancelled>(request, "cancelled", this);
        Show(box);
        gtk_widget_grab_focus(*gtk_entry_get_text(GTK_ENTRY(user_.get())) ? password_ : user_);
    }

    ~AuthDialogBox() override {
        if (!answered_) webkit_authentication_request_cancel(request_);
        signals_.DisconnectAll();
        g_object_unref(request_);
    }

    bool ForPage() const override { return true; }

protected:
    bool Answer(int response) override {
        answered_ = true;
        if (response == GTK_RESPONSE_OK) {
            WebKitCredential* c =
                webkit_credential_new(gtk_entry_get_text(GTK_ENTRY(user_.get())),
                                      gtk_entry_get_text(GTK_ENTRY(password_.get())),
                                      WEBKIT_CREDENTIAL_PERSISTENCE_FOR_SESSION);
            webkit_authentication_request_authenticate(request_, c);
            webkit_credential_free(c);
        } else {
            webkit_authentication_request_cancel(request_);
        }
        return true;
    }

private:
    void OnCancelled(WebKitAuthenticationRequest*) {
        // Cancelling it ourselves (Answer) is heard here too, while the answer is still running.
        if (answered_) return;
        answered_ = true; // the engine gave up on it
        Close();
    }

    WebKitAuthenticationRequest* request_;
    telvane::ui::WeakPtr<GtkWidget> user_;
    telvane::ui::WeakPtr<GtkWidget> password_;
    bool answered_ = false;
};

// Find in the page, over the engine's find controller. Stays open while the user works.
class FindDialogBox : public ViewHost::HostDialog {
public:
    enum { kPrevious = 1, kNext = 2 };

    FindDialogBox(ViewHost* host, GtkWindow* parent, WebKitWebView* view)
        : HostDialog(host), finder_(webkit_web_view_get_find_controller(view)) {
        GtkWidget* box = gtk_dialog_new_with_buttons(
            // TRANSLATORS: the title of the dialog that finds text in the page.
            C_("dialog title", "Find"), parent, GTK_DIALOG_DESTROY_WITH_PARENT, _("Find _Previous"),
            kPrevious, _("Find _Next"), kNext, _("_Close"), GTK_RESPONSE_CLOSE, nullptr);
        gtk_window_set_resizable(GTK_WINDOW(box), FALSE);
        GtkWidget* area = gtk_dialog_get_content_area(GTK_DIALOG(box));
        gtk_container_set_border_width(GTK_CONTAINER(area), 12);
        gtk_box_set_spacing(GTK_BOX(area), 8);
        GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
        GtkWidget* label = gtk_label_new_with_mnemonic(_("Fi_nd what:"));
        entry_ = gtk_entry_new();
        gtk_entry_set_width_chars(GTK_ENTRY(entry_.get()), 32);
        gtk_entry_set_activates_default(GTK_ENTRY(entry_.get()), TRUE);
        gtk_label_set_mnemonic_widget(GTK_LABEL(label), entry_);
        gtk_box_pack_start(GTK_BOX(row), label, FALSE, FALSE, 0);
        gtk_box_pack_start(GTK_BOX(row), entry_, TRUE, TRUE, 0);
        gtk_box_pack_start(GTK_BOX(area), row, FALSE, FALSE, 0);
        matchCase_ = gtk_check_button_new_with_mnemonic(_("Match _case"));
        gtk_box_pack_start(GTK_BOX(area), matchCase_, FALSE, FALSE, 0);
        status_ = gtk_label_new("");
        gtk_label_set_xalign(GTK_LABEL(status_.get()), 0);
        gtk_box_pack_start(GTK_BOX(area), status_, FALSE, FALSE, 0);
        gtk_dialog_set_default_response(GTK_DIALOG(box), kNext);
        signals_.Connect<&FindDialogBox::OnChanged>(entry_, "changed", this);
        signals_.Connect<&FindDialogBox::OnToggled>(matchCase_, "toggled", this);
        signals_.Connect<&FindDialogBox::OnFound>(finder_, "found-text", this);
        signals_.Connect<&FindDialogBox::OnNotFound>(finder_, "failed-to-find-text", this);
        Show(box);
        gtk_widget_grab_focus(entry_.get());
    }

    ~FindDialogBox() override {
        signals_.DisconnectAll();
        webkit_find_controller_search_finish(finder_);
    }

protected:
    bool Answer(int response) override {
        if (response == kNext || response == kPrevious) {
            if (!searched_)
                Search();
            else if (response == kNext)
                webkit_find_controller_search_next(finder_);
            else
                webkit_find_controller_search_previous(finder_);
            return false;
        }
        return true;
    }

private:
    void Search() {
        const char* text = gtk_entry_get_text(GTK_ENTRY(entry_.get()));
        searched_ = *text != '\0';
        gtk_label_set_text(GTK_LABEL(status_.get()), "");
        if (!searched_) {
            webkit_find_controller_search_finish(finder_);
            return;
        }
        guint32 options = WEBKIT_FIND_OPTIONS_WRAP_AROUND;
        if (!gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(matchCase_.get())))
            options |= WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE;
        webkit_find_controller_search(finder_, text, options, G_MAXUINT);
    }
    void OnChanged(GtkEditable*) { Search(); }
    void OnToggled(GtkToggleButton*) { Search(); }
    void OnFound(WebKitFindController*, guint) { gtk_label_set_text(GTK_LABEL(status_.get()), ""); }
    void OnNotFound(WebKitFindController*) {
        gtk_label_set_text(GTK_LABEL(status_.get()), _("The text was not found."));
    }

    WebKitFindController* finder_;
    telvane::ui::WeakPtr<GtkWidget> entry_;
    telvane::ui::WeakPtr<GtkWidget> matchCase_;
    telvane::ui::WeakPtr<GtkWidget> status_;
    bool searched_ = false;
};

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

constexpr std::array<double, 13> kZoomLevels{0.3,  0.5, 0.67, 0.8, 0.9, 1.0, 1.1,
                                             1.25, 1.5, 1.75, 2.0, 2.5, 3.0};

} // namespace

ViewHost::ViewHost(WebKitWebView* view, HostOptions options) : view_(view), options_(options) {
    signals_.Connect<&ViewHost::OnScriptDialog>(view, "script-dialog", this);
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
    GuardDrops(view);
    // Every view's page gets its goodbye as the program ends: the pane's and each new window's.
    if (telvane::ui::Application)
        telvane::ui::Application->AddExitStep(this,
                                              [this](gint64 deadline) { LeavePage(deadline); });
}

ViewHost::~ViewHost() {
    if (telvane::ui::Application) telvane::ui::Application->RemoveExitSteps(this);
    signals_.DisconnectAll();
    find_ = nullptr;
    while (!dialogs_.empty()) {
        HostDialog* d = dialogs_.back();
        dialogs_.pop_back();
        delete d; // its destructor answers the engine
    }
}

void ViewHost::Forget(HostDialog* d) {
    dialogs_.erase(std::remove(dialogs_.begin(), dialogs_.end(), d), dialogs_.end());
    if (find_ == d) find_ = nullptr;
}

GtkWindow* ViewHost::ParentWindow() const {
    GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view_));
    return GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr;
}

void ViewHost::ShowAlternate(const std::string& html, const std::string& uri, const char* kind) {
    pendingErrorPage_ = kind;
    pendingFailedUri_ = uri;
    webkit_web_view_load_alternate_html(view_, html.c_str(), uri.c_str(), nullptr);
}

void ViewHost::Run(BrowserCommand command) {
    switch (command) {
    case BrowserCommand::None:
        break;
    case BrowserCommand::Reload:
    case BrowserCommand::ReloadBypassingCache:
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
    }
}

void ViewHost::Print() {
    // The engine's own page setup; the dialog runs until the user has chosen.
    WebKitPrintOperation* op = webkit_print_operation_new(view_);
    webkit_print_operation_run_dialog(op, ParentWindow());
    g_object_unref(op);
}

void ViewHost::LeavePage(gint64 deadline) {
    leaving_ = true;
    const char* uri = webkit_web_view_get_uri(view_);
    if (!uri || !*uri || g_str_equal(uri, "about:blank")) return;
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
    gulong handler = g_signal_connect(view_, "load-changed", G_CALLBACK(finished), &wait);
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
    // Kept in the page cache, the page would hear only pagehide; it is going for good.
    webkit_settings_set_enable_page_cache(webkit_web_view_get_settings(view_), FALSE);
    webkit_web_view_load_uri(view_, "about:blank");
    // A page that hangs in its handlers gets no more than the deadline.
    while (!wait.done && !wait.late)
        g_main_loop_run(wait.loop);
    g_signal_handler_disconnect(view_, handler);
}

void ViewHost::Find() {
    if (find_) {
        find_->Present();
        return;
    }
    find_ = new FindDialogBox(this, ParentWindow(), view_);
}

gboolean ViewHost::OnScriptDialog(WebKitWebView*, WebKitScriptDialog* dialog) {
    if (leaving_) {
        // Leaving was decided; a question now would only hold the program's end up.
        if (webkit_script_dialog_get_dialog_type(dialog) ==
            WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM)
            webkit_script_dialog_confirm_set_confirmed(dialog, TRUE);
        return TRUE;
    }
    new ScriptDialogBox(this, ParentWindow(), dialog);
    return TRUE;
}

GtkWidget* ViewHost::OnCreate(WebKitWebView* view, WebKitNavigationAction*) {
    auto* popup = new PopupWindow(view, options_);
    return GTK_WIDGET(popup->View());
}

gboolean ViewHost::OnKeyPress(GtkWidget*, GdkEventKey* e) {
    BrowserCommand command =
        AcceleratorFor(e->keyval, e->state, webkit_web_view_is_loading(view_) != FALSE);
    if (command == BrowserCommand::None) return FALSE;
    // While the input method composes, its keys are its own (Esc cancels the composition, not
    // the load); without a key snooper this handler sees them before the input method does.
    if (Composing()) return FALSE;
    Run(command);
    return TRUE;
}

bool ViewHost::Composing() const {
    WebKitInputMethodContext* im = webkit_web_view_get_input_method_context(view_);
    if (!im) return false;
    char* text = nullptr;
    webkit_input_method_context_get_preedit(im, &text, nullptr, nullptr);
    bool composing = text && *text;
    g_free(text);
    return composing;
}

void ViewHost::OnLoadChanged(WebKitWebView*, WebKitLoadEvent event) {
    if (event == WEBKIT_LOAD_STARTED) httpFailure_.reset();
    if (event == WEBKIT_LOAD_COMMITTED) {
        errorPage_ = pendingErrorPage_;
        failedUri_ = pendingFailedUri_;
        pendingErrorPage_.clear();
        pendingFailedUri_.clear();
    }
}

gboolean ViewHost::OnLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error) {
    if (httpFailure_ &&
        g_error_matches(error, WEBKIT_POLICY_ERROR,
                        WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE)) {
        std::unique_ptr<HttpFailure> f = std::move(httpFailure_);
        ShowAlternate(HttpErrorPage(f->uri, f->status, f->phrase), uri, "http-error");
        return TRUE;
    }
    // Stopped by the user or by a newer load, or turned into a download: nothing to show.
    if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
        g_error_matches(error, WEBKIT_POLICY_ERROR,
                        WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE) ||
        g_error_matches(error, WEBKIT_PLUGIN_ERROR, WEBKIT_PLUGIN_ERROR_WILL_HANDLE_LOAD))
        return FALSE;
    ShowAlternate(LoadFailedPage(uri, error ? error->message : _("The page could not be loaded.")),
                  uri, "load-failed");
    return TRUE;
}

gboolean ViewHost::OnTlsFailed(WebKitWebView*, gchar* uri, GTlsCertificate*,
                               GTlsCertificateFlags errors) {
    ShowAlternate(CertificateErrorPage(uri, CertificateProblems(errors)), uri, "certificate");
    return TRUE;
}

void ViewHost::OnProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason) {
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
    // Questions the page asked can no longer be answered.
    std::vector<HostDialog*> open = dialogs_;
    for (HostDialog* d : open)
        if (d->ForPage()) {
            Forget(d);
            delete d;
        }
    const char* uri = webkit_web_view_get_uri(view_);
    bool memory = reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ||
                  (reason == WEBKIT_WEB_PROCESS_CRASHED && MemoryWatch::EndedOneJustNow());
    const char* why = memory ? _("The page used too much memory and was stopped.")
                             : _("The process that showed the page ended unexpectedly.");
    ShowAlternate(PageStoppedPage(uri ? uri : "", why), uri ? uri : "about:blank",
                  memory ? "memory" : "stopped");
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
        if (webkit_navigation_action_is_user_gesture(action))
            new NoticeBox(this, ParentWindow(), uri);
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

gboolean ViewHost::OnAuthenticate(WebKitWebView*, WebKitAuthenticationRequest* request) {
    new AuthDialogBox(this, ParentWindow(), request);
    return TRUE;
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

gboolean ViewHost::OnContextMenu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*,
                                 WebKitHitTestResult*) {
    if (!options_.contextMenu) return TRUE;
    GList* items = g_list_copy(webkit_context_menu_get_items(menu));
    for (GList* l = items; l; l = l->next) {
        auto* item = static_cast<WebKitContextMenuItem*>(l->data);
        if (webkit_context_menu_item_get_stock_action(item) ==
            WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT)
            webkit_context_menu_remove(menu, item);
    }
    g_list_free(items);
    return FALSE;
}

} // namespace telvane::browser
