// What differs between the window systems GTK runs on, for the few places that must know.
#pragma once

#include "GObjectPtr.h"

#include <gtk/gtk.h>

#include <functional>

namespace telvane::ui {

// Tells the compositor whether the window draws its own frame, so that it adds none of its
// own (Wayland compositors that decorate on the server's side, as X11 window managers do from
// the window's decorated hint). Said again whenever the window is realized, as GTK then says
// its own.
void SetDrawsOwnFrame(GtkWindow* window, bool own);

// Whether the window system tells where windows are on the screen (X11) or keeps it to itself
// (Wayland).
bool KnowsGlobalPositions(GtkWidget* widget);

// The part of the monitor showing the window that windows may cover (without the desktop's
// panels and bars), in the window's logical pixels; before the window is on a monitor, the
// primary monitor's (else the first). False when the display has no monitor.
bool WorkAreaOf(GtkWidget* window, GdkRectangle& area);
// What the window manager's frame adds to the window's width and height (0 where the program
// draws its own frame, or before the window is on the screen).
void FrameAddsTo(GtkWidget* window, int& width, int& height);

// Windows that another X client destroys (xdotool windowclose): until GDK has heard of it, it may
// still send requests for them, and the server's "BadWindow" answers would end the program (GDK's
// default for an X error). From this call on, such answers about the program's own windows pass.
// Does nothing on other window systems.
void ForgiveWindowsDestroyedOutside();

// Says when the work area a window lives in may have changed: the window went to another
// monitor, that monitor changed its size or scale, monitors came or went, a panel was put up or
// taken down (on X11, the root window's _NET_WORKAREA).
class WorkAreaWatch {
public:
    WorkAreaWatch(GtkWidget* window, std::function<void()> changed);
    ~WorkAreaWatch();
    WorkAreaWatch(const WorkAreaWatch&) = delete;
    WorkAreaWatch& operator=(const WorkAreaWatch&) = delete;

private:
    void Changed();
    void FollowMonitor();
    gboolean OnConfigure(GtkWidget*, GdkEvent*);
    gboolean OnMapped(GtkWidget*, GdkEvent*);
    void OnScale(GObject*, GParamSpec*);
    void OnMonitorProperty(GObject*, GParamSpec*);
    void OnMonitorsChanged(GdkScreen*);
    void OnMonitorAdded(GdkDisplay*, GdkMonitor*);
    static GdkFilterReturn RootFilter(GdkXEvent* xevent, GdkEvent*, gpointer self);

    WeakPtr<GtkWidget> window_;
    std::function<void()> changed_;
    WeakPtr<GdkMonitor> monitor_;
    WeakPtr<GdkWindow> root_; // X11: the root window whose properties are watched
    SignalConnections signals_;
    SignalConnections monitorSignals_;
};

} // namespace telvane::ui
