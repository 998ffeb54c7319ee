// What the user sees of downloads once they end: a notice for each finished one (its name,
// folder and size, with Open and Show in Folder), and the downloads window listing this run's
// and earlier ones, kept in the program's data (DownloadHistory). Open hands the file to the
// desktop's application for its type (GIO, which goes through the portal inside a sandbox);
// the file itself is never run. Show in Folder asks the file manager to show it
// (org.freedesktop.FileManager1), else opens its folder.
#pragma once

#include "DownloadHistory.h"

#include <gtk/gtk.h>

#include <string>
#include <vector>

namespace telvane::browser {

class DownloadList {
public:
    // A download of this run ended; a finished one gets its notice over parent.
    static void Ended(const std::string& path, DownloadState state, std::uint64_t size,
                      GtkWindow* parent);
    // Shows the downloads window over parent (brought to the front when open).
    static void ShowWindow(GtkWindow* parent);

    static void Open(const std::string& path);
    static void ShowInFolder(const std::string& path);

    // What is open now.
    struct Notice {
        GtkWindow* window;
        std::string name, folder, size;
    };
    static std::vector<Notice> Notices();
    struct Row {
        std::string name, folder, size;
        std::string state;     // "done", "failed", "cancelled", "missing" (moved or deleted)
        std::string stateText; // as shown
    };
    // Null when the window is not open.
    static GtkWindow* Window();
    static std::vector<Row> Rows();
};

} // namespace telvane::browser
