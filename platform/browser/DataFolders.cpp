#include "DataFolders.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace telvane::browser {

namespace {

std::string Parent(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos || slash == 0) return "/";
    return path.substr(0, slash);
}

// The nearest folder at or above path that exists; error set when something on the way is no
// folder.
std::string NearestExisting(const std::string& path, int* error) {
    std::string p = path;
    while (true) {
        struct stat st;
        if (stat(p.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode)) {
                *error = ENOTDIR;
                return {};
            }
            return p;
        }
        if (errno != ENOENT) {
            *error = errno;
            return {};
        }
        if (p == "/") return p;
        p = Parent(p);
    }
}

std::string PasswdHome() {
    struct passwd* pw = getpwuid(getuid());
    return pw && pw->pw_dir ? pw->pw_dir : "";
}

std::string Getenv(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// A private folder of this run's, made on first need.
std::string TemporaryRoot(EnvironmentCheck& check) {
    if (!check.temporaryRoot.empty()) return check.temporaryRoot;
    std::string tmp = Getenv("TMPDIR");
    int error = 0;
    if (tmp.empty() || tmp[0] != '/' || !UsableFolder(tmp, &error)) tmp = "/tmp";
    std::string pattern = tmp + "/telvane-unkept-XXXXXX";
    if (mkdtemp(pattern.data())) check.temporaryRoot = pattern;
    return check.temporaryRoot;
}

// HOME: only a name that is no folder harms (the sandbox binds files below it); a read-only or
// missing home is left as it is, the XDG folders below it are checked on their own.
void CheckHome(EnvironmentCheck& check) {
    std::string home = Getenv("HOME");
    if (home.empty()) return;
    int error = 0;
    struct stat st;
    if (home[0] != '/')
        error = EINVAL;
    else
        NearestExisting(home, &error); // a file, or a file on the way
    if (error == 0) return;
    FolderNote note{"HOME", home, error, {}, false};
    std::string fallback = PasswdHome();
    if (!fallback.empty() && fallback != home && stat(fallback.c_str(), &st) == 0 &&
        S_ISDIR(st.st_mode)) {
        // GLib's own choice without HOME.
        unsetenv("HOME");
        note.replacement = fallback;
    } else if (std::string tmp = TemporaryRoot(check); !tmp.empty()) {
        std::string dir = tmp + "/home";
        mkdir(dir.c_str(), 0700);
        setenv("HOME", dir.c_str(), 1);
        note.replacement = dir;
        note.temporary = true;
    } else {
        unsetenv("HOME");
    }
    check.notes.push_back(note);
}

std::string HomeNow() {
    std::string home = Getenv("HOME");
    return home.empty() ? PasswdHome() : home;
}

void CheckUserFolder(EnvironmentCheck& check, const char* variable, const char* below,
                     const char* temporaryName) {
    std::string value = Getenv(variable);
    std::string fallback = HomeNow() + "/" + below;
    int error = 0;
    if (value.empty()) {
        // GLib's default is in use: checked as well, since the sandbox binds below it too.
        if (UsableFolder(fallback, &error)) return;
        value = fallback;
        if (error == ENOSPC || error == EDQUOT) {
            check.notes.push_back({variable, value, error, value, false});
            return;
        }
    } else if (value[0] != '/') {
        error = EINVAL; // GLib ignores a relative one
    } else if (UsableFolder(value, &error)) {
        return;
    }
    if (error == ENOSPC || error == EDQUOT) {
        // Full: what is kept there still reads (the saved login), and is written again once
        // there is room. The folder stays; the user is told.
        check.notes.push_back({variable, value, error, value, false});
        return;
    }
    FolderNote note{variable, value, error, {}, false};
    int fallbackError = 0;
    if (value != fallback && UsableFolder(fallback, &fallbackError)) {
        unsetenv(variable);
        note.replacement = fallback;
    } else if (std::string tmp = TemporaryRoot(check); !tmp.empty()) {
        std::string dir = tmp + "/" + temporaryName;
        mkdir(dir.c_str(), 0700);
        setenv(variable, dir.c_str(), 1);
        note.replacement = dir;
        note.temporary = true;
    } else {
        unsetenv(variable);
    }
    check.notes.push_back(note);
}

// The runtime folder must be the user's own folder; GLib uses the cache folder without one.
void CheckRuntime(EnvironmentCheck& check) {
    std::string value = Getenv("XDG_RUNTIME_DIR");
    if (value.empty()) return;
    struct stat st;
    int error = 0;
    if (value[0] != '/')
        error = EINVAL;
    else if (stat(value.c_str(), &st) != 0)
        error = errno;
    else if (!S_ISDIR(st.st_mode))
        error = ENOTDIR;
    else if (st.st_uid != getuid())
        error = EPERM;
    else
        UsableFolder(value, &error);
    if (error == 0) return;
    unsetenv("XDG_RUNTIME_DIR");
    check.notes.push_back({"XDG_RUNTIME_DIR", value, error, {}, false});
}

// Opens dir (not following a link at it) and narrows it to 0700.
bool NarrowFolder(const std::string& dir, std::string* error) {
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        *error = "cannot open " + dir + ": " + std::strerror(errno);
        return false;
    }
    struct stat st;
    bool ok = fstat(fd, &st) == 0;
    if (ok && (st.st_mode & 077) && fchmod(fd, 0700) != 0) ok = false;
    if (!ok) *error = "cannot make " + dir + " private: " + std::strerror(errno);
    close(fd);
    return ok;
}

std::string DateStamp(std::time_t now) {
    struct tm t;
    localtime_r(&now, &t);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d-%H%M%S", &t);
    return buf;
}

bool Exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// Whether SQLite reads a sound database at path (a regular file).
bool SoundDatabase(const std::string& path) {
    sqlite3* db = nullptr;
    bool sound = false;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOFOLLOW, nullptr) ==
        SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &st, nullptr) == SQLITE_OK) {
            // A sound database answers one row, "ok".
            if (sqlite3_step(st) == SQLITE_ROW) {
                const unsigned char* text = sqlite3_column_text(st, 0);
                sound = text && std::strcmp(reinterpret_cast<const char*>(text), "ok") == 0;
            }
            if (sound && sqlite3_step(st) != SQLITE_DONE) sound = false;
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return sound;
}

// The SQLite files (*.sqlite3) at most depth folders below dir; links are not followed.
void FindDatabases(const std::string& dir, int depth, std::vector<std::string>& found) {
    DIR* d = opendir(dir.c_str());
    if (!d) return;
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        std::string path = dir;
        path.append("/").append(name);
        struct stat st;
        if (lstat(path.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode) && depth > 0)
            FindDatabases(path, depth - 1, found);
        else if (S_ISREG(st.st_mode) && name.ends_with(".sqlite3"))
            found.push_back(path);
    }
    closedir(d);
}

} // namespace

bool UsableFolder(const std::string& path, int* error) {
    *error = 0;
    if (path.empty() || path[0] != '/') {
        *error = EINVAL;
        return false;
    }
    std::string existing = NearestExisting(path, error);
    if (existing.empty()) return false;
    // Tried rather than asked (access() says yes to root on a read-only or virtual file system).
    std::string probe = existing + (existing == "/" ? "" : "/") + ".telvane-check-XXXXXX";
    if (!mkdtemp(probe.data())) {
        *error = errno;
        return false;
    }
    // A full file system still makes folders (tmpfs counts no space for them); a byte tells.
    std::string file = probe + "/byte";
    int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    bool written = fd >= 0 && write(fd, "", 1) == 1;
    if (!written) *error = errno;
    if (fd >= 0) close(fd);
    unlink(file.c_str());
    rmdir(probe.c_str());
    return written;
}

EnvironmentCheck CheckEnvironment() {
    EnvironmentCheck check;
    CheckHome(check);
    CheckUserFolder(check, "XDG_CONFIG_HOME", ".config", "config");
    CheckUserFolder(check, "XDG_DATA_HOME", ".local/share", "data");
    CheckUserFolder(check, "XDG_CACHE_HOME", ".cache", "cache");
    CheckRuntime(check);
    return check;
}

bool MakePrivateFolder(const std::string& root, const std::string& sub, std::string* error) {
    std::string dir = sub.empty() ? root : root + "/" + sub;
    for (size_t pos = 1; pos != std::string::npos;) {
        pos = dir.find('/', pos + 1);
        std::string partial = dir.substr(0, pos);
        if (mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
            *error = "cannot create " + partial + ": " + std::strerror(errno);
            return false;
        }
    }
    if (!NarrowFolder(root, error)) return false;
    return sub.empty() || NarrowFolder(dir, error);
}

DatabaseCheck CheckDatabase(const std::string& path, std::time_t now) {
    DatabaseCheck result;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return result; // none yet: the engine makes it
    bool regular = S_ISREG(st.st_mode);
    if (regular && st.st_uid == getuid() && (st.st_mode & S_IWUSR) == 0)
        chmod(path.c_str(), (st.st_mode & 07777) | S_IWUSR);
    if (regular && st.st_size > 0 && SoundDatabase(path)) return result;
    result.damaged = true;
    std::string base = path + ".damaged-" + DateStamp(now);
    std::string target = base;
    for (int n = 2; Exists(target) || Exists(target + "-journal"); ++n)
        target = base + "-" + std::to_string(n);
    if (rename(path.c_str(), target.c_str()) != 0) {
        result.error = "cannot move " + path + " aside: " + std::strerror(errno);
        return result;
    }
    result.keptAs = target;
    // A journal left over belongs to the damaged database, not to the fresh one.
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        std::string j = path + suffix;
        if (Exists(j)) rename(j.c_str(), (target + suffix).c_str());
    }
    return result;
}

std::vector<std::string> WebsiteDatabases(const std::string& dataDir) {
    std::vector<std::string> found{dataDir + "/cookies.sqlite"};
    // The engine's older local storage: one database per site in one folder.
    std::string local = dataDir + "/localstorage";
    if (DIR* d = opendir(local.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string name = e->d_name;
            const std::string ext = ".localstorage";
            if (name.size() > ext.size() && name.ends_with(ext))
                found.push_back(local + "/" += name);
        }
        closedir(d);
    }
    // The newer one: a folder per site below storage/, with local storage and IndexedDB in
    // SQLite files of their own.
    FindDatabases(dataDir + "/storage", 4, found);
    return found;
}

void RemoveTree(const std::string& path) {
    if (path.empty()) return;
    nftw(
        path.c_str(),
        [](const char* p, const struct stat*, int, struct FTW*) {
            remove(p); // what cannot go stays; the rest still goes
            return 0;
        },
        16, FTW_DEPTH | FTW_PHYS);
}

} // namespace telvane::browser
