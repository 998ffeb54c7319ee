// Downloads of the web context: the user picks where each file goes, nothing is overwritten
// unasked, and nothing downloaded is opened.
#pragma once

#include <webkit2/webkit2.h>

namespace telvane::browser {

class Downloads {
public:
    static void Attach(WebKitWebContext* context);
    // Downloads in progress (the save dialog open or data arriving).
    static int Active();
    // Stops every download and removes its partial file (program end).
    static void CancelAll();
};

} // namespace telvane::browser
