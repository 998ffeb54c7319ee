// The one web context of the program: where the views keep their data, the web process
// sandbox, and downloads. Every view of the program (the pane and the windows it opens) shares
// it, so they share cookies and cache.
#pragma once

#include "DataFolders.h"
#include "Downloads.h"
#include "MemoryWatch.h"
#include "ProfileSlots.h"

#include <webkit2/webkit2.h>

#include <memory>
#include <string>

namespace telvane::browser {

class BrowserSession {
public:
    // The application's, made on first use, before the first view loads anything (the sandbox
    // must be set first), and destroyed with the application once its views have gone.
    static BrowserSession& Get();
    // Null while not made (or after the application has gone).
    static BrowserSession* Find();
    // Sets the process environment the views' painting relies on, and puts usable folders in
    // place of the home and XDG folders that name none (DataFolders.h). First thing in main:
    // before the toolkit starts, and before any thread that could read the environment.
    static EnvironmentCheck PrepareProcess();
    // Hands what PrepareProcess found to the application (once it is made): the user is told
    // once the main form is shown, and a folder made for this run alone goes at the end.
    static void KeepEnvironmentCheck(EnvironmentCheck check);
    // A lower memory limit for the web processes than the machine's (test builds, once the
    // application is made and before the session is): a test page reaches it in a second
    // instead of gigabytes later.
    static void LimitMemory(unsigned megabytes);

    // Made by the application's state (Get), nowhere else.
    BrowserSession();
    ~BrowserSession();
    BrowserSession(const BrowserSession&) = delete;
    BrowserSession& operator=(const BrowserSession&) = delete;

    WebKitWebContext* Context() const { return context_; }
    WebKitWebsiteDataManager* DataManager() const { return manager_; }

    // Empty when nothing is kept (no data folder could be claimed).
    const std::string& DataDirectory() const { return dataDir_; }
    // The program's data folder that holds every copy's web data folder (the print choices
    // live there); empty as DataDirectory is.
    const std::string& DataRoot() const { return dataRoot_; }
    const std::string& CacheDirectory() const { return cacheDir_; }
    const std::string& CookieFile() const { return cookieFile_; }
    bool Persistent() const { return !dataDir_.empty(); }
    bool Sandboxed() const;
    // What a web process may use (megabytes) before its page is stopped.
    unsigned MemoryLimitMB() const { return memoryLimitMB_; }

    Downloads& GetDownloads() { return *downloads_; }
    const MemoryWatch& Watch() const { return *watch_; }

private:
    // Moves the damaged website databases of the data folder aside and tells the user.
    void RepairDatabases();
    ProfileSlot slot_;
    WebKitWebsiteDataManager* manager_ = nullptr;
    WebKitWebContext* context_ = nullptr;
    std::string dataRoot_, dataDir_, cacheDir_, cookieFile_;
    unsigned memoryLimitMB_ = 0;
    std::unique_ptr<MemoryWatch> watch_;
    std::unique_ptr<Downloads> downloads_;
};

} // namespace telvane::browser
