// Where the program's website data, cache and settings live, checked before the engine starts.
// The engine's sandbox binds folders below HOME and the XDG folders into the web process and
// ends the program (SIGTRAP) when one of them names a file; the network process keeps cookies
// that a damaged database silently stops keeping. Pure POSIX and SQLite: no toolkit.
#pragma once

#include <ctime>
#include <string>
#include <vector>

namespace telvane::browser {

// One variable that named no usable folder, and what took its place.
struct FolderNote {
    std::string variable; // "HOME", "XDG_DATA_HOME", ...
    std::string value;    // what it named
    int error = 0;        // why that could not be used (an errno value)
    // The folder used in its place; empty for XDG_RUNTIME_DIR left to GLib's own choice; the
    // same folder when it is only full (error ENOSPC), which is kept and read.
    std::string replacement;
    // Nothing there outlives the run: a private folder made for it, removed at the end.
    bool temporary = false;
};

struct EnvironmentCheck {
    std::vector<FolderNote> notes;
    // The private folder made for this run when some folder had no usable replacement; the
    // caller removes it at the end. Empty when none was needed.
    std::string temporaryRoot;
};

// First thing in main, before any thread and before GLib reads the folders (it keeps the first
// answer): HOME, XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME and XDG_RUNTIME_DIR are checked
// in that order. One that names no usable folder is dropped so that GLib's default takes its
// place; where that is unusable too, a private folder of this run's (nothing kept).
EnvironmentCheck CheckEnvironment();

// Whether a folder can hold the program's files: a folder it can create entries in and write a
// byte to, or a path that can be made below the nearest existing folder. Sets *error on failure
// (ENOSPC for a full one).
bool UsableFolder(const std::string& path, int* error);

// Makes root/sub (and whatever is missing above) with mode 0700, and narrows root and root/sub
// to 0700 where they are wider: the engine writes its cache and databases with the umask's
// modes, so only these two folders keep other users out. Does not follow a symbolic link at
// either. False with *error on failure.
bool MakePrivateFolder(const std::string& root, const std::string& sub, std::string* error);

// What the start-up check of a website database found.
struct DatabaseCheck {
    bool damaged = false;
    std::string keptAs; // where the damaged file (or folder) was moved to
    std::string error;  // set when it was damaged and could not be moved aside
};

// Opens the SQLite database at path and runs a quick integrity check. One that cannot be opened
// or read, fails the check, is empty (the engine never leaves its databases empty) or is not a
// regular file is moved aside whole, with its journal, to "<path>.damaged-<date>" (a number
// added if taken): never deleted, so that the engine starts a fresh one. A file the user owns
// that is only read-only gets its write permission back. A missing file is fine.
DatabaseCheck CheckDatabase(const std::string& path, std::time_t now);

// The website databases below an engine data folder the program checks at start: the cookies
// and the engine's local storage files.
std::vector<std::string> WebsiteDatabases(const std::string& dataDir);

// Removes a folder and everything in it, following no symbolic link.
void RemoveTree(const std::string& path);

} // namespace telvane::browser
