#include "PageDialogs.h"

#include "platform/ui/Application.h"
#include "platform/ui/Form.h"
#include "platform/ui/TextDomain.h"

#include <glib/gi18n-lib.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <vector>

namespace telvane::browser {

using telvane::ui::Application;
using telvane::ui::WeakPtr;

namespace {

struct Entry {
    WeakPtr<GtkWidget> dialog;
    PageDialogGate* gate = nullptr;
    PageDialogs::Kind kind = PageDialogs::Kind::Other;
    bool showAll = true;
    bool shown = false;
    WeakPtr<GtkWidget> stop;
    telvane::ui::SignalConnections parentSignals;

    // Stands over to from now on.
    void StandOver(GtkWindow* to);
    // The window it stood over goes (a window the page opened, closed meanwhile).
    void OnParentGone(GtkWidget* parent);
};

// Every page dialog of the application, and every gate: the exit question, the window the user
// works in and the probe concern them all, whichever view they came from. The application
// holds it: it goes once the views have gone; a dialog still open then (a download's) carries
// on unlisted.
class Registry : public telvane::ui::TApplication::CloseQueryListener {
public:
    Registry() = default;
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;
    ~Registry() override;

    std::vector<std::unique_ptr<Entry>> entries;
    std::vector<PageDialogGate*> gates;
    gulong focusHook = 0;
    telvane::ui::TApplication* listeningTo = nullptr;

    void CloseQueryStarted() override;
    void CloseQueryEnded(bool agreed) override;
    void Terminating() override;
};

Registry& R() {
    if (!Application) throw std::logic_error("the page dialogs need the application");
    return Application->State<Registry>();
}

// Null at the very end, once the application has let it go.
Registry* Found() {
    return Application ? Application->FindState<Registry>() : nullptr;
}

// Whether the exit question waits for its answer, or the program is ending.
bool QuestionOpen() {
    return Application && (Application->CloseQueryOpen() || Application->Terminated());
}

GtkWindow* ToplevelOf(GtkWidget* w) {
    if (!w) return nullptr;
    GtkWidget* top = gtk_widget_get_toplevel(w);
    return GTK_IS_WINDOW(top) && gtk_widget_get_visible(top) ? GTK_WINDOW(top) : nullptr;
}

bool ShowsAPage(GtkWindow* w) {
    for (PageDialogGate* g : R().gates)
        if (ToplevelOf(GTK_WIDGET(g->View())) == w) return true;
    return false;
}

// The window the user works in: the program's active window that shows a page; else the
// page's own window; else the main window. Never gone, a window that is going.
GtkWindow* UserWindow(PageDialogGate* gate, GtkWindow* gone = nullptr) {
    for (PageDialogGate* g : R().gates)
        if (GtkWindow* top = ToplevelOf(GTK_WIDGET(g->View()));
            top && top != gone && gtk_window_is_active(top))
            return top;
    if (gate)
        if (GtkWindow* own = ToplevelOf(GTK_WIDGET(gate->View())); own && own != gone) return own;
    if (Application && Application->MainForm() && Application->MainForm()->Window() != gone)
        return Application->MainForm()->Window();
    return nullptr;
}

void Entry::StandOver(GtkWindow* to) {
    parentSignals.DisconnectAll();
    gtk_window_set_transient_for(GTK_WINDOW(dialog.get()), to);
    if (to) parentSignals.Connect<&Entry::OnParentGone>(to, "destroy", this);
}

// Answers dialogs as if their windows were closed. Answering one may destroy others: all are
// held first.
void CloseDialogs(const std::vector<GtkWidget*>& list) {
    std::vector<telvane::ui::GObjectPtr<GtkWidget>> held;
    held.reserve(list.size());
    for (GtkWidget* w : list)
        held.emplace_back(GTK_WIDGET(g_object_ref(w)));
    for (auto& w : held)
        if (!gtk_widget_in_destruction(w.get()))
            gtk_dialog_response(GTK_DIALOG(w.get()), GTK_RESPONSE_DELETE_EVENT);
}

template <class Pred> std::vector<GtkWidget*> DialogsWhere(Pred pred) {
    std::vector<GtkWidget*> list;
    for (auto& e : R().entries)
        if (e->dialog && pred(*e)) list.push_back(e->dialog);
    return list;
}

void Reveal(Entry& e);

// Shows what waits: nothing while the exit question is open, and one dialog at a time of each
// page (a page that asks in a loop gets its next dialog once the last is answered).
void RevealWaiting() {
    if (QuestionOpen()) return;
    std::vector<Entry*> waiting;
    std::vector<PageDialogGate*> busy;
    for (auto& e : R().entries)
        if (e->shown && e->gate) busy.push_back(e->gate);
    for (auto& e : R().entries) {
        if (e->shown || !e->dialog) continue;
        if (e->gate && std::find(busy.begin(), busy.end(), e->gate) != busy.end()) continue;
        if (e->gate) busy.push_back(e->gate);
        waiting.push_back(e.get());
    }
    for (Entry* e : waiting)
        Reveal(*e);
}

void Reveal(Entry& e) {
    GtkWindow* w = GTK_WINDOW(e.dialog.get());
    // Its owner answers it and destroys it; the window it stands over may be another page's,
    // and may go first.
    gtk_window_set_destroy_with_parent(w, FALSE);
    e.StandOver(UserWindow(e.gate));
    gtk_window_set_position(w, GTK_WIN_POS_CENTER_ON_PARENT);
    // The stop box comes first in the focus chain; Enter still answers the dialog.
    if (e.stop && !gtk_window_get_focus(w))
        if (GtkWidget* d = gtk_window_get_default_widget(w)) gtk_widget_grab_focus(d);
    e.shown = true;
    if (e.showAll)
        gtk_widget_show_all(GTK_WIDGET(w));
    else
        gtk_widget_show(GTK_WIDGET(w));
    gtk_window_present(w);
}

// Brings a shown dialog to the window the user now works in, centred over it and above it,
// without taking the focus: the window's own keys (Alt+F4 among them) stay its own.
void Rehome(Entry& e, GtkWindow* to) {
    GtkWindow* d = GTK_WINDOW(e.dialog.get());
    if (gtk_window_get_transient_for(d) == to) return;
    e.StandOver(to);
    int tx = 0, ty = 0, tw = 0, th = 0, dw = 0, dh = 0;
    gtk_window_get_position(to, &tx, &ty);
    gtk_window_get_size(to, &tw, &th);
    gtk_window_get_size(d, &dw, &dh);
    gtk_window_move(d, tx + (tw - dw) / 2, ty + (th - dh) / 2);
    if (GdkWindow* g = gtk_widget_get_window(GTK_WIDGET(d))) gdk_window_raise(g);
}

gboolean OnAnyFocusIn(GSignalInvocationHint*, guint n, const GValue* params, gpointer) {
    if (n == 0) return TRUE;
    GObject* instance = static_cast<GObject*>(g_value_get_object(&params[0]));
    if (!GTK_IS_WINDOW(instance) || !gtk_widget_is_toplevel(GTK_WIDGET(instance))) return TRUE;
    GtkWindow* w = GTK_WINDOW(instance);
    telvane::ui::Guarded([w] {
        if (!ShowsAPage(w)) return;
        for (auto& e : R().entries)
            if (e->shown && e->dialog) Rehome(*e, w);
    });
    return TRUE;
}

void Entry::OnParentGone(GtkWidget* parent) {
    if (!dialog || !shown) return;
    if (GtkWindow* to = UserWindow(gate, GTK_WINDOW(parent)))
        Rehome(*this, to);
    else
        StandOver(nullptr);
}

void WatchFocus(bool on) {
    Registry& r = R();
    guint id = g_signal_lookup("focus-in-event", GTK_TYPE_WIDGET);
    if (on && !r.focusHook)
        r.focusHook = g_signal_add_emission_hook(id, 0, OnAnyFocusIn, nullptr, nullptr);
    else if (!on && r.focusHook)
        g_signal_remove_emission_hook(id, std::exchange(r.focusHook, 0));
}

GtkWidget* AddStopBox(GtkDialog* dialog) {
    GtkWidget* box = gtk_check_button_new_with_mnemonic(
        _("_Prevent this page from creating additional dialogs"));
    if (GTK_IS_FILE_CHOOSER(dialog)) {
        gtk_file_chooser_set_extra_widget(GTK_FILE_CHOOSER(dialog), box);
    } else {
        gtk_widget_set_margin_start(box, 12);
        gtk_widget_set_margin_end(box, 12);
        gtk_widget_set_margin_bottom(box, 6);
        gtk_box_pack_end(GTK_BOX(gtk_dialog_get_content_area(dialog)), box, FALSE, FALSE, 0);
    }
    gtk_widget_show(box);
    return box;
}

void OnDialogDestroyed(GtkWidget*, gpointer data) {
    telvane::ui::Guarded([data] {
        Registry& r = R();
        auto* e = static_cast<Entry*>(data);
        PageDialogGate* gate = e->gate;
        if (gate && e->kind == PageDialogs::Kind::Counted) {
            // Whatever the answer, a ticked box stops the page.
            gate->CountedClosed(e->stop &&
                                gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(e->stop.get())));
        }
        std::erase_if(r.entries, [e](const auto& p) { return p.get() == e; });
        if (gate && std::none_of(r.entries.begin(), r.entries.end(),
                                 [gate](const auto& p) { return p->gate == gate; }))
            gate->Hold(false);
        if (r.entries.empty()) WatchFocus(false);
        RevealWaiting();
    });
}

Registry::~Registry() {
    if (focusHook)
        g_signal_remove_emission_hook(g_signal_lookup("focus-in-event", GTK_TYPE_WIDGET),
                                      focusHook);
    if (listeningTo) listeningTo->RemoveCloseQueryListener(this);
    for (auto& e : entries)
        if (e->dialog) g_signal_handlers_disconnect_by_data(e->dialog.get(), e.get());
}

void Registry::CloseQueryStarted() {
    // The question is the one window the user meets: the pages' dialogs go as cancelled, and
    // the pages that asked may offer to be stopped when they ask again.
    for (auto& e : entries)
        if (e->gate && e->kind == PageDialogs::Kind::Counted) e->gate->Rules().ClosedForUser();
    CloseDialogs(DialogsWhere([](const Entry&) { return true; }));
}

void Registry::CloseQueryEnded(bool agreed) {
    if (agreed) {
        CloseDialogs(DialogsWhere([](const Entry& e) { return !e.shown; }));
        return;
    }
    RevealWaiting();
}

void Registry::Terminating() {
    // The shown ones have been answered; those waiting their turn (a page's print() among them,
    // which waits in a loop of its own) go too.
    CloseDialogs(DialogsWhere([](const Entry& e) { return !e.shown; }));
}

} // namespace

PageDialogGate::PageDialogGate(WebKitWebView* view) : view_(view) {
    Registry& r = R();
    r.gates.push_back(this);
    if (!r.listeningTo && Application) {
        Application->AddCloseQueryListener(&r);
        r.listeningTo = Application;
    }
    signals_.Connect<&PageDialogGate::OnLoadChanged>(view, "load-changed", this);
    signals_.Connect<&PageDialogGate::OnButtonPress>(view, "button-press-event", this);
    signals_.Connect<&PageDialogGate::OnKeyPress>(view, "key-press-event", this);
}

PageDialogGate::~PageDialogGate() {
    if (stopSource_) g_source_remove(stopSource_);
    signals_.DisconnectAll();
    Registry* found = Found();
    if (!found) {
        Hold(false);
        return;
    }
    Registry& r = *found;
    // Dialogs that outlive the page (a download's prompt) carry on without it.
    for (auto& e : r.entries)
        if (e->gate == this) e->gate = nullptr;
    Hold(false);
    std::erase(r.gates, this);
    if (r.gates.empty() && r.listeningTo) {
        if (r.listeningTo == Application) r.listeningTo->RemoveCloseQueryListener(&r);
        r.listeningTo = nullptr;
    }
}

PageDialogGate* PageDialogGate::For(WebKitWebView* view) {
    if (!view) return nullptr;
    for (PageDialogGate* g : R().gates)
        if (g->view_ == view) return g;
    return nullptr;
}

void PageDialogGate::CloseAll() {
    CloseDialogs(DialogsWhere([this](const Entry& e) { return e.gate == this; }));
}

void PageDialogGate::CountedClosed(bool stop) {
    rules_.Closed(g_get_monotonic_time());
    if (!stop) return;
    rules_.Stop();
    // Its other open ones go too, once this one is gone.
    if (!stopSource_) stopSource_ = g_idle_add(&PageDialogGate::StopThunk, this);
}

gboolean PageDialogGate::StopThunk(gpointer self) {
    auto* gate = static_cast<PageDialogGate*>(self);
    gate->stopSource_ = 0;
    telvane::ui::Guarded([gate] {
        CloseDialogs(DialogsWhere([gate](const Entry& e) {
            return e.gate == gate && e.kind == PageDialogs::Kind::Counted;
        }));
    });
    return G_SOURCE_REMOVE;
}

void PageDialogGate::OnLoadChanged(WebKitWebView*, WebKitLoadEvent event) {
    if (event == WEBKIT_LOAD_COMMITTED) rules_.PageLoaded();
}

gboolean PageDialogGate::OnButtonPress(GtkWidget*, GdkEventButton*) {
    rules_.Gesture(g_get_monotonic_time());
    return FALSE;
}

gboolean PageDialogGate::OnKeyPress(GtkWidget*, GdkEventKey* e) {
    if (!e->is_modifier) rules_.Gesture(g_get_monotonic_time());
    return FALSE;
}

void PageDialogGate::Hold(bool held) {
    if (held == held_) return;
    held_ = held;
    GtkWidget* v = GTK_WIDGET(view_);
    if (held) {
        GtkWidget* top = gtk_widget_get_toplevel(v);
        hadFocus_ = GTK_IS_WINDOW(top) && gtk_window_get_focus(GTK_WINDOW(top)) == v;
        gtk_widget_set_sensitive(v, FALSE);
        return;
    }
    gtk_widget_set_sensitive(v, TRUE);
    // The page's window gets its focus back where it was.
    if (hadFocus_) gtk_widget_grab_focus(v);
}

void PageDialogs::Show(GtkDialog* dialog, PageDialogGate* gate, Kind kind, bool showAll) {
    Registry& r = R();
    auto e = std::make_unique<Entry>();
    e->dialog = GTK_WIDGET(dialog);
    e->gate = gate;
    e->kind = kind;
    e->showAll = showAll;
    // It holds only its page, through the gate, and none of the program's windows.
    gtk_window_set_modal(GTK_WINDOW(dialog), FALSE);
    if (gate && kind == Kind::Counted && gate->Rules().Opened(g_get_monotonic_time()))
        e->stop = AddStopBox(dialog);
    g_signal_connect(dialog, "destroy", G_CALLBACK(OnDialogDestroyed), e.get());
    r.entries.push_back(std::move(e));
    if (gate) gate->Hold(true);
    WatchFocus(true);
    RevealWaiting();
}

std::vector<PageDialogs::Open> PageDialogs::OpenDialogs() {
    std::vector<Open> open;
    for (auto& e : R().entries)
        if (e->dialog)
            open.push_back({GTK_WINDOW(e->dialog.get()), e->kind, e->shown, e->stop.get()});
    return open;
}

} // namespace telvane::browser
