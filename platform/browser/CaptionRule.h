// The caption that a standard dialog gets when it takes the activation from the main window.
#pragma once

#include <string>
#include <string_view>

namespace telvane::browser {

// Deletes the first "Microsoft " and then replaces the first "Internet Explorer" by title; both
// searches are case-sensitive.
std::string RetitledCaption(std::string caption, std::string_view title);

} // namespace telvane::browser
