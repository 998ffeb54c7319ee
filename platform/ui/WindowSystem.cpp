#include "WindowSystem.h"

#include "Application.h"

#include <algorithm>
#include <vector>

#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif
#ifdef GDK_WINDOWING_X11
#include <X11/Xlib.h>
#include <gdk/gdkx.h>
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

namespace {

GdkMonitor* MonitorOf(GtkWidget* window) {
    GdkDisplay* display = gtk_widget_get_display(window);
    GdkWindow* gw = gtk_widget_get_window(window);
    GdkMonitor* m = gw ? gdk_display_get_monitor_at_window(display, gw) : nullptr;
    if (!m) m = gdk_display_get_primary_monitor(display);
    if (!m && gdk_display_get_n_monitors(display) > 0) m = gdk_display_get_monitor(display, 0);
    return m;
}

} // namespace

bool WorkAreaOf(GtkWidget* window, GdkRectangle& area) {
    GdkMonitor* m = MonitorOf(window);
    if (!m) return false;
    gdk_monitor_get_workarea(m, &area);
    return area.width > 0 && area.height > 0;
}

void FrameAddsTo(GtkWidget* window, int& width, int& height) {
    width = height = 0;
    GdkWindow* gw = gtk_widget_get_window(window);
    if (!gw || !gtk_widget_get_mapped(window)) return;
    GdkRectangle frame;
    gdk_window_get_frame_extents(gw, &frame);
    // The window's size as the window system has it now (the one GDK keeps lags behind a
    // change the window manager is making).
    int w = 0, h = 0;
    gdk_window_get_geometry(gw, nullptr, nullptr, &w, &h);
    width = std::max(0, frame.width - w);
    height = std::max(0, frame.height - h);
}

#ifdef GDK_WINDOWING_X11
namespace {

// The error handler that was there before (GDK's, which its error traps rely on). The
// application owns it: an X error handler gets no user data.
struct PreviousXErrorHandler {
    XErrorHandler handler = nullptr;
};

// A "BadWindow" about one of the program's own windows means that another client destroyed it:
// GDK learns so from the server's DestroyNotify a moment later, and meanwhile may still ask
// about the window (where it is, what is under it). Those answers pass; every other error goes
// on to GDK's handler.
int ForgivingErrorHandler(Display* display, XErrorEvent* e) {
    if (e->error_code == BadWindow || e->error_code == BadDrawable)
        if (GdkDisplay* gdk = gdk_x11_lookup_xdisplay(display))
            if (gdk_x11_window_lookup_for_display(gdk, e->resourceid)) return 0;
    const PreviousXErrorHandler* previous =
        Application ? Application->FindState<PreviousXErrorHandler>() : nullptr;
    return previous && previous->handler ? previous->handler(display, e) : 0;
}

} // namespace
#endif

void ForgiveWindowsDestroyedOutside() {
#ifdef GDK_WINDOWING_X11
    if (!Application || !GDK_IS_X11_DISPLAY(gdk_display_get_default())) return;
    PreviousXErrorHandler& previous = Application->State<PreviousXErrorHandler>();
    if (!previous.handler) previous.handler = XSetErrorHandler(&ForgivingErrorHandler);
#endif
}

WorkAreaWatch::WorkAreaWatch(GtkWidget* window, std::function<void()> changed)
    : window_(window), changed_(std::move(changed)) {
    GdkDisplay* display = gtk_widget_get_display(window);
    signals_.Connect<&WorkAreaWatch::OnConfigure>(window, "configure-event", this);
    // Once on the screen, the window manager's frame is known.
    signals_.Connect<&WorkAreaWatch::OnMapped>(window, "map-event", this, true);
    signals_.Connect<&WorkAreaWatch::OnScale>(window, "notify::scale-factor", this);
    signals_.Connect<&WorkAreaWatch::OnMonitorAdded>(display, "monitor-added", this);
    signals_.Connect<&WorkAreaWatch::OnMonitorAdded>(display, "monitor-removed", this);
    signals_.Connect<&WorkAreaWatch::OnMonitorsChanged>(gdk_display_get_default_screen(display),
                                                        "monitors-changed", this);
#ifdef GDK_WINDOWING_X11
    // GDK 3 reads _NET_WORKAREA when asked but says nothing when it changes.
    if (GDK_IS_X11_DISPLAY(display)) {
        GdkWindow* root = gdk_screen_get_root_window(gdk_display_get_default_screen(display));
        gdk_window_set_events(root,
                              GdkEventMask(gdk_window_get_events(root) | GDK_PROPERTY_CHANGE_MASK));
        gdk_window_add_filter(root, &WorkAreaWatch::RootFilter, this);
        root_ = root;
    }
#endif
    FollowMonitor();
}

WorkAreaWatch::~WorkAreaWatch() {
    if (root_) gdk_window_remove_filter(root_.get(), &WorkAreaWatch::RootFilter, this);
}

void WorkAreaWatch::Changed() {
    FollowMonitor();
    if (window_ && changed_) changed_();
}

void WorkAreaWatch::FollowMonitor() {
    GdkMonitor* m = window_ ? MonitorOf(window_.get()) : nullptr;
    if (m == monitor_.get()) return;
    monitorSignals_.DisconnectAll();
    monitor_ = m;
    if (!m) return;
    for (const char* property : {"notify::workarea", "notify::geometry", "notify::scale-factor"})
        monitorSignals_.Connect<&WorkAreaWatch::OnMonitorProperty>(m, property, this);
}

gboolean WorkAreaWatch::OnConfigure(GtkWidget*, GdkEvent*) {
    // Only a move to another monitor changes the area.
    if (window_ && MonitorOf(window_.get()) != monitor_.get()) Changed();
    return FALSE;
}

gboolean WorkAreaWatch::OnMapped(GtkWidget*, GdkEvent*) {
    Changed();
    return FALSE;
}

void WorkAreaWatch::OnScale(GObject*, GParamSpec*) {
    Changed();
}

void WorkAreaWatch::OnMonitorProperty(GObject*, GParamSpec*) {
    Changed();
}

void WorkAreaWatch::OnMonitorsChanged(GdkScreen*) {
    Changed();
}

void WorkAreaWatch::OnMonitorAdded(GdkDisplay*, GdkMonitor*) {
    Changed();
}

GdkFilterReturn WorkAreaWatch::RootFilter(GdkXEvent* xevent, GdkEvent*, gpointer self) {
#ifdef GDK_WINDOWING_X11
    auto* w = static_cast<WorkAreaWatch*>(self);
    auto* e = static_cast<XEvent*>(xevent);
    if (e->type == PropertyNotify && w->root_ &&
        e->xproperty.atom == gdk_x11_get_xatom_by_name_for_display(
                                 gdk_window_get_display(w->root_.get()), "_NET_WORKAREA"))
        Guarded([w] { w->Changed(); });
#else
    (void)xevent;
    (void)self;
#endif
    return GDK_FILTER_CONTINUE;
}

} // namespace telvane::ui
