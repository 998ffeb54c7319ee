// Test builds only: a way for GUI tests to point the program elsewhere and to read its state.
#pragma once

#include <string>

namespace telvane::testhooks {

// TELVANE_TEST_OVERRIDES: lines "Component.Property = value" (layout syntax, or @file:PATH for a
// binary value) that replace stored values of any layout.
// TELVANE_TEST_WEB_MEMORY_MB: the web processes' memory limit in megabytes, in place of the
// machine's.
// TELVANE_TEST_RETRY_PACE_MS: how many real milliseconds each second of the pauses before a
// stand-in page is tried again lasts (the pages still announce the seconds).
// TELVANE_TEST_PROBE: a file that receives a JSON description of every form on SIGUSR2; before
// that, when the file's name with ".picture" added holds a form's name and a path (one a line),
// a PNG of that form as drawn goes to the path.
// Also: with G_DEBUG=fatal-criticals, one known critical raised inside GTK is logged, not fatal.
void Install();
void Started();
// TELVANE_TEST_APP_ID_SUFFIX: a last element added to the application id, so that the copies of
// tests that share one session bus are not taken for second starts of each other's.
std::string ApplicationId(const char* id);

} // namespace telvane::testhooks
