#include "MemoryWatch.h"

#include "MemoryLimit.h"

#include <glib.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

namespace telvane::browser {

namespace {

// A page that allocates as fast as it can takes some 800 MB a second: this is how far past the
// backstop it gets. Each look reads some eight small files of /proc.
constexpr guint kPollMs = 500;
// The views of an ended process hear of it within milliseconds.
constexpr gint64 kJustNowUs = 3 * G_USEC_PER_SEC;

std::uint64_t g_backstopKB = 0;
gint64 g_lastEndedAt = 0;
guint g_source = 0;

bool Read(const std::string& path, std::string& out) {
    gchar* text = nullptr;
    gsize length = 0;
    if (!g_file_get_contents(path.c_str(), &text, &length, nullptr)) return false;
    out.assign(text, length);
    g_free(text);
    return true;
}

// The children of a process that its main thread started: the engine starts its processes
// from the program's main thread, and the sandbox's launcher is single-threaded.
void AddChildren(pid_t pid, std::vector<pid_t>& out) {
    std::string list;
    std::string id = std::to_string(pid);
    if (!Read("/proc/" + id + "/task/" + id + "/children", list)) return;
    const char* p = list.c_str();
    char* end = nullptr;
    for (long child = std::strtol(p, &end, 10); end != p; child = std::strtol(p, &end, 10)) {
        out.push_back(pid_t(child));
        p = end;
    }
}

void Check(pid_t pid) {
    std::string status;
    if (!Read("/proc/" + std::to_string(pid) + "/status", status)) return;
    std::optional<std::uint64_t> kb = AnonymousMemoryKB(status);
    if (!kb || *kb <= g_backstopKB) return;
    if (kill(pid, SIGKILL) != 0) return;
    g_lastEndedAt = g_get_monotonic_time();
    std::fprintf(stderr, "telvane: a page's process used %llu MB and was ended\n",
                 static_cast<unsigned long long>(*kb / 1024));
}

gboolean Poll(gpointer) {
    // Below this process: the engine's processes, the web ones inside the sandbox's own.
    std::vector<pid_t> todo;
    AddChildren(getpid(), todo);
    std::string name;
    while (!todo.empty()) {
        pid_t pid = todo.back();
        todo.pop_back();
        if (!Read("/proc/" + std::to_string(pid) + "/comm", name)) continue;
        if (name.rfind("WebKitWebProces", 0) == 0)
            Check(pid);
        else
            AddChildren(pid, todo);
    }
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
