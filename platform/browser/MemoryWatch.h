// The program's backstop behind the engine's memory limit. The engine measures a web process
// from the page's own thread, so a script that allocates in one loop that never returns is
// never measured; this watch looks at the web processes from outside and ends one that has
// gone well past the limit.
#pragma once

namespace telvane::browser {

class MemoryWatch {
public:
    // Watches every web process below this one, for as long as the program runs.
    static void Start(unsigned limitMB);
    // Whether the watch ended a web process a moment ago: a view whose process has ended
    // unexpectedly then tells the user that its page used too much memory. (The engine does
    // not say which process belongs to which view; the views of the process that was ended
    // hear of it at once.)
    static bool EndedOneJustNow();
};

} // namespace telvane::browser
