// What differs between the window systems GTK runs on, for the few places that must know.
#pragma once

#include <gtk/gtk.h>

namespace telvane::ui {

// Tells the compositor whether the window draws its own frame, so that it adds none of its
// own (Wayland compositors that decorate on the server's side, as X11 window managers do from
// the window's decorated hint). Said again whenever the window is realized, as GTK then says
// its own.
void SetDrawsOwnFrame(GtkWindow* window, bool own);

// Whether the window system tells where windows are on the screen (X11) or keeps it to itself
// (Wayland).
bool KnowsGlobalPositions(GtkWidget* widget);

} // namespace telvane::ui
