// The dialogs that pages put in front of the user (their script's message boxes, print and
// download prompts, the login and leave-page questions), kept so that they never lock the user
// out of the program:
// - none holds the program's other windows: the page that asked takes no input while it is
//   open, but the main window's close road (its close button, the window manager's close, the
//   session's end) still asks the exit question, which first closes them as cancelled;
// - while the exit question is open, new ones wait until it is answered (and go when the
//   answer ends the program); a page shows one at a time, the next once the last is answered;
// - each is transient for, and in front of, the window the user works in, also when it came
//   from another window of the program whose page shares the engine's process;
// - a page that asks again and again is offered to be stopped (DialogRules).
#pragma once

#include "DialogRules.h"

#include "platform/ui/GObjectPtr.h"

#include <webkit2/webkit2.h>

#include <string>
#include <vector>

namespace telvane::browser {

// The dialogs of one view's page: its rules, and its page's input held while one is open.
class PageDialogGate {
public:
    explicit PageDialogGate(WebKitWebView* view);
    ~PageDialogGate();
    PageDialogGate(const PageDialogGate&) = delete;
    PageDialogGate& operator=(const PageDialogGate&) = delete;

    // The gate of a view that a host looks after; nullptr for any other.
    static PageDialogGate* For(WebKitWebView* view);

    WebKitWebView* View() const { return view_; }
    DialogRules& Rules() { return rules_; }
    // The user stopped the page's dialogs: they are answered at once, until the next document.
    bool Stopped() const { return rules_.Stopped(); }
    // Closes every dialog of the page as cancelled.
    void CloseAll();

    // The page takes no input while one of its dialogs is open.
    void Hold(bool held);
    // One of its counted dialogs closed; stop: the user ticked its stop box, which also closes
    // the page's other ones.
    void CountedClosed(bool stop);

private:
    void OnLoadChanged(WebKitWebView*, WebKitLoadEvent);
    gboolean OnButtonPress(GtkWidget*, GdkEventButton*);
    gboolean OnKeyPress(GtkWidget*, GdkEventKey*);
    static gboolean StopThunk(gpointer self);

    WebKitWebView* view_;
    DialogRules rules_;
    telvane::ui::SignalConnections signals_;
    bool held_ = false;
    bool hadFocus_ = false;
    guint stopSource_ = 0;
};

class PageDialogs {
public:
    enum class Kind {
        Counted, // alert, confirm, prompt, the page's print and download prompts: rationed
        Other,   // the login and leave-page questions, the user's own print dialog
    };
    // Shows dialog (made by its caller, not yet shown) for gate's page (nullptr: a page that is
    // gone) and keeps it until it is destroyed; showAll shows its children too. A counted one
    // offers to stop the page's dialogs when the rules say so.
    static void Show(GtkDialog* dialog, PageDialogGate* gate, Kind kind, bool showAll = true);
    // The dialogs open now, shown or waiting their turn, in the order they came.
    struct Open {
        GtkWindow* window;
        Kind kind;
        bool shown;
        GtkWidget* stop; // the box that stops the page's dialogs; nullptr when not offered
    };
    static std::vector<Open> OpenDialogs();
};

} // namespace telvane::browser
