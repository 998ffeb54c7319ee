/*
 * Renames the file within a file system, and hands the move to GIO, which copies and then deletes,
 * when the two paths lie on different ones.
 */
#include "FileMoves.h"

#include <gio/gio.h>
#include <glib/gstdio.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace telvane::browser {

bool MoveIntoPlace(const std::string& from, const std::string& to, bool mayReplace,
                   std::string& error) {
    if (mayReplace) {
        if (g_rename(from.c_str(), to.c_str()) == 0) return true;
    } else {
        if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
            return true;
        if (errno == EINVAL || errno == ENOSYS) {
            // File systems without the exclusive rename: a hard link fails on an existing name
            // too.
            if (link(from.c_str(), to.c_str()) == 0) {
                // The file has both names at this point; removing the old one completes the move.
                g_unlink(from.c_str());
                return true;
            }
        }
    }
    // errno comes from the last call tried. An existing target that may not be replaced gives
    // EEXIST and ends here; EXDEV, from a different file system, goes on to the copy.
    if (errno != EXDEV) {
        error = std::strerror(errno);
        return false;
    }
    GFile* source = g_file_new_for_path(from.c_str());
    GFile* target = g_file_new_for_path(to.c_str());
    GError* e = nullptr;
    bool moved = g_file_move(source, target, mayReplace ? G_FILE_COPY_OVERWRITE : G_FILE_COPY_NONE,
                             nullptr, nullptr, nullptr, &e);
    if (!moved) {
        error = e ? e->message : std::strerror(EXDEV);
        g_clear_error(&e);
    }
    g_object_unref(target);
    g_object_unref(source);
    return moved;
}

} // namespace telvane::browser
