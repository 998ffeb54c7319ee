#include "HostDialogs.h"

#include "PageDialogs.h"
#include "PrintPreview.h"

#include "platform/ui/TextDomain.h"

#include <glib/gi18n-lib.h>
#include <gtk/gtkunixprint.h>

#include <string>

namespace telvane::browser {

using telvane::ui::FormatText;
using telvane::ui::Guarded;

namespace {

// Not modal to the program: the page's gate holds the page, and the program's other windows (the
// main window's close among them) keep working.
GtkWidget* MessageBox(GtkWindow* parent, GtkMessageType type, GtkButtonsType buttons,
                      const char* text) {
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
        // The leave-page question comes only from the user's own navigation.
        Show(box, type_ == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM ? Role::Page : Role::Counted);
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
            _("Authentication Required"), parent, GTK_DIALOG_DESTROY_WITH_PARENT, _("_Cancel"),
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
        Show(box, Role::Tool);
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
        ApplyPrintChoices(settings, setup);
        gtk_print_unix_dialog_set_settings(d, settings);
        gtk_print_unix_dialog_set_page_setup(d, setup);
        g_object_unref(settings);
        g_object_unref(setup);
        Show(box, forPage ? Role::Counted : Role::Page, false);
    }

    ~PrintDialogBox() override {
        preview_.reset(); // before the dialog it stands over
        if (done_) *done_ = true;
        if (wait_) g_main_loop_quit(wait_);
        g_object_unref(op_);
    }

    // Runs the program's events until the dialog is answered or gone with its host.
    void Wait() {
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
        KeepPrintChoices(settings, setup);
        webkit_print_operation_set_print_settings(op_, settings);
        g_object_unref(settings);
        webkit_print_operation_set_page_setup(op_, setup);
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
        if (GtkPrinter* printer = gtk_print_unix_dialog_get_selected_printer(Dialog()))
            gtk_print_settings_set_printer(settings, gtk_printer_get_name(printer));
        return settings;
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
        hooks.saved = [this] {
            GtkPrintSettings* s = Settings();
            KeepPrintChoices(s, gtk_print_unix_dialog_get_page_setup(Dialog()));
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
    bool* done_ = nullptr;
    GMainLoop* wait_ = nullptr;
};

} // namespace

void OpenScriptDialog(ViewHost* host, GtkWindow* parent, WebKitScriptDialog* dialog) {
    new ScriptDialogBox(host, parent, dialog);
}

void OpenNotice(ViewHost* host, GtkWindow* parent, const char* uri) {
    new NoticeBox(host, parent, uri);
}

void OpenAuthDialog(ViewHost* host, GtkWindow* parent, WebKitAuthenticationRequest* request) {
    new AuthDialogBox(host, parent, request);
}

ViewHost::HostDialog* OpenFindDialog(ViewHost* host, GtkWindow* parent, WebKitWebView* view) {
    return new FindDialogBox(host, parent, view);
}

void OpenPrintDialog(ViewHost* host, WebKitPrintOperation* op, bool forPage) {
    auto* box = new PrintDialogBox(host, op, forPage);
    if (forPage) box->Wait();
}

} // namespace telvane::browser
