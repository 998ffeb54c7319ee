// Where a download's data is written, and how a finished one gets its place. No toolkit.
//
// The chosen folder may be one that others can write (a group's shared folder): anything there
// under a name someone could guess may be a link planted by them. So the engine writes into a
// folder of the program's own in the user's cache, and the finished file is moved into the
// chosen folder by a rename that neither follows nor replaces what it finds.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <string>

namespace telvane::browser {

// A file by its inode, to tell later whether a name still holds the same file.
struct FileIdentity {
    dev_t dev = 0;
    ino_t ino = 0;
    bool Known() const { return ino != 0; }
    bool operator==(const FileIdentity&) const = default;
};

// The regular file at path, not following a link there; unknown for anything else.
FileIdentity RegularFileAt(const std::string& path);

// A folder of this program's own (0700, in root, made when missing) for one download's data;
// locked while it lives, removed with what is in it when it goes. On failure error says why.
class PrivateFolder {
public:
    static std::unique_ptr<PrivateFolder> Make(const std::string& root, std::string& error);
    ~PrivateFolder();
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;
    const std::string& Path() const { return path_; }

    // Removes the folders under root that no running program holds (left by one that ended
    // abruptly).
    static void Sweep(const std::string& root);

private:
    PrivateFolder(std::string path, int lock) : path_(std::move(path)), lock_(lock) {}
    std::string path_;
    int lock_;
};

// The root of the private folders: "downloads" in the program's cache folder.
std::string PrivateDownloadRoot();

// Moves the file at from into folder as name. Nothing found there is followed or replaced, but
// for the regular file `replaceable` when it is still there (the one the user agreed to
// replace). A name that is taken gives the first free one of "name (2).ext", "name (3).ext"
// ... within nameMax bytes; another file system gets a copy in a file made for it. At the end
// the name holds the regular file written. On success placed is its path; on failure from
// stays as it was and error says why.
bool MoveIntoPlace(const std::string& from, const std::string& folder, const std::string& name,
                   FileIdentity replaceable, size_t nameMax, std::string& placed,
                   std::string& error);

} // namespace telvane::browser
