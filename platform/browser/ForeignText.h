// Text that a page or a server wrote, shown by the program: inside the program's own sentence it
// must not turn the sentence's words around (a right-to-left override), and what cannot be seen
// (control characters, direction marks) must not pass unseen.
#pragma once

#include <string>
#include <string_view>

namespace telvane::browser {

// The text with every control character and direction formatting character written as
// "<U+202E>", invalid UTF-8 as U+FFFD; multiline keeps line feeds and tabs (a page's message).
std::string Visible(std::string_view text, bool multiline = false);
// Visible(text) between FIRST STRONG ISOLATE and POP DIRECTIONAL ISOLATE: it takes the direction
// of its own first letter, and the sentence around it keeps its own.
std::string Isolated(std::string_view text);

} // namespace telvane::browser
