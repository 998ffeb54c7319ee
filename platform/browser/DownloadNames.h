// File names for downloads. Pure.
#pragma once

#include <string>
#include <string_view>

namespace telvane::browser {

// The name to propose in the save dialog for the name the server suggested: its last path
// component, without control characters or leading dots and blanks; "download" when nothing
// usable is left.
std::string ProposedFileName(std::string_view suggested);

// A template (for mkstemp) of the file that receives the data until it is complete, beside the
// chosen file: "<chosen>.XXXXXX.part".
std::string PartialFileTemplate(std::string_view chosenPath);

} // namespace telvane::browser
