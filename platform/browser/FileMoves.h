// Putting a finished download in its place. No toolkit.
#pragma once

#include <string>

namespace telvane::browser {

// Moves the file at from to to, onto another file system too. Without mayReplace an existing
// file at to is never touched (the move fails). On failure from stays where it was and error
// says why.
bool MoveIntoPlace(const std::string& from, const std::string& to, bool mayReplace,
                   std::string& error);

} // namespace telvane::browser
