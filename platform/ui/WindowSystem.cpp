/*
 * Remembers on the widget itself whether a window draws its own frame, and tells a Wayland
 * compositor so at once and again at each realize. On other window systems the announcement
 * returns without effect, and global positions count as known.
 */
#include "WindowSystem.h"

#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

namespace telvane::ui {

namespace {

constexpr const char* kOwnFrameKey = "telvane-own-frame";

#ifdef GDK_WINDOWING_WAYLAND
void Announce(GtkWidget* widget) {
    GdkWindow* gw = gtk_widget_get_window(widget);
    // Before realize there is no GdkWindow to announce for; OnRealize makes up for it.
    if (!gw || !GDK_IS_WAYLAND_WINDOW(gw)) return;
    if (g_object_get_data(G_OBJECT(widget), kOwnFrameKey))
        gdk_wayland_window_announce_csd(gw);
    else
        gdk_wayland_window_announce_ssd(gw);
}

void OnRealize(GtkWidget* widget, gpointer) {
    Announce(widget);
}
#endif

} // namespace

void SetDrawsOwnFrame(GtkWindow* window, bool own) {
#ifdef GDK_WINDOWING_WAYLAND
    GtkWidget* widget = GTK_WIDGET(window);
    bool was = g_object_get_data(G_OBJECT(widget), kOwnFrameKey) != nullptr;
    bool watched = g_signal_handler_find(widget, G_SIGNAL_MATCH_FUNC, 0, 0, nullptr,
                                         reinterpret_cast<gpointer>(&OnRealize), nullptr) != 0;
    g_object_set_data(G_OBJECT(widget), kOwnFrameKey, own ? GINT_TO_POINTER(1) : nullptr);
    // Connected after the default handler, so that this answer follows GTK's own. The search above
    // keeps repeated calls from stacking handlers.
    if (own && !watched) g_signal_connect_after(widget, "realize", G_CALLBACK(OnRealize), nullptr);
    // Letting go hands the frame back to GTK's own choice, which a realize would make anyway.
    if (!own && watched)
        g_signal_handlers_disconnect_by_func(widget, reinterpret_cast<gpointer>(&OnRealize),
                                             nullptr);
    // A window that neither had nor wants its own frame is left alone.
    if (own || was) Announce(widget);
#else
    (void)window;
    (void)own;
#endif
}

bool KnowsGlobalPositions(GtkWidget* widget) {
#ifdef GDK_WINDOWING_WAYLAND
    if (GDK_IS_WAYLAND_DISPLAY(gtk_widget_get_display(widget))) return false;
#endif
    (void)widget;
    return true;
}

} // namespace telvane::ui
