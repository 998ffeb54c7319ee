#include "FileMoves.h"

#include "DownloadNames.h"

#include <glib.h>
#include <glib/gstdio.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace telvane::browser {

namespace {

// Enough tries for a folder full of "report (n)"; past that something is wrong there.
constexpr int kMostNumbers = 1000;

FileIdentity IdentityOf(const struct stat& st) {
    if (!S_ISREG(st.st_mode)) return {};
    return {st.st_dev, st.st_ino};
}

FileIdentity IdentityAt(int dir, const std::string& name) {
    struct stat st {};
    if (fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return {};
    return IdentityOf(st);
}

// Closes a descriptor when it goes.
struct Fd {
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    ~Fd() {
        if (fd >= 0) close(fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
};

// Empties and removes a private folder (only files are ever made in it); none of its entries is
// followed.
void RemoveTree(int parent, const char* name) {
    int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        unlinkat(parent, name, 0); // a stray file or link: the link itself goes
        return;
    }
    if (DIR* d = fdopendir(fd)) {
        std::vector<std::string> names;
        while (dirent* e = readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                names.emplace_back(e->d_name);
        for (const std::string& n : names)
            if (unlinkat(dirfd(d), n.c_str(), 0) != 0 && errno == EISDIR)
                RemoveTree(dirfd(d), n.c_str());
        closedir(d);
    } else {
        close(fd);
    }
    unlinkat(parent, name, AT_REMOVEDIR);
}

// Makes the folder (0700) where missing; one that is there must be a folder of this user's,
// not a link, and is made private if it was not.
bool EnsurePrivateDir(const std::string& path, std::string& error) {
    if (g_mkdir_with_parents(path.c_str(), 0700) != 0) {
        error = std::strerror(errno);
        return false;
    }
    int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    Fd dir(fd);
    struct stat st {};
    if (fstat(dir.fd, &st) != 0 || st.st_uid != geteuid()) {
        error = std::strerror(EPERM);
        return false;
    }
    if ((st.st_mode & 077) != 0 && fchmod(dir.fd, 0700) != 0) {
        error = std::strerror(errno);
        return false;
    }
    return true;
}

bool CopyData(int from, int to) {
    if (lseek(from, 0, SEEK_SET) != 0) return false;
    std::vector<char> buf(1 << 16);
    for (;;) {
        ssize_t n = read(from, buf.data(), buf.size());
        if (n == 0) return true;
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        for (ssize_t done = 0; done < n;) {
            ssize_t w = write(to, buf.data() + done, size_t(n - done));
            if (w < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            done += w;
        }
    }
}

enum class Step { Placed, Taken, Failed };

// Puts the data under the one name: a rename or a link where the folder is on the same file
// system, else a copy into a file made there for it. Taken when anything is at the name.
Step PlaceAs(const std::string& from, int source, int dir, const std::string& name, bool replace,
             FileIdentity& written, int& err) {
    struct stat st {};
    fstat(source, &st);
    written = IdentityOf(st);
    if (replace) {
        if (renameat(AT_FDCWD, from.c_str(), dir, name.c_str()) == 0) return Step::Placed;
    } else {
        if (renameat2(AT_FDCWD, from.c_str(), dir, name.c_str(), RENAME_NOREPLACE) == 0)
            return Step::Placed;
        if (errno == EEXIST) return Step::Taken;
        if (errno == EINVAL || errno == ENOSYS) {
            // A file system without the exclusive rename: a new link fails on a taken name too.
            if (linkat(AT_FDCWD, from.c_str(), dir, name.c_str(), 0) == 0) {
                g_unlink(from.c_str());
                return Step::Placed;
            }
            if (errno == EEXIST) return Step::Taken;
        }
    }
    if (errno != EXDEV && errno != EPERM && errno != EINVAL && errno != ENOSYS) {
        err = errno;
        return Step::Failed;
    }
    // Another file system (or one without links): a copy, into a file made here and now.
    int made =
        openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (made < 0 && errno == EEXIST && replace) {
        // The user agreed to replace that file: its name goes, not what it holds.
        if (IdentityAt(dir, name).Known() && unlinkat(dir, name.c_str(), 0) == 0)
            made = openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          0666);
    }
    if (made < 0) {
        err = errno;
        return errno == EEXIST ? Step::Taken : Step::Failed;
    }
    Fd out(made);
    fstat(out.fd, &st);
    written = IdentityOf(st);
    if (!CopyData(source, out.fd) || fsync(out.fd) != 0) {
        err = errno ? errno : EIO;
        // Only the file made here goes, should someone have put another at its name meanwhile.
        if (IdentityAt(dir, name) == written) unlinkat(dir, name.c_str(), 0);
        return Step::Failed;
    }
    g_unlink(from.c_str());
    return Step::Placed;
}

} // namespace

FileIdentity RegularFileAt(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return {};
    return IdentityOf(st);
}

std::string PrivateDownloadRoot() {
    return std::string(g_get_user_cache_dir()) + "/telvane/downloads";
}

std::unique_ptr<PrivateFolder> PrivateFolder::Make(const std::string& root, std::string& error) {
    if (!EnsurePrivateDir(root, error)) return nullptr;
    std::string tmpl = root + "/XXXXXX";
    if (!g_mkdtemp_full(tmpl.data(), 0700)) {
        error = std::strerror(errno);
        return nullptr;
    }
    int lock = open(tmpl.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (lock < 0 || flock(lock, LOCK_EX | LOCK_NB) != 0) {
        error = std::strerror(errno);
        if (lock >= 0) close(lock);
        g_rmdir(tmpl.c_str());
        return nullptr;
    }
    return std::unique_ptr<PrivateFolder>(new PrivateFolder(tmpl, lock));
}

PrivateFolder::~PrivateFolder() {
    std::string parent = path_.substr(0, path_.rfind('/'));
    std::string name = path_.substr(path_.rfind('/') + 1);
    int dir = open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        RemoveTree(dir, name.c_str());
        close(dir);
    }
    close(lock_);
}

void PrivateFolder::Sweep(const std::string& root) {
    int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    DIR* d = fdopendir(fd);
    if (!d) {
        close(fd);
        return;
    }
    std::vector<std::string> names;
    while (dirent* e = readdir(d))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            names.emplace_back(e->d_name);
    for (const std::string& n : names) {
        int sub = openat(dirfd(d), n.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sub < 0) continue;
        // Held by a download of a program still running: left to it.
        bool free = flock(sub, LOCK_EX | LOCK_NB) == 0;
        if (free) RemoveTree(dirfd(d), n.c_str());
        close(sub);
    }
    closedir(d);
}

bool MoveIntoPlace(const std::string& from, const std::string& folder, const std::string& name,
                   FileIdentity replaceable, size_t nameMax, std::string& placed,
                   std::string& error) {
    int src = open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (src < 0) {
        error = std::strerror(errno);
        return false;
    }
    Fd source(src);
    int d = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (d < 0) {
        error = std::strerror(errno);
        return false;
    }
    Fd dir(d);
    for (int n = 1; n <= kMostNumbers; ++n) {
        std::string candidate = n == 1 ? name : NumberedFileName(name, n, nameMax);
        bool replace =
            n == 1 && replaceable.Known() && IdentityAt(dir.fd, candidate) == replaceable;
        FileIdentity written;
        int err = 0;
        switch (PlaceAs(from, source.fd, dir.fd, candidate, replace, written, err)) {
        case Step::Taken:
            continue;
        case Step::Failed:
            error = std::strerror(err);
            return false;
        case Step::Placed:
            placed = folder;
            placed += "/";
            placed += candidate;
            if (!written.Known() || IdentityAt(dir.fd, candidate) != written) {
                // Someone swapped the name between the move and this look: what is there now
                // is not ours to call the download.
                error = std::strerror(EEXIST);
                return false;
            }
            return true;
        }
    }
    error = std::strerror(EEXIST);
    return false;
}

} // namespace telvane::browser
