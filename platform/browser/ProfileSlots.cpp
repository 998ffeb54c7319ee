/*
 * Gives one running copy exclusive use of a data folder by holding an flock on a file inside it.
 * Claim walks the numbered folders until a lock is granted and returns the slot that owns the
 * descriptor. Moving a slot hands that descriptor on, and destroying it frees the folder; the lock
 * file stays behind, so its existence alone doesn't mean the folder is taken.
 */
#include "ProfileSlots.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace telvane::browser {

namespace {

// Creates each prefix in turn: "/a/b" makes "/a", then "/a/b". On failure errno is left for the
// caller's message.
bool MakeDirectories(const std::string& path) {
    std::string partial;
    size_t pos = 0;
    while (pos != std::string::npos) {
        pos = path.find('/', pos + 1);
        partial = path.substr(0, pos);
        if (partial.empty()) continue;
        if (mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    return true;
}

} // namespace

ProfileSlot::ProfileSlot(ProfileSlot&& o) noexcept
    : fd_(o.fd_), number_(o.number_), name_(std::move(o.name_)), error_(std::move(o.error_)) {
    // Otherwise both objects would close the same descriptor.
    o.fd_ = -1;
}

ProfileSlot& ProfileSlot::operator=(ProfileSlot&& o) noexcept {
    if (this != &o) {
        if (fd_ >= 0) close(fd_);
        fd_ = o.fd_;
        number_ = o.number_;
        name_ = std::move(o.name_);
        error_ = std::move(o.error_);
        o.fd_ = -1;
    }
    return *this;
}

ProfileSlot::~ProfileSlot() {
    if (fd_ >= 0) close(fd_); // the lock goes with the descriptor
}

// Anything below 2 gives "web"; 2 gives "web-2".
std::string ProfileSlot::SlotName(int number) {
    return number <= 1 ? "web" : "web-" + std::to_string(number);
}

ProfileSlot ProfileSlot::Claim(const std::string& root, int maxSlots) {
    ProfileSlot slot;
    for (int n = 1; n <= maxSlots; ++n) {
        std::string dir = root + "/" + SlotName(n);
        if (!MakeDirectories(dir)) {
            slot.error_ = "cannot create " + dir + ": " + std::strerror(errno);
            return slot;
        }
        // Close-on-exec: the engine's helper processes must not inherit the lock and keep it
        // after this process has gone.
        std::string lockPath = dir + "/lock";
        int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) {
            slot.error_ = "cannot open " + lockPath + ": " + std::strerror(errno);
            return slot;
        }
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
            slot.fd_ = fd;
            slot.number_ = n;
            slot.name_ = SlotName(n);
            slot.error_.clear();
            return slot;
        }
        // Saved first, as close may overwrite errno.
        int err = errno;
        close(fd);
        // EWOULDBLOCK means another holder, so the next number is tried; other errors end the
        // search.
        if (err != EWOULDBLOCK) {
            slot.error_ = "cannot lock " + lockPath + ": " + std::strerror(err);
            return slot;
        }
    }
    slot.error_ = "every web data folder below " + root + " is in use";
    return slot;
}

} // namespace telvane::browser
