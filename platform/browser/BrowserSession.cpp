#include "BrowserSession.h"

#include "Downloads.h"
#include "MemoryLimit.h"
#include "MemoryWatch.h"

#include <cstdio>
#include <unistd.h>

namespace telvane::browser {

namespace {

unsigned g_memoryLimitMB = 0; // 0: the machine's own

// How often the engine measures each of its processes. Each measurement walks the whole of
// /proc/self/smaps, some 20 ms of a core for a web process: every 30 s (its default) that
// doubled the program's idle CPU. Seldom, it still frees caches and stops a slow climber; a page
// that races up is for the program's own watch (MemoryWatch), which reads a few small /proc
// files twice a second.
constexpr double kMemoryPollSeconds = 300.0;

unsigned MachineMemoryLimitMB() {
    long pages = sysconf(_SC_PHYS_PAGES);
    long pageSize = sysconf(_SC_PAGESIZE);
    std::uint64_t physical =
        pages > 0 && pageSize > 0 ? std::uint64_t(pages) * std::uint64_t(pageSize) : 0;
    return WebProcessMemoryLimitMB(physical);
}

// The engine's memory watch for a process: it frees its caches from a third of the limit on
// (its default), harder from a half, and a process that is still above the limit after that
// is ended. A page's web process that ends so gets the "too much memory" page.
WebKitMemoryPressureSettings* MemorySettings(unsigned limitMB) {
    WebKitMemoryPressureSettings* s = webkit_memory_pressure_settings_new();
    webkit_memory_pressure_settings_set_memory_limit(s, limitMB);
    webkit_memory_pressure_settings_set_kill_threshold(s, 1.0);
    webkit_memory_pressure_settings_set_poll_interval(s, kMemoryPollSeconds);
    return s;
}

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
    // The views paint on the processor, into shared memory; the engine's GPU buffer path would
    // only cost the start-up its probing (EGL and GL set up in this process, some 60 ms, while
    // making the web context). A value of the user's own is left as it is.
    g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", FALSE);
}

BrowserSession::BrowserSession() {
    memoryLimitMB_ = g_memoryLimitMB ? g_memoryLimitMB : MachineMemoryLimitMB();
    WebKitMemoryPressureSettings* memory = MemorySettings(memoryLimitMB_);
    // Before the first data manager, so that its network process starts with it: a page's blobs
    // live there.
    webkit_website_data_manager_set_memory_pressure_settings(memory);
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
    webkit_website_data_manager_set_tls_errors_policy(manager_, WEBKIT_TLS_ERRORS_POLICY_FAIL);
    context_ =
        WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", manager_,
                                        "memory-pressure-settings", memory, nullptr));
    webkit_memory_pressure_settings_free(memory);
    MemoryWatch::Start(memoryLimitMB_);
    webkit_web_context_set_sandbox_enabled(context_, TRUE);
    webkit_web_context_set_cache_model(context_, WEBKIT_CACHE_MODEL_WEB_BROWSER);
    webkit_web_context_set_spell_checking_enabled(context_, FALSE);
    Downloads::Attach(context_);
}

bool BrowserSession::Sandboxed() const {
    return webkit_web_context_get_sandbox_enabled(context_) != FALSE;
}

} // namespace telvane::browser
