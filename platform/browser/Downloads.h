// Downloads of the web context: the user picks where each file goes, nothing is overwritten
// unasked, and nothing downloaded is opened.
#pragma once

#include <webkit2/webkit2.h>

#include <string>
#include <vector>

namespace telvane::browser {

class DownloadJob;

class Downloads {
public:
    // Takes the context's downloads for as long as it lives (the browser session holds it);
    // those still going when it goes are stopped.
    explicit Downloads(WebKitWebContext* context);
    ~Downloads();
    Downloads(const Downloads&) = delete;
    Downloads& operator=(const Downloads&) = delete;

    // The browser session's downloads in progress (the save dialog open or data arriving).
    static int Active();
    // Stops every download of the browser session and removes its partial file (program end).
    static void CancelAll();

private:
    friend class DownloadJob;
    static void OnStarted(WebKitWebContext*, WebKitDownload* download, gpointer self);
    void Cancel();

    WebKitWebContext* context_;
    gulong started_ = 0;
    // Where the last file went: the next Save As starts there.
    std::string lastFolder_;
    std::vector<DownloadJob*> jobs_;
};

} // namespace telvane::browser
