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

// The name with a number ("report (2).pdf", "data (3).tar.gz") for when the name itself is
// taken; within nameMax bytes, the number and the extension kept.
std::string NumberedFileName(std::string_view name, int number, size_t nameMax = kDefaultNameMax);

} // namespace telvane::browser
