// File names for downloads. Pure.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace telvane::browser {

// The longest file name (bytes) of most Linux file systems; a folder's own limit is pathconf's
// _PC_NAME_MAX.
constexpr size_t kDefaultNameMax = 255;

// The name to propose in the save dialog for the name the server suggested: its last path
// component, without control characters or leading dots and blanks; "download" when nothing
// usable is left; shortened to nameMax bytes.
std::string ProposedFileName(std::string_view suggested, size_t nameMax = kDefaultNameMax);

// The name cut to at most maxBytes bytes: its extension kept (".pdf", ".tar.gz"), the part
// before it cut between whole UTF-8 characters. A name that fits is returned as it is.
std::string ShortenedFileName(std::string_view name, size_t maxBytes);

// A template (for mkstemp) of the file that receives the data until it is complete, beside the
// chosen file: "<chosen>.XXXXXX.part", its name shortened where the whole, or the engine's own
// name for it while it writes (".wkdownload" added), would not fit in nameMax bytes.
std::string PartialFileTemplate(std::string_view chosenPath, size_t nameMax = kDefaultNameMax);

} // namespace telvane::browser
