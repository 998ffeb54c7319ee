#include "DialogRetitler.h"

#include "CaptionRule.h"

#include "platform/ui/Application.h"

#include <algorithm>

#ifdef GDK_WINDOWING_X11
#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#endif

namespace telvane::browser {

namespace {

struct Watched {
    GtkWindow* window;
    gulong focusOut;
};

std::vector<Watched> g_watched;
// Until when (monotonic time) the next toplevel of the program that takes the focus is taken to
// be the one that took it from a watched window; 0: no watched window lost it to the program.
gint64 g_pendingUntil = 0;
// Wayland tells a client nothing of other clients' windows: the focus went to one of the
// program's own only if one of them takes it at once (the compositor says both together).
constexpr gint64 kTakenAtOnceUs = 300 * 1000;
int g_retitled = 0;
gulong g_hook = 0;

#ifdef GDK_WINDOWING_X11
// Whether the X input focus now lies in one of this program's windows. The focus-out event does
// not name the window that took the focus; the server already knows it.
bool FocusStaysInProgram(GdkDisplay* display) {
    Display* x = gdk_x11_display_get_xdisplay(display);
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(x, &focus, &revert);
    if (focus == None || focus == PointerRoot) return false;
    for (Window w = focus; w;) {
        if (gdk_x11_window_lookup_for_display(display, w)) return true;
        Window root = 0, parent = 0, *children = nullptr;
        unsigned n = 0;
        if (!XQueryTree(x, w, &root, &parent, &children, &n)) return false;
        if (children) XFree(children);
        if (parent == root) return false;
        w = parent;
    }
    return false;
}
#endif

void Retitle(GtkWindow* dialog) {
    const char* caption = gtk_window_get_title(dialog);
    std::string title = telvane::ui::Application ? telvane::ui::Application->Title() : "";
    std::string now = RetitledCaption(caption ? caption : "", title);
    if (!caption || now != caption) gtk_window_set_title(dialog, now.c_str());
    GList* icons = gtk_window_get_default_icon_list();
    if (icons) gtk_window_set_icon_list(dialog, icons);
    g_list_free(icons);
    ++g_retitled;
}

gboolean OnWatchedFocusOut(GtkWidget* widget, GdkEventFocus*, gpointer) {
#ifdef GDK_WINDOWING_X11
    GdkDisplay* display = gtk_widget_get_display(widget);
    if (GDK_IS_X11_DISPLAY(display)) {
        g_pendingUntil = FocusStaysInProgram(display) ? G_MAXINT64 : 0;
        return FALSE;
    }
#else
    (void)widget;
#endif
    g_pendingUntil = g_get_monotonic_time() + kTakenAtOnceUs;
    return FALSE;
}

gboolean OnAnyFocusIn(GSignalInvocationHint*, guint n, const GValue* params, gpointer) {
    if (n == 0) return TRUE;
    GObject* instance = static_cast<GObject*>(g_value_get_object(&params[0]));
    if (!GTK_IS_WINDOW(instance) || !gtk_widget_is_toplevel(GTK_WIDGET(instance))) return TRUE;
    bool pending = g_get_monotonic_time() <= g_pendingUntil;
    g_pendingUntil = 0;
    if (pending && GTK_IS_DIALOG(instance))
        telvane::ui::Guarded([&] { Retitle(GTK_WINDOW(instance)); });
    return TRUE;
}

void OnWatchedDestroyed(gpointer, GObject* gone) {
    g_watched.erase(std::remove_if(g_watched.begin(), g_watched.end(),
                                   [gone](const Watched& w) { return G_OBJECT(w.window) == gone; }),
                    g_watched.end());
}

} // namespace

void DialogRetitler::Watch(GtkWindow* window) {
    for (const Watched& w : g_watched)
        if (w.window == window) return;
    if (!g_hook) {
        guint id = g_signal_lookup("focus-in-event", GTK_TYPE_WIDGET);
        g_hook = g_signal_add_emission_hook(id, 0, OnAnyFocusIn, nullptr, nullptr);
    }
    gulong h = g_signal_connect(window, "focus-out-event", G_CALLBACK(OnWatchedFocusOut), nullptr);
    g_object_weak_ref(G_OBJECT(window), OnWatchedDestroyed, nullptr);
    g_watched.push_back({window, h});
}

void DialogRetitler::Unwatch(GtkWindow* window) {
    auto it = std::find_if(g_watched.begin(), g_watched.end(),
                           [window](const Watched& w) { return w.window == window; });
    if (it == g_watched.end()) return;
    if (g_signal_handler_is_connected(window, it->focusOut))
        g_signal_handler_disconnect(window, it->focusOut);
    g_object_weak_unref(G_OBJECT(window), OnWatchedDestroyed, nullptr);
    g_watched.erase(it);
}

int DialogRetitler::RetitledCount() {
    return g_retitled;
}

} // namespace telvane::browser
