/*
 * Gives a dialog the application's caption and icons when it takes the focus from a watched
 * window. Focus-out on a watched window sets a deadline in pendingUntil; the focus-in hook spends
 * it on the next toplevel and retitles that one if it is a dialog. The first Watch makes the
 * shared state in the Application, and callbacks look it up each time because it may be gone.
 */
#include "DialogRetitler.h"

#include "CaptionRule.h"

#include "platform/Quirks.h"
#include "platform/ui/Application.h"

#include <algorithm>

namespace telvane::browser {

namespace {

struct Watched {
    // Not owned; a weak reference removes the entry when the window is destroyed.
    GtkWindow* window;
    gulong focusOut;
};

void OnWatchedDestroyed(gpointer, GObject* gone);

// The application's: the watched windows, and the hook on every window's focus.
struct RetitlerState {
    std::vector<Watched> watched;
    // Until when (monotonic time) the next toplevel of the program that takes the focus is
    // taken to be the one that took it from a watched window; 0: no watched window lost it to
    // the program.
    gint64 pendingUntil = 0;
    int retitled = 0;
    guint signal = 0;
    gulong hook = 0;

    RetitlerState() = default;
    RetitlerState(const RetitlerState&) = delete;
    RetitlerState& operator=(const RetitlerState&) = delete;
    // Undoes what Watch set up, as windows may outlive this state. The connected check avoids
    // disconnecting a handler that is already gone.
    ~RetitlerState() {
        if (hook) g_signal_remove_emission_hook(signal, hook);
        for (const Watched& w : watched) {
            if (g_signal_handler_is_connected(w.window, w.focusOut))
                g_signal_handler_disconnect(w.window, w.focusOut);
            g_object_weak_unref(G_OBJECT(w.window), OnWatchedDestroyed, nullptr);
        }
    }
};

RetitlerState* Found() {
    return telvane::ui::Application ? telvane::ui::Application->FindState<RetitlerState>()
                                    : nullptr;
}

void Retitle(GtkWindow* dialog) {
    const char* caption = gtk_window_get_title(dialog);
    std::string title = telvane::ui::Application ? telvane::ui::Application->Title() : "";
    std::string now = RetitledCaption(caption ? caption : "", title);
    if (!caption || now != caption) gtk_window_set_title(dialog, now.c_str());
    GList* icons = gtk_window_get_default_icon_list();
    if (icons) gtk_window_set_icon_list(dialog, icons);
    // Frees the list only; the icons belong to GTK.
    g_list_free(icons);
    if (RetitlerState* st = Found()) ++st->retitled;
}

gboolean OnWatchedFocusOut(GtkWidget* widget, GdkEventFocus*, gpointer) {
    RetitlerState* st = Found();
    if (!st) return FALSE;
    switch (telvane::quirks::WhereFocusWent(widget)) {
    case telvane::quirks::FocusWent::ToProgram:
        // No time limit, since the focus is known to be inside the program.
        st->pendingUntil = G_MAXINT64;
        break;
    case telvane::quirks::FocusWent::Elsewhere:
        st->pendingUntil = 0;
        break;
    case telvane::quirks::FocusWent::Unknown:
        // The limit is 300 ms: focus lost at 1,000,000 accepts a focus-in up to 1,300,000.
        st->pendingUntil = g_get_monotonic_time() + telvane::quirks::kFocusTakenAtOnceUs;
        break;
    }
    // FALSE lets the window's other handlers run.
    return FALSE;
}

gboolean OnAnyFocusIn(GSignalInvocationHint*, guint n, const GValue* params, gpointer) {
    // Returning TRUE keeps the hook installed; FALSE would remove it for good.
    if (n == 0) return TRUE;
    GObject* instance = static_cast<GObject*>(g_value_get_object(&params[0]));
    if (!GTK_IS_WINDOW(instance) || !gtk_widget_is_toplevel(GTK_WIDGET(instance))) return TRUE;
    RetitlerState* st = Found();
    if (!st) return TRUE;
    bool pending = g_get_monotonic_time() <= st->pendingUntil;
    // Cleared by whichever toplevel comes first, so a dialog focused after an ordinary window
    // keeps its caption.
    st->pendingUntil = 0;
    if (pending && GTK_IS_DIALOG(instance))
        telvane::ui::Guarded([&] { Retitle(GTK_WINDOW(instance)); });
    return TRUE;
}

void OnWatchedDestroyed(gpointer, GObject* gone) {
    // Compares addresses only, because the object is already being disposed of.
    if (RetitlerState* st = Found())
        std::erase_if(st->watched, [gone](const Watched& w) { return G_OBJECT(w.window) == gone; });
}

} // namespace

void DialogRetitler::Watch(GtkWindow* window) {
    if (!telvane::ui::Application) return;
    RetitlerState& st = telvane::ui::Application->State<RetitlerState>();
    for (const Watched& w : st.watched)
        if (w.window == window) return;
    // One hook serves all watched windows and stays until the state is destroyed.
    if (!st.hook) {
        st.signal = g_signal_lookup("focus-in-event", GTK_TYPE_WIDGET);
        st.hook = g_signal_add_emission_hook(st.signal, 0, OnAnyFocusIn, nullptr, nullptr);
    }
    gulong h = g_signal_connect(window, "focus-out-event", G_CALLBACK(OnWatchedFocusOut), nullptr);
    g_object_weak_ref(G_OBJECT(window), OnWatchedDestroyed, nullptr);
    st.watched.push_back({window, h});
}

void DialogRetitler::Unwatch(GtkWindow* window) {
    RetitlerState* st = Found();
    if (!st) return;
    auto it = std::find_if(st->watched.begin(), st->watched.end(),
                           [window](const Watched& w) { return w.window == window; });
    if (it == st->watched.end()) return;
    if (g_signal_handler_is_connected(window, it->focusOut))
        g_signal_handler_disconnect(window, it->focusOut);
    // Function and data must match those given to g_object_weak_ref, or GLib finds nothing to
    // remove.
    g_object_weak_unref(G_OBJECT(window), OnWatchedDestroyed, nullptr);
    st->watched.erase(it);
}

int DialogRetitler::RetitledCount() {
    RetitlerState* st = Found();
    return st ? st->retitled : 0;
}

} // namespace telvane::browser
