#include "BrowserSession.h"

#include "Downloads.h"
#include "EngineSettings.h"
#include "MemoryWatch.h"

#include <cstdio>

namespace telvane::browser {

namespace {
unsigned g_memoryLimitMB = 0; // 0: the machine's own
} // namespace

void BrowserSession::LimitMemory(unsigned megabytes) {
    g_memoryLimitMB = megabytes;
}

BrowserSession& BrowserSession::Get() {
    // Lives as long as the process: views, downloads and the engine's helper processes use it
    // until the very end.
    static BrowserSession* session = new BrowserSession();
    return *session;
}

void BrowserSession::PrepareProcess() {
    telvane_engine_prepare_process();
}

BrowserSession::BrowserSession() {
    memoryLimitMB_ = g_memoryLimitMB ? g_memoryLimitMB : telvane_engine_machine_memory_limit_mb();
    telvane_engine_prepare_network(memoryLimitMB_);
    const std::string dataRoot = std::string(g_get_user_data_dir()) + "/telvane";
    const std::string cacheRoot = std::string(g_get_user_cache_dir()) + "/telvane";
    slot_ = ProfileSlot::Claim(dataRoot);
    if (slot_.Held()) {
        dataRoot_ = dataRoot;
        dataDir_ = dataRoot + "/" + slot_.Name();
        cacheDir_ = cacheRoot + "/" + slot_.Name();
        cookieFile_ = dataDir_ + "/cookies.sqlite";
        manager_ =
            webkit_website_data_manager_new("base-data-directory", dataDir_.c_str(),
                                            "base-cache-directory", cacheDir_.c_str(), nullptr);
        WebKitCookieManager* cookies = webkit_website_data_manager_get_cookie_manager(manager_);
        webkit_cookie_manager_set_persistent_storage(cookies, cookieFile_.c_str(),
                                                     WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    } else {
        // The pane still works; it just keeps nothing for the next run.
        std::fprintf(stderr, "telvane: web data is not kept: %s\n", slot_.Error().c_str());
        manager_ = webkit_website_data_manager_new_ephemeral();
    }
    context_ = telvane_engine_context_new(manager_, memoryLimitMB_);
    MemoryWatch::Start(memoryLimitMB_);
    Downloads::Attach(context_);
}

bool BrowserSession::Sandboxed() const {
    return webkit_web_context_get_sandbox_enabled(context_) != FALSE;
}

} // namespace telvane::browser
