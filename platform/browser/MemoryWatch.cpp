#include "MemoryWatch.h"

#include "BrowserSession.h"
#include "MemoryLimit.h"

#include <glib.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

namespace telvane::browser {

namespace {

// A page that allocates as fast as it can takes some 800 MB a second. While the web processes
// hold still, the watch looks once a second, on GLib's second timer, in the same wakeup as the
// status bar's clock; once one has grown by more than kGrowingKB since the last look, or is
// near the backstop, it looks every kFastPollMs until they hold still again: a page that races
// up is stopped within a quarter of a second of passing the backstop.
constexpr guint kCalmPollSeconds = 1;
constexpr guint kFastPollMs = 250;
constexpr std::uint64_t kGrowingKB = 32 * 1024;
// The views of an ended process hear of it within milliseconds.
constexpr gint64 kJustNowUs = 3 * G_USEC_PER_SEC;
// After this process's children change, how long the web processes below them are looked for
// at each poll: the sandbox's launcher starts its web process a moment after it starts itself.
constexpr gint64 kSettleUs = 5 * G_USEC_PER_SEC;

// A small /proc file, read without the allocations of g_file_get_contents: the watch runs
// at least once a second for as long as the program does.
bool Read(const char* path, std::string& out) {
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char buf[4096];
    out.clear();
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            close(fd);
            return n == 0;
        }
        out.append(buf, size_t(n));
    }
}

// A /proc file kept open, read again from its start (the kernel makes its text anew then).
bool ReadAgain(int fd, std::string& out) {
    char buf[4096];
    out.clear();
    for (;;) {
        ssize_t n = pread(fd, buf, sizeof buf, off_t(out.size()));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n == 0;
        out.append(buf, size_t(n));
    }
}

std::string ProcPath(pid_t pid, const char* file) {
    return "/proc/" + std::to_string(pid) + "/" + file;
}

// The children of a process that its main thread started: the engine starts its processes
// from the program's main thread, and the sandbox's launcher is single-threaded.
bool ReadChildren(pid_t pid, std::string& list) {
    std::string id = std::to_string(pid);
    return Read(("/proc/" + id + "/task/" + id + "/children").c_str(), list);
}

void AddChildren(const std::string& list, std::vector<pid_t>& out) {
    const char* p = list.c_str();
    char* end = nullptr;
    for (long child = std::strtol(p, &end, 10); end != p; child = std::strtol(p, &end, 10)) {
        out.push_back(pid_t(child));
        p = end;
    }
}

// Below this process: the engine's processes, the web ones inside the sandbox's own.
std::vector<pid_t> WebProcesses(const std::string& ownChildren) {
    std::vector<pid_t> todo, found;
    AddChildren(ownChildren, todo);
    std::string text;
    while (!todo.empty()) {
        pid_t pid = todo.back();
        todo.pop_back();
        if (!Read(ProcPath(pid, "comm").c_str(), text)) continue;
        if (text.rfind("WebKitWebProces", 0) == 0)
            found.push_back(pid);
        else if (ReadChildren(pid, text))
            AddChildren(text, todo);
    }
    return found;
}

} // namespace

MemoryWatch::MemoryWatch(unsigned limitMB) : backstopKB_(BackstopKB(limitMB)) {
    Schedule(false);
}

MemoryWatch::~MemoryWatch() {
    if (source_) g_source_remove(source_);
    Track({});
    if (childrenFd_ >= 0) close(childrenFd_);
}

void MemoryWatch::Track(std::vector<pid_t> webProcesses) {
    for (int fd : statusFds_)
        if (fd >= 0) close(fd);
    statusFds_.clear();
    webProcesses_ = std::move(webProcesses);
    lastKB_.assign(webProcesses_.size(), 0);
    for (pid_t pid : webProcesses_)
        statusFds_.push_back(open(ProcPath(pid, "status").c_str(), O_RDONLY | O_CLOEXEC));
}

// Installs the next poll's source; the one that called it, if any, returns G_SOURCE_REMOVE.
void MemoryWatch::Schedule(bool fast) {
    fast_ = fast;
    source_ = fast ? g_timeout_add(kFastPollMs, PollThunk, this)
                   : g_timeout_add_seconds(kCalmPollSeconds, PollThunk, this);
}

// Whether pid is still a web process below the backstop (ended if it is not). Its anonymous
// memory in kb; false when it is gone.
bool MemoryWatch::Check(pid_t pid, int statusFd, std::uint64_t& kb) {
    std::string status;
    // A process that has ended reads as an error through its old descriptor, even when its
    // number has been given to another.
    if (statusFd < 0 || !ReadAgain(statusFd, status)) return false;
    std::optional<std::uint64_t> anon = AnonymousMemoryKB(status);
    kb = anon.value_or(0);
    if (!anon || *anon <= backstopKB_) return true;
    if (kill(pid, SIGKILL) != 0) return false;
    lastEndedAt_ = g_get_monotonic_time();
    std::fprintf(stderr, "telvane: a page's process used %llu MB and was ended\n",
                 static_cast<unsigned long long>(*anon / 1024));
    return false;
}

gboolean MemoryWatch::PollThunk(gpointer self) {
    return static_cast<MemoryWatch*>(self)->Poll() ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

bool MemoryWatch::Poll() {
    // The tree is walked again only when this process's children changed (a web process and its
    // sandbox started or ended) or one of the known web processes went.
    std::string children;
    if (childrenFd_ < 0) {
        std::string id = std::to_string(getpid());
        childrenFd_ =
            open(("/proc/" + id + "/task/" + id + "/children").c_str(), O_RDONLY | O_CLOEXEC);
    }
    if (childrenFd_ >= 0) ReadAgain(childrenFd_, children);
    gint64 now = g_get_monotonic_time();
    if (children != children_) {
        children_ = children;
        walkUntil_ = now + kSettleUs;
    }
    if (now < walkUntil_) {
        std::vector<pid_t> found = WebProcesses(children);
        if (found != webProcesses_) Track(std::move(found));
    }
    bool allThere = true, moving = false;
    for (size_t i = 0; i < webProcesses_.size(); ++i) {
        std::uint64_t kb = 0;
        allThere = Check(webProcesses_[i], statusFds_[i], kb) && allThere;
        moving = moving || kb > lastKB_[i] + kGrowingKB || kb > backstopKB_ / 4 * 3;
        lastKB_[i] = kb;
    }
    if (!allThere) {
        walkUntil_ = now + kSettleUs;
        // Opened again at the next walk, also when a new web process has taken an old number.
        Track({});
    }
    if (moving == fast_) return true;
    Schedule(moving);
    return false;
}

bool MemoryWatch::EndedJustNow() const {
    return lastEndedAt_ && g_get_monotonic_time() - lastEndedAt_ < kJustNowUs;
}

bool MemoryWatch::EndedOneJustNow() {
    BrowserSession* session = BrowserSession::Find();
    return session && session->Watch().EndedJustNow();
}

} // namespace telvane::browser
