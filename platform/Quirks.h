// The program's workarounds for the web engine, GTK, X11 and its input method, Wayland and the
// libraries of Debian 12, in one place: each says why, and when it can go. The build's own (link
// flags) are in cmake/Quirks.cmake.
#pragma once

#include "platform/browser/ProfileSlots.h"

#include <gtk/gtk.h>

#include <string>

namespace telvane::quirks {

// Sets what the engine and GDK read from the environment as they start: first thing in main,
// before the toolkit starts and before any other thread. A value of the user's own is kept.
void PrepareEnvironment();

// Under a CJK or Thai locale, with no input method server named, makes GTK use its simple
// input method in place of the X input method (a page painted on the processor goes blank in
// a view that XIM has made native). Once per application, before the first view is shown.
void AvoidServerlessXim();

// Where the focus went as a window of the program lost it.
enum class FocusWent { ToProgram, Elsewhere, Unknown };
FocusWent WhereFocusWent(GtkWidget* window);
// When WhereFocusWent cannot say (Wayland): the focus went to one of the program's own windows
// only if one of them takes it within this (microseconds).
constexpr gint64 kFocusTakenAtOnceUs = 300 * 1000;

// The web data folder of this running copy, below root: one of its own for each copy.
browser::ProfileSlot ClaimWebDataSlot(const std::string& root);

} // namespace telvane::quirks
