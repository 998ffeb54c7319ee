// The program's backstop behind the engine's memory limit. The engine measures a web process
// from the page's own thread, so a script that allocates in one loop that never returns is
// never measured; this watch looks at the web processes from outside and ends one that has
// gone well past the limit.
#pragma once

#include <glib.h>

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

namespace telvane::browser {

class MemoryWatch {
public:
    // Watches every web process below this one for as long as it lives (the browser session
    // holds it).
    explicit MemoryWatch(unsigned limitMB);
    ~MemoryWatch();
    MemoryWatch(const MemoryWatch&) = delete;
    MemoryWatch& operator=(const MemoryWatch&) = delete;

    // Whether the watch ended a web process a moment ago: a view whose process has ended
    // unexpectedly then tells the user that its page used too much memory. (The engine does
    // not say which process belongs to which view; the views of the process that was ended
    // hear of it at once.)
    bool EndedJustNow() const;
    // The same of the browser session's watch; false while there is none.
    static bool EndedOneJustNow();

private:
    static gboolean PollThunk(gpointer self);
    bool Poll();
    void Schedule(bool fast);
    bool Check(pid_t pid, int statusFd, std::uint64_t& kb);
    // Follows these web processes from now on, each through its status file kept open.
    void Track(std::vector<pid_t> webProcesses);

    std::uint64_t backstopKB_ = 0;
    gint64 lastEndedAt_ = 0;
    guint source_ = 0;
    // What the last walk found, so that an idle poll reads two small files, not the whole
    // tree's.
    std::string children_;
    gint64 walkUntil_ = 0;
    std::vector<pid_t> webProcesses_;
    std::vector<std::uint64_t> lastKB_; // by webProcesses_' index
    // Kept open, so that a look reads two files without looking their paths up: this process's
    // children, and each web process's status (by webProcesses_' index; -1 when it would not
    // open).
    int childrenFd_ = -1;
    std::vector<int> statusFds_;
    bool fast_ = false;
};

} // namespace telvane::browser
