#include "MemoryWatch.h"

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

// A page that allocates as fast as it can takes some 800 MB a second: this is how far past the
// backstop it gets.
constexpr guint kPollMs = 500;
// The views of an ended process hear of it within milliseconds.
constexpr gint64 kJustNowUs = 3 * G_USEC_PER_SEC;
// After this process's children change, how long the web processes below them are looked for
// at each poll: the sandbox's launcher starts its web process a moment after it starts itself.
constexpr gint64 kSettleUs = 5 * G_USEC_PER_SEC;

std::uint64_t g_backstopKB = 0;
gint64 g_lastEndedAt = 0;
guint g_source = 0;

// What the last walk found, so that an idle poll reads two small files, not the whole tree's.
std::string g_children;
gint64 g_walkUntil = 0;
std::vector<pid_t> g_webProcesses;

// A small /proc file, read without the allocations of g_file_get_contents: the watch runs
// twice a second for as long as the program does.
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

// Whether pid is still a web process that has gone past the backstop; it is ended if so.
// False when it is gone.
bool Check(pid_t pid) {
    std::string status;
    if (!Read(ProcPath(pid, "status").c_str(), status)) return false;
    std::optional<std::uint64_t> kb = AnonymousMemoryKB(status);
    if (!kb || *kb <= g_backstopKB) return true;
    if (kill(pid, SIGKILL) != 0) return false;
    g_lastEndedAt = g_get_monotonic_time();
    std::fprintf(stderr, "telvane: a page's process used %llu MB and was ended\n",
                 static_cast<unsigned long long>(*kb / 1024));
    return false;
}

gboolean Poll(gpointer) {
    // The tree is walked again only when this process's children changed (a web process and its
    // sandbox started or ended) or one of the known web processes went.
    std::string children;
    ReadChildren(getpid(), children);
    gint64 now = g_get_monotonic_time();
    if (children != g_children) {
        g_children = children;
        g_walkUntil = now + kSettleUs;
    }
    if (now < g_walkUntil) g_webProcesses = WebProcesses(children);
    bool allThere = true;
    for (pid_t pid : g_webProcesses)
        allThere = Check(pid) && allThere;
    if (!allThere) g_walkUntil = now + kSettleUs;
    return G_SOURCE_CONTINUE;
}

} // namespace

void MemoryWatch::Start(unsigned limitMB) {
    g_backstopKB = BackstopKB(limitMB);
    if (!g_source) g_source = g_timeout_add(kPollMs, Poll, nullptr);
}

bool MemoryWatch::EndedOneJustNow() {
    return g_lastEndedAt && g_get_monotonic_time() - g_lastEndedAt < kJustNowUs;
}

} // namespace telvane::browser
