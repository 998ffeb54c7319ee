#include "HostDialogs.h"

#include "ForeignText.h"
#include "PageDialogs.h"
#include "PdfText.h"
#include "PreviewRules.h"
#include "PrintPreview.h"

#include "platform/ui/TextDomain.h"

#include <glib/gi18n-lib.h>
#include <glib/gstdio.h>
#include <gtk/gtkunixprint.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace telvane::browser {

using telvane::ui::FormatText;
using telvane::ui::Guarded;

namespace {

// Not modal to the program: the page's gate holds the page, and the program's other windows (the
// main window's close among them) keep working.
GtkWidget* MessageBox(GtkWindow* parent, GtkMessageType type, GtkButtonsType buttons,
                      const char* text) {
    // The text may come from a page, so it is passed as an argument to %s; used as the format
    // itself, a percent sign in it would be read as a directive.
    GtkWidget* d =
        gtk_message_dialog_new(parent, GTK_DIALOG_DESTROY_WITH_PARENT, type, buttons, "%s", text);
    gtk_window_set_title(GTK_WINDOW(d), ViewHost::kCaption);
    return d;
}

// alert, confirm, prompt and the leave-page question.
class ScriptDialogBox : public ViewHost::HostDialog {
public:
    ScriptDialogBox(ViewHost* host, GtkWindow* parent, WebKitScriptDialog* d)
        : HostDialog(host), script_(webkit_script_dialog_ref(d)),
          type_(webkit_script_dialog_get_dialog_type(d)) {
        // The page's words as they are, but nothing in them unseen.
        const char* raw = webkit_script_dialog_get_message(d);
        std::string shown = Visible(raw ? raw : "", true);
        const char* message = shown.c_str();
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
            const char* initial = webkit_script_dialog_prompt_get_default_text(d);
            if (!initial) initial = "";
            GtkWidget* area = gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(box));
            if (std::strlen(initial) <= kEntryLimit) {
                entry_ = gtk_entry_new();
                gtk_entry_set_text(GTK_ENTRY(entry_.get()), initial);
                gtk_entry_set_activates_default(GTK_ENTRY(entry_.get()), TRUE);
                gtk_box_pack_end(GTK_BOX(area), entry_, FALSE, FALSE, 0);
                break;
            }
            // More than an entry holds (it would cut the text short): a text box that holds it
            // all, so that OK gives the page back its whole text.
            GtkWidget* scroller = gtk_scrolled_window_new(nullptr, nullptr);
            gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroller), GTK_POLICY_AUTOMATIC,
                                           GTK_POLICY_AUTOMATIC);
            gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scroller), GTK_SHADOW_IN);
            gtk_widget_set_size_request(scroller, 360, 120);
            text_ = gtk_text_view_new();
            gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(text_.get()), GTK_WRAP_CHAR);
            gtk_text_view_set_accepts_tab(GTK_TEXT_VIEW(text_.get()), FALSE);
            gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(text_.get())), initial,
                                     -1);
            gtk_container_add(GTK_CONTAINER(scroller), text_);
            gtk_box_pack_end(GTK_BOX(area), scroller, TRUE, TRUE, 0);
            break;
        }
        case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
        default:
            // Only the program's own words: a page's text here could pass itself off as the
            // program's (the engine still hands over what the page set as returnValue).
            box = MessageBox(parent, GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE,
                             _("Are you sure you want to leave this page?"));
            gtk_message_dialog_format_secondary_text(
                GTK_MESSAGE_DIALOG(box), "%s",
                _("Changes you made on this page may not be saved."));
            gtk_dialog_add_buttons(GTK_DIALOG(box), _("_Stay on This Page"), GTK_RESPONSE_CANCEL,
                                   _("_Leave This Page"), GTK_RESPONSE_OK, nullptr);
            break;
        }
        gtk_dialog_set_default_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
        if (entry_) gtk_widget_grab_focus(entry_.get());
        // A long text is there to be read first; Enter answers OK.
        if (text_)
            gtk_widget_grab_focus(
                gtk_dialog_get_widget_for_response(GTK_DIALOG(box), GTK_RESPONSE_OK));
        // The leave-page question comes only from the user's own navigation.
        Show(box, type_ == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM ? Role::Page : Role::Counted);
    }

    ~ScriptDialogBox() override {
        // Closing lets the waiting script run on with whatever Answer has stored, so a result must
        // be set before this point. If nothing was stored, a confirm counts as refused and a
        // prompt gives null. The reference is dropped last, as the close still needs the object.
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
            webkit_script_dialog_prompt_set_text(script_, PromptText().c_str());
        return true;
    }

private:
    // What a GtkEntry holds at most, in bytes.
    static constexpr size_t kEntryLimit = 65535;

    std::string PromptText() const {
        if (entry_) return gtk_entry_get_text(GTK_ENTRY(entry_.get()));
        if (!text_) return {};
        GtkTextBuffer* b = gtk_text_view_get_buffer(GTK_TEXT_VIEW(text_.get()));
        GtkTextIter start, end;
        gtk_text_buffer_get_bounds(b, &start, &end);
        gchar* t = gtk_text_buffer_get_text(b, &start, &end, TRUE);
        std::string out = t;
        g_free(t);
        return out;
    }

    WebKitScriptDialog* script_;
    WebKitScriptDialogType type_;
    telvane::ui::WeakPtr<GtkWidget> entry_;
    telvane::ui::WeakPtr<GtkWidget> text_;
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
            FormatText(_("%s\n\nThe program shows web pages only; the page stays as it was."),
                       Isolated(uri).c_str())
                .c_str());
        Show(box);
    }

protected:
    bool Answer(int) override { return true; }
};

// HTTP authentication: user name and password for the server. One box a realm: the realm's
// other requests while it is open follow its answer.
class AuthDialogBox : public ViewHost::HostDialog {
public:
    AuthDialogBox(ViewHost* host, GtkWindow* parent, WebKitAuthenticationRequest* request,
                  const ViewHost::Login& login)
        : HostDialog(host),
          request_(static_cast<WebKitAuthenticationRequest*>(g_object_ref(request))),
          login_(login) {
        GtkWidget* box = gtk_dialog_new_with_buttons(
            _("Authentication Required"), parent, GTK_DIALOG_DESTROY_WITH_PARENT, _("_Cancel"),
            GTK_RESPONSE_CANCEL, _("_OK"), GTK_RESPONSE_OK, nullptr);
        gtk_window_set_resizable(GTK_WINDOW(box), FALSE);
        GtkWidget* area = gtk_dialog_get_content_area(GTK_DIALOG(box));
        gtk_container_set_border_width(GTK_CONTAINER(area), 12);
        gtk_box_set_spacing(GTK_BOX(area), 8);

        std::string server = webkit_authentication_request_get_host(request);
        if (guint port = webkit_authentication_request_get_port(request))
            server += ":" + std::to_string(port);
        // The server's words cannot turn the sentence around them.
        std::string text = FormatText(_("The server %s requires a user name and password."),
                                      Isolated(server).c_str());
        const char* realm = webkit_authentication_request_get_realm(request);
        if (realm && *realm) {
            // TRANSLATORS: the words the server sends with its request for a password.
            const char* says = _("The server says: \u201C%s\u201D");
            text += "\n" + FormatText(says, Isolated(realm).c_str());
        }
        if (webkit_authentication_request_is_retry(request)) {
            text += "\n\n";
            text += _("The user name or password was not accepted. Please try again.");
        }
        GtkWidget* label = gtk_label_new(text.c_str());
        gtk_label_set_xalign(GTK_LABEL(label), 0);
        gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
        gtk_box_pack_start(GTK_BOX(area), label, FALSE, FALSE, 0);
        if (login.unencrypted) {
            // As browsers do: the clerk decides knowing that others on the way can read it.
            GtkWidget* warning = gtk_label_new(
                _("This connection is not encrypted: the password is sent as plain text, and "
                  "others on the network can read it."));
            gtk_label_set_xalign(GTK_LABEL(warning), 0);
            gtk_label_set_line_wrap(GTK_LABEL(warning), TRUE);
            gtk_label_set_max_width_chars(GTK_LABEL(warning), 50);
            gtk_widget_set_name(warning, "unencrypted");
            gtk_box_pack_start(GTK_BOX(area), warning, FALSE, FALSE, 0);
        }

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
        // The page's own login comes from the user's navigation; its images' and frames' logins
        // are rationed like its alerts.
        Show(box, login.page.empty() ? Role::Counted : Role::Page);
        gtk_widget_grab_focus(*gtk_entry_get_text(GTK_ENTRY(user_.get())) ? password_ : user_);
    }

    ~AuthDialogBox() override {
        // Not listening any more: the engine reports the cancels below back at once.
        signals_.DisconnectAll();
        if (!std::exchange(answered_, true)) {
            webkit_authentication_request_cancel(request_);
            for (const auto& f : followers_)
                webkit_authentication_request_cancel(f.get());
        }
        g_object_unref(request_);
    }

    bool ForPage() const override { return true; }

    bool Follows(const ViewHost::Login& login, WebKitAuthenticationRequest* request) override {
        if (answered_ || login.realm != login_.realm || !login.page.empty()) return false;
        followers_.emplace_back(static_cast<WebKitAuthenticationRequest*>(g_object_ref(request)));
        signals_.Connect<&AuthDialogBox::OnFollowerCancelled>(request, "cancelled", this);
        return true;
    }

protected:
    bool Answer(int response) override {
        answered_ = true;
        // Their answers come back as cancels, which nobody needs to hear now.
        std::vector<telvane::ui::GObjectPtr<WebKitAuthenticationRequest>> followers =
            std::move(followers_);
        signals_.DisconnectAll();
        if (response == GTK_RESPONSE_OK) {
            WebKitCredential* c =
                webkit_credential_new(gtk_entry_get_text(GTK_ENTRY(user_.get())),
                                      gtk_entry_get_text(GTK_ENTRY(password_.get())),
                                      WEBKIT_CREDENTIAL_PERSISTENCE_FOR_SESSION);
            webkit_authentication_request_authenticate(request_, c);
            for (const auto& f : followers)
                webkit_authentication_request_authenticate(f.get(), c);
            webkit_credential_free(c);
        } else {
            webkit_authentication_request_cancel(request_);
            for (const auto& f : followers)
                webkit_authentication_request_cancel(f.get());
            host_->LoginCancelled(login_);
        }
        return true;
    }

private:
    void OnCancelled(WebKitAuthenticationRequest*) {
        answered_ = true; // the engine gave up on it
        signals_.DisconnectAll();
        for (const auto& f : followers_)
            webkit_authentication_request_cancel(f.get());
        Close();
    }
    void OnFollowerCancelled(WebKitAuthenticationRequest* request) {
        std::erase_if(followers_, [request](const auto& f) { return f.get() == request; });
    }

    WebKitAuthenticationRequest* request_;
    ViewHost::Login login_;
    std::vector<telvane::ui::GObjectPtr<WebKitAuthenticationRequest>> followers_;
    telvane::ui::WeakPtr<GtkWidget> user_;
    telvane::ui::WeakPtr<GtkWidget> password_;
    // True once the request is settled, by the user or by the engine.
    bool answered_ = false;
};

// Find in the page, over the engine's find controller. Stays open while the user works.
class FindDialogBox : public ViewHost::HostDialog {
public:
    // Positive codes, because GTK's own response codes are negative; Close can thus share the
    // dialog with them.
    enum { kPrevious = 1, kNext = 2 };

    // The find controller belongs to the view and no reference is taken, so the view must outlive
    // this box, whose destructor still uses the controller.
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
        // Together with the entry's activates-default this makes Enter find the next match.
        gtk_dialog_set_default_response(GTK_DIALOG(box), kNext);
        // Typing and the case box both start the search afresh, so the matches follow the entry
        // without a press of a button.
        signals_.Connect<&FindDialogBox::OnChanged>(entry_, "changed", this);
        signals_.Connect<&FindDialogBox::OnToggled>(matchCase_, "toggled", this);
        signals_.Connect<&FindDialogBox::OnFound>(finder_, "found-text", this);
        signals_.Connect<&FindDialogBox::OnNotFound>(finder_, "failed-to-find-text", this);
        Show(box, Role::Tool);
        gtk_widget_grab_focus(entry_.get());
    }

    ~FindDialogBox() override {
        // Disconnected first, so that the controller cannot call back into a box that is being
        // destroyed. Finishing the search then takes the highlighting off the page.
        signals_.DisconnectAll();
        webkit_find_controller_search_finish(finder_);
    }

protected:
    // Typing ab has already searched for a and then for ab, so Find Next steps on from the match
    // shown. With an empty entry there is no search to step through; Search then just clears up.
    // Both buttons return false to keep the dialog open, and any other response closes it.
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
        // An empty entry counts as no search, which stops Answer from stepping through matches of
        // a text that is gone.
        searched_ = *text != '\0';
        gtk_label_set_text(GTK_LABEL(status_.get()), "");
        if (!searched_) {
            // Clears the highlighting left by the text that was just deleted.
            webkit_find_controller_search_finish(finder_);
            return;
        }
        // Stepping past the last match goes on from the first, and the other way round.
        guint32 options = WEBKIT_FIND_OPTIONS_WRAP_AROUND;
        // The engine matches case unless told otherwise, so the option is added when the box is
        // not ticked.
        if (!gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(matchCase_.get())))
            options |= WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE;
        // G_MAXUINT sets no practical limit on the number of matches. The result comes later,
        // through OnFound or OnNotFound.
        webkit_find_controller_search(finder_, text, options, G_MAXUINT);
    }
    void OnChanged(GtkEditable*) { Search(); }
    void OnToggled(GtkToggleButton*) { Search(); }
    // Stepping to another match reports here as well; the label is emptied so that an earlier
    // failure message does not stay.
    void OnFound(WebKitFindController*, guint) { gtk_label_set_text(GTK_LABEL(status_.get()), ""); }
    void OnNotFound(WebKitFindController*) {
        gtk_label_set_text(GTK_LABEL(status_.get()), _("The text was not found."));
    }

    WebKitFindController* finder_;
    telvane::ui::WeakPtr<GtkWidget> entry_;
    telvane::ui::WeakPtr<GtkWidget> matchCase_;
    telvane::ui::WeakPtr<GtkWidget> status_;
    // True while the controller holds a search for the entry's present text; stepping to the next
    // or previous match depends on it.
    bool searched_ = false;
};

// Why a file could not be printed, in a box over parent.
GtkWidget* PrintFailureBox(GtkWindow* parent, const std::string& target, const std::string& error) {
    gchar* folder = g_path_get_dirname(target.c_str());
    gchar* shown = g_filename_display_name(folder);
    GtkWidget* m = MessageBox(parent, GTK_MESSAGE_ERROR, GTK_BUTTONS_CLOSE,
                              _("The report could not be printed to a file."));
    std::string detail = FormatText(_("The folder “%s” does not take the file: %s\n\nChoose "
                                      "another folder or name and print again."),
                                    shown, error.c_str());
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(m), "%s", detail.c_str());
    gtk_window_set_modal(GTK_WINDOW(m), TRUE);
    g_signal_connect(m, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
    g_free(shown);
    g_free(folder);
    return m;
}

// A print to GTK's file printer. The engine, and GTK's printer for it, write the file through
// whatever the name is (a link another user planted in a shared folder among them) and over
// what is there: so they write into a private folder (0700) instead, and the file is then put
// in its place as a new file of the program's own, which follows and replaces nothing it did not
// make. A file that was there when the dialog was answered is replaced (the dialog asked);
// only a regular file, never a link.
class PrintedFile {
public:
    static PrintedFile* Start(const std::string& target, GtkPrintSettings*, std::string& error) {
        gchar* folder = g_path_get_dirname(target.c_str());
        bool takes = FolderTakesFiles(folder, error);
        g_free(folder);
        if (!takes) return nullptr;
        GError* e = nullptr;
        gchar* dir = g_dir_make_tmp("telvane-print-XXXXXX", &e);
        if (!dir) {
            error = e ? e->message : "";
            g_clear_error(&e);
            return nullptr;
        }
        auto* out = new PrintedFile;
        out->target_ = target;
        out->dir_ = dir;
        g_free(dir);
        GStatBuf st;
        out->mayReplace_ = g_lstat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode);
        return out;
    }

    void Redirect(GtkPrintSettings* settings) {
        const char* format =
            gtk_print_settings_get(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT);
        file_ = dir_ + "/pages." + (format && *format ? format : "pdf");
        gchar* uri = g_filename_to_uri(file_.c_str(), nullptr, nullptr);
        gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
        g_free(uri);
    }

    // Deletes itself once the engine is done with op.
    void Watch(WebKitPrintOperation* op, WebKitWebView* view) {
        view_ = view;
        g_signal_connect(op, "failed",
                         G_CALLBACK(+[](WebKitPrintOperation*, GError* e, gpointer p) {
                             auto* out = static_cast<PrintedFile*>(p);
                             if (out->failure_.empty())
                                 out->failure_ = e && e->message && *e->message ? e->message : "?";
                         }),
                         this);
        // An operation that goes without finishing takes its folder with it.
        g_object_weak_ref(G_OBJECT(op), &PrintedFile::OnOperationGone, this);
        g_signal_connect_data(op, "finished", G_CALLBACK(+[](WebKitPrintOperation* op, gpointer p) {
                                  g_signal_handlers_disconnect_by_data(op, p);
                                  g_object_weak_unref(G_OBJECT(op), &PrintedFile::OnOperationGone,
                                                      p);
                                  auto* out = static_cast<PrintedFile*>(p);
                                  Guarded([out] { out->Place(); });
                                  delete out;
                              }),
                              this, nullptr, GConnectFlags(0));
    }

    static void OnOperationGone(gpointer self, GObject*) { delete static_cast<PrintedFile*>(self); }

    ~PrintedFile() {
        if (!file_.empty()) g_unlink(file_.c_str());
        g_rmdir(dir_.c_str());
    }

private:
    void Place() {
        std::string error = failure_;
        gchar* data = nullptr;
        gsize size = 0;
        GError* e = nullptr;
        if (error.empty()) {
            if (g_file_get_contents(file_.c_str(), &data, &size, &e)) {
                std::string bytes(data, size);
                // The characters the page has in the text layer, not the radicals they share
                // glyphs with (PdfText.h).
                if (g_str_has_suffix(file_.c_str(), ".pdf")) bytes = PdfWithIdeographs(bytes);
                PlaceNewFile(target_, bytes.data(), bytes.size(), mayReplace_, error);
            } else
                error = e ? e->message : "?";
        }
        g_clear_error(&e);
        g_free(data);
        if (error.empty()) return;
        std::fprintf(stderr, "telvane: the report was not printed to %s: %s\n", target_.c_str(),
                     error.c_str());
        GtkWidget* top = view_ ? gtk_widget_get_toplevel(GTK_WIDGET(view_.get())) : nullptr;
        GtkWidget* m =
            PrintFailureBox(GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr, target_, error);
        gtk_widget_show(m);
    }

    std::string target_, dir_, file_, failure_;
    bool mayReplace_ = false;
    telvane::ui::WeakPtr<WebKitWebView> view_;
};

// The print dialog over the engine's print operation, with the preview (GTK's own Preview
// button). The page's print() waits in the page until it is answered; the user's own printing
// (Ctrl+P) does not. The choices of the last print come back in it.
class PrintDialogBox : public ViewHost::HostDialog {
public:
    PrintDialogBox(ViewHost* host, WebKitPrintOperation* op, bool forPage)
        : HostDialog(host), op_(static_cast<WebKitPrintOperation*>(g_object_ref(op))),
          forPage_(forPage) {
        GtkWidget* box = gtk_print_unix_dialog_new(nullptr, nullptr);
        auto* d = GTK_PRINT_UNIX_DIALOG(box);
        // What the engine lays out itself; the page setup is the engine's own.
        gtk_print_unix_dialog_set_manual_capabilities(
            d, GtkPrintCapabilities(GTK_PRINT_CAPABILITY_PAGE_SET | GTK_PRINT_CAPABILITY_COPIES |
                                    GTK_PRINT_CAPABILITY_COLLATE | GTK_PRINT_CAPABILITY_REVERSE |
                                    GTK_PRINT_CAPABILITY_SCALE | GTK_PRINT_CAPABILITY_NUMBER_UP |
                                    GTK_PRINT_CAPABILITY_NUMBER_UP_LAYOUT |
                                    GTK_PRINT_CAPABILITY_PREVIEW));
        gtk_print_unix_dialog_set_embed_page_setup(d, TRUE);
        GtkPrintSettings* settings = webkit_print_operation_get_print_settings(op);
        settings = settings ? gtk_print_settings_copy(settings) : gtk_print_settings_new();
        GtkPageSetup* setup = webkit_print_operation_get_page_setup(op);
        setup = setup ? gtk_page_setup_copy(setup) : gtk_page_setup_new();
        ApplyPrintChoices(settings, setup, webkit_web_view_get_title(host->View()));
        // The page setup first: the dialog fills its paper and orientation boxes in from the
        // page setup it has when the printer of the settings is chosen, which setting the
        // settings does at once where that printer is known (GTK's file printer is). Given
        // after, the boxes showed the default (portrait) over the landscape that printed, and
        // choosing portrait there changed nothing.
        gtk_print_unix_dialog_set_page_setup(d, setup);
        gtk_print_unix_dialog_set_settings(d, settings);
        g_object_unref(settings);
        g_object_unref(setup);
        Show(box, forPage ? Role::Counted : Role::Page, false);
        WatchPrinters();
    }

    ~PrintDialogBox() override {
        if (chooseSource_) g_source_remove(chooseSource_);
        if (notice_) gtk_widget_destroy(GTK_WIDGET(notice_.Release()));
        preview_.reset(); // before the dialog it stands over
        if (done_) *done_ = true;
        if (wait_) g_main_loop_quit(wait_);
        g_object_unref(op_);
    }

    // Runs the program's events until the dialog is answered or gone with its host.
    void Wait() {
        // The flag and the loop are locals because the box is destroyed while the loop runs. The
        // destructor reaches them through done_ and wait_, and after the loop no member may be
        // touched.
        bool done = false;
        GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
        done_ = &done;
        wait_ = loop;
        while (!done)
            g_main_loop_run(loop);
        g_main_loop_unref(loop); // this box is gone
    }

    bool ForPage() const override { return true; }
    const PrintPreview* Preview() const { return preview_.get(); }

protected:
    bool Answer(int response) override {
        if (response == GTK_RESPONSE_APPLY) {
            OpenPreview();
            return false;
        }
        preview_.reset();
        if (response != GTK_RESPONSE_OK) return true;
        GtkPrintSettings* settings = Settings();
        GtkPageSetup* setup = gtk_print_unix_dialog_get_page_setup(Dialog());
        // GTK's file printer: the engine writes into a folder of the program's own, and the
        // file is put in place after (PrintedFile).
        std::string target, error;
        if (const char* uri = gtk_print_settings_get(settings, GTK_PRINT_SETTINGS_OUTPUT_URI))
            if (gchar* file = g_filename_from_uri(uri, nullptr, nullptr)) {
                target = file;
                g_free(file);
            }
        PrintedFile* out = nullptr;
        if (!target.empty()) {
            out = PrintedFile::Start(target, settings, error);
            if (!out) {
                g_object_unref(settings);
                ShowFailure(target, error);
                return false; // the dialog stays, for another folder or name
            }
        }
        KeepPrintChoices(settings, setup);
        if (out) {
            out->Redirect(settings);
            // For GTK's file printer the engine makes the copies itself, and the engine
            // (WebKitGTK 2.50, WebPrintOperationGtk) has collation backwards: asked to collate it
            // repeats each page (1 1 2 2 ...), and the other way it repeats the whole set. The
            // box is handed over the other way round, so that the pages come out as it says. A
            // CUPS printer is given the copies to make itself (GTK tells it to collate or not),
            // and its box goes over as it is.
            if (gtk_print_settings_get_n_copies(settings) > 1)
                gtk_print_settings_set_collate(settings, !gtk_print_settings_get_collate(settings));
        }
        webkit_print_operation_set_print_settings(op_, settings);
        g_object_unref(settings);
        webkit_print_operation_set_page_setup(op_, setup);
        if (out) out->Watch(op_, host_->View());
        // The operation lives until the engine has printed.
        g_signal_connect(g_object_ref(op_), "finished", G_CALLBACK(g_object_unref), nullptr);
        webkit_print_operation_print(op_);
        return true;
    }

private:
    GtkPrintUnixDialog* Dialog() const { return GTK_PRINT_UNIX_DIALOG(dialog_.get()); }
    // The dialog's settings as they stand, with the printer chosen in it (a new reference).
    GtkPrintSettings* Settings() const {
        GtkPrintSettings* settings = gtk_print_unix_dialog_get_settings(Dialog());
        // With no printer selected the settings keep whatever printer name they already had.
        if (GtkPrinter* printer = gtk_print_unix_dialog_get_selected_printer(Dialog()))
            gtk_print_settings_set_printer(settings, gtk_printer_get_name(printer));
        return settings;
    }

    // The printer list as it fills in: with no printer chosen (none kept, none the default),
    // the only one there is chosen, so that Print is not greyed until it is clicked.
    void WatchPrinters() {
        GtkWidget* list = GTK_WIDGET(gtk_widget_get_template_child(
            dialog_.get(), GTK_TYPE_PRINT_UNIX_DIALOG, "printer_treeview"));
        if (!GTK_IS_TREE_VIEW(list)) return;
        printers_ = list;
        if (GtkTreeModel* model = gtk_tree_view_get_model(GTK_TREE_VIEW(list)))
            signals_.Connect<&PrintDialogBox::OnPrinterAdded>(model, "row-inserted", this);
        ChooseSoon();
    }
    void OnPrinterAdded(GtkTreeModel*, GtkTreePath*, GtkTreeIter*) { ChooseSoon(); }
    void ChooseSoon() {
        // After GTK's own handler, which chooses the kept or the default printer.
        if (!chooseSource_) chooseSource_ = g_idle_add(&PrintDialogBox::OnChooseDue, this);
    }
    static gboolean OnChooseDue(gpointer self) {
        auto* box = static_cast<PrintDialogBox*>(self);
        box->chooseSource_ = 0;
        Guarded([box] { box->ChooseOnlyPrinter(); });
        return G_SOURCE_REMOVE;
    }
    void ChooseOnlyPrinter() {
        if (!printers_ || gtk_print_unix_dialog_get_selected_printer(Dialog())) return;
        auto* tree = GTK_TREE_VIEW(printers_.get());
        GtkTreeModel* model = gtk_tree_view_get_model(tree);
        GtkTreeIter iter;
        if (!model || gtk_tree_model_iter_n_children(model, nullptr) != 1 ||
            !gtk_tree_model_get_iter_first(model, &iter))
            return;
        GtkTreeSelection* selection = gtk_tree_view_get_selection(tree);
        if (gtk_tree_selection_count_selected_rows(selection) > 0) return;
        gtk_tree_selection_select_iter(selection, &iter);
        GtkTreePath* path = gtk_tree_model_get_path(model, &iter);
        gtk_tree_view_set_cursor(tree, path, nullptr, FALSE);
        gtk_tree_path_free(path);
    }

    // The file cannot be printed where the dialog says: why, over the dialog, which stays for
    // another folder or name.
    void ShowFailure(const std::string& target, const std::string& error) {
        if (notice_) gtk_widget_destroy(GTK_WIDGET(notice_.Release()));
        GtkWidget* m = PrintFailureBox(GTK_WINDOW(dialog_.get()), target, error);
        notice_ = m;
        gtk_widget_show(m);
    }

    void OpenPreview() {
        if (preview_) return;
        GtkPrintSettings* settings = Settings();
        GtkPageSetup* setup = gtk_print_unix_dialog_get_page_setup(Dialog());
        PrintPreview::Hooks hooks;
        hooks.print = [this] {
            GtkWidget* ok =
                gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog_.get()), GTK_RESPONSE_OK);
            if (ok && gtk_widget_is_sensitive(ok)) {
                gtk_dialog_response(GTK_DIALOG(dialog_.get()), GTK_RESPONSE_OK);
                return;
            }
            // No printer chosen yet: back to the dialog, where the user picks one.
            preview_.reset();
            Present();
        };
        hooks.saved = [this](const std::string& file) {
            GtkPrintSettings* s = Settings();
            KeepPrintChoices(s, gtk_print_unix_dialog_get_page_setup(Dialog()), file);
            g_object_unref(s);
        };
        hooks.closed = [this] {
            preview_.reset();
            Present();
        };
        // While the page waits in print(), the engine runs its own operation only.
        preview_ = std::make_unique<PrintPreview>(host_->View(), forPage_ ? op_ : nullptr,
                                                  GTK_WINDOW(dialog_.get()), settings, setup,
                                                  std::move(hooks));
        g_object_unref(settings);
    }

    WebKitPrintOperation* op_;
    bool forPage_;
    std::unique_ptr<PrintPreview> preview_;
    telvane::ui::WeakPtr<GtkWidget> printers_, notice_;
    guint chooseSource_ = 0;
    // Points at the local flag in Wait; null for the user's own printing, where nobody waits.
    bool* done_ = nullptr;
    GMainLoop* wait_ = nullptr;
};

} // namespace

void OpenScriptDialog(ViewHost* host, GtkWindow* parent, WebKitScriptDialog* dialog) {
    host->Adopt(std::make_unique<ScriptDialogBox>(host, parent, dialog));
}

void OpenNotice(ViewHost* host, GtkWindow* parent, const char* uri) {
    host->Adopt(std::make_unique<NoticeBox>(host, parent, uri));
}

void OpenAuthDialog(ViewHost* host, GtkWindow* parent, WebKitAuthenticationRequest* request,
                    const ViewHost::Login& login) {
    host->Adopt(std::make_unique<AuthDialogBox>(host, parent, request, login));
}

ViewHost::HostDialog* OpenFindDialog(ViewHost* host, GtkWindow* parent, WebKitWebView* view) {
    return host->Adopt(std::make_unique<FindDialogBox>(host, parent, view));
}

void OpenPrintDialog(ViewHost* host, WebKitPrintOperation* op, bool forPage) {
    auto* box = static_cast<PrintDialogBox*>(
        host->Adopt(std::make_unique<PrintDialogBox>(host, op, forPage)));
    if (forPage) box->Wait(); // the box may be gone when it returns
}

} // namespace telvane::browser
