// The dialogs the view's host shows for the page and for the user: the page's alert, confirm,
// prompt and leave-page boxes, the notice for addresses the pane does not show, HTTP login,
// find, and print (with its preview).
#pragma once

#include "ViewHost.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace telvane::browser {

// A dialog the host shows for the page. Its host owns it (and nothing else does) until the user
// answers it or the host goes.
class ViewHost::HostDialog {
public:
    explicit HostDialog(ViewHost* host) : host_(host) {}
    virtual ~HostDialog() {
        signals_.DisconnectAll();
        if (dialog_) gtk_widget_destroy(dialog_.Release());
    }
    HostDialog(const HostDialog&) = delete;
    HostDialog& operator=(const HostDialog&) = delete;

    // Whether the dialog answers the page (it goes when the page's process does).
    virtual bool ForPage() const { return false; }
    // A login box takes another request for its realm in, to answer it as it answers its own.
    virtual bool Follows(const Login&, WebKitAuthenticationRequest*) { return false; }
    void Present() {
        if (dialog_) gtk_window_present(GTK_WINDOW(dialog_.get()));
    }

protected:
    enum class Role {
        Page,    // holds the page while it is open; goes before the exit question
        Counted, // the same, and rationed: the page's alert, confirm, prompt and print()
        Tool,    // the user's own, beside the page (find)
    };
    // showAll: its children are ours to show (a dialog of the toolkit's own keeps some hidden).
    void Show(GtkWidget* dialog, Role role = Role::Page, bool showAll = true) {
        dialog_ = dialog;
        signals_.Connect<&HostDialog::OnResponse>(dialog, "response", this);
        if (role == Role::Tool) {
            gtk_widget_show_all(dialog);
            return;
        }
        PageDialogs::Show(
            GTK_DIALOG(dialog), host_->gate_.get(),
            role == Role::Counted ? PageDialogs::Kind::Counted : PageDialogs::Kind::Other, showAll);
    }
    // The user's answer; true when the dialog is done.
    virtual bool Answer(int response) = 0;
    // Has the host destroy it: the last thing its caller may do. Asked again as it goes (an
    // answer to the engine that the engine reports back), it does nothing.
    void Close() { host_->Dismiss(this); }

    ViewHost* host_;
    telvane::ui::WeakPtr<GtkWidget> dialog_;
    telvane::ui::SignalConnections signals_;

private:
    void OnResponse(GtkDialog*, gint response) {
        if (Answer(response)) Close();
    }
};

// Each opens its dialog; it lives until answered or until its host goes.
void OpenScriptDialog(ViewHost* host, GtkWindow* parent, WebKitScriptDialog* dialog);
void OpenNotice(ViewHost* host, GtkWindow* parent, const char* uri);
void OpenAuthDialog(ViewHost* host, GtkWindow* parent, WebKitAuthenticationRequest* request,
                    const ViewHost::Login& login);
ViewHost::HostDialog* OpenFindDialog(ViewHost* host, GtkWindow* parent, WebKitWebView* view);
// The page's own print() (forPage) waits, running the program's events, until it is answered.
void OpenPrintDialog(ViewHost* host, WebKitPrintOperation* op, bool forPage);

} // namespace telvane::browser
