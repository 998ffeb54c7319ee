#include "Quirks.h"

#include <cstring>

#ifdef GDK_WINDOWING_X11
#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#endif

namespace telvane::quirks {

void PrepareEnvironment() {
    // The engine (WebKitGTK 2.50 on Debian 12) sets up EGL and GL in this process as the web
    // context is made, only to probe the GPU-buffer path, some 60 ms of the start-up; the views
    // paint on the processor into shared memory and never use it. Can go if the engine gets a
    // setting per context for it, or probes only when a view asks for acceleration.
    g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", FALSE);
    // GTK 3 loads the GL driver as it opens the display, only to pick a visual for GL that this
    // process never draws with (some 30 ms and the driver's memory). WebGL is the web process's
    // and does not go through GDK. Can go if GDK picks that visual only on the first GL area.
    g_setenv("GDK_GL", "disable", FALSE);
}

namespace {

// Whether XMODIFIERS names an input method server for the X input method to talk to.
bool XimServerNamed() {
    const char* modifiers = g_getenv("XMODIFIERS");
    const char* im = modifiers ? strstr(modifiers, "@im=") : nullptr;
    if (!im) return false;
    std::string name(im + 4, strcspn(im + 4, "@"));
    return !name.empty() && name != "none";
}

} // namespace

void AvoidServerlessXim() {
    // GTK 3 picks the X input method by itself under the Chinese, Japanese, Korean and Thai
    // locales; with no server to talk to it does no more than GTK's own simple method (compose
    // keys), only with an X round trip per key, so the simple one it is. (It also made the view's
    // window native, where a page painted on the processor stays blank; the view's own input
    // method context, ViewImContext.cpp, now keeps it from that.) A method the user chose
    // (GTK_IM_MODULE, the desktop's setting) stays. Can go on GTK 4.
    GtkSettings* settings = gtk_settings_get_default();
    if (!settings || g_getenv("GTK_IM_MODULE") || XimServerNamed()) return;
    char* chosen = nullptr;
    g_object_get(settings, "gtk-im-module", &chosen, nullptr);
    bool desktops = chosen && *chosen;
    g_free(chosen);
    if (desktops) return;
    GtkIMContext* probe = gtk_im_multicontext_new();
    gtk_im_context_reset(probe); // which picks the method
    const char* id = gtk_im_multicontext_get_context_id(GTK_IM_MULTICONTEXT(probe));
    if (g_strcmp0(id, "xim") == 0)
        g_object_set(settings, "gtk-im-module", "gtk-im-context-simple", nullptr);
    g_object_unref(probe);
}

#ifdef GDK_WINDOWING_X11
namespace {

// Whether the X input focus now lies in one of this program's windows.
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

} // namespace
#endif

FocusWent WhereFocusWent(GtkWidget* window) {
    // GTK 3's focus-out event does not name the window that took the focus. On X11 the server
    // knows it and is asked; Wayland tells a client nothing of other clients' windows, so the
    // caller waits kFocusTakenAtOnceUs for one of the program's own to take it (the compositor
    // says both together). Stays while the toolkit's event carries no such window.
#ifdef GDK_WINDOWING_X11
    GdkDisplay* display = gtk_widget_get_display(window);
    if (GDK_IS_X11_DISPLAY(display))
        return FocusStaysInProgram(display) ? FocusWent::ToProgram : FocusWent::Elsewhere;
#else
    (void)window;
#endif
    return FocusWent::Unknown;
}

browser::ProfileSlot ClaimWebDataSlot(const std::string& root) {
    // The engine's network process (WebKitGTK 2.50) keeps cookies in SQLite without locking them
    // against another copy's network process: two copies on one database lost writes to "database
    // is locked". So each running copy claims a folder of its own. Can go once the engine shares
    // its website data between processes safely (nothing here is lost meanwhile: a second copy
    // running at the same time only does not see the first one's login).
    return browser::ProfileSlot::Claim(root);
}

} // namespace telvane::quirks
