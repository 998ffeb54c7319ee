// The program's own texts in the user's language: gettext through GLib, in the domain
// GETTEXT_PACKAGE (set for the whole build), so that no lookup depends on textdomain().
#pragma once

#include <glib.h>

#include <string>

namespace telvane::ui {

// Takes the locale from the environment and binds the program's message catalogues: the build
// tree's, next to the program, or the installed ones. Call first thing in main, before anything
// is put into words.
void SetUpTextDomain();

// A text with its values put in, by printf's rules. Translations may reorder the values with
// positional arguments (%1$s).
std::string FormatText(const char* format, ...) G_GNUC_PRINTF(1, 2);

} // namespace telvane::ui
