#include "BrowserSession.h"

#include "EngineSettings.h"
#include "MemoryLimit.h"

#include "platform/Quirks.h"
#include "platform/ui/Application.h"

#include <sys/statvfs.h>

#include <cstdint>
#include <cstdio>
#include <stdexcept>

namespace telvane::browser {

using telvane::ui::Application;

namespace {
// The application's choice of the web processes' memory limit, for the session it makes.
struct MemoryLimitChoice {
    unsigned megabytes = 0; // 0: the machine's own
};
} // namespace

void BrowserSession::LimitMemory(unsigned megabytes) {
    if (Application) Application->State<MemoryLimitChoice>().megabytes = megabytes;
}

BrowserSession& BrowserSession::Get() {
    // Views, downloads and the engine's helper processes use it until the application has
    // destroyed its forms.
    if (!Application) throw std::logic_error("the browser session needs the application");
    return Application->State<BrowserSession>();
}

BrowserSession* BrowserSession::Find() {
    return Application ? Application->FindState<BrowserSession>() : nullptr;
}

void BrowserSession::PrepareProcess() {
    telvane_engine_prepare_process();
}

BrowserSession::BrowserSession() {
    const MemoryLimitChoice* choice =
        Application ? Application->FindState<MemoryLimitChoice>() : nullptr;
    memoryLimitMB_ =
        choice && choice->megabytes ? choice->megabytes : telvane_engine_machine_memory_limit_mb();
    telvane_engine_prepare_network(memoryLimitMB_);
    const std::string dataRoot = std::string(g_get_user_data_dir()) + "/telvane";
    const std::string cacheRoot = std::string(g_get_user_cache_dir()) + "/telvane";
    slot_ = telvane::quirks::ClaimWebDataSlot(dataRoot);
    if (slot_.Held()) {
        dataRoot_ = dataRoot;
        dataDir_ = dataRoot + "/" + slot_.Name();
        cacheDir_ = cacheRoot + "/" + slot_.Name();
        cookieFile_ = dataDir_ + "/cookies.sqlite";
        // A page may keep only so much on the clerk's disk; the engine enforces it
        // (QuotaExceededError) and gives no way to raise it.
        struct statvfs volume {};
        std::uint64_t volumeBytes = statvfs(dataRoot.c_str(), &volume) == 0
                                        ? std::uint64_t(volume.f_blocks) * volume.f_frsize
                                        : 0;
        manager_ = webkit_website_data_manager_new(
            "base-data-directory", dataDir_.c_str(), "base-cache-directory", cacheDir_.c_str(),
            "origin-storage-ratio", OriginStorageRatio(volumeBytes), nullptr);
        WebKitCookieManager* cookies = webkit_website_data_manager_get_cookie_manager(manager_);
        webkit_cookie_manager_set_persistent_storage(cookies, cookieFile_.c_str(),
                                                     WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    } else {
        // The pane still works; it just keeps nothing for the next run.
        std::fprintf(stderr, "telvane: web data is not kept: %s\n", slot_.Error().c_str());
        manager_ = webkit_website_data_manager_new_ephemeral();
    }
    context_ = telvane_engine_context_new(manager_, memoryLimitMB_);
    watch_ = std::make_unique<MemoryWatch>(memoryLimitMB_);
    downloads_ = std::make_unique<Downloads>(context_);
}

BrowserSession::~BrowserSession() {
    // The views have gone; what they left running goes before the engine's objects.
    downloads_.reset();
    watch_.reset();
    g_object_unref(context_);
    g_object_unref(manager_);
}

bool BrowserSession::Sandboxed() const {
    return webkit_web_context_get_sandbox_enabled(context_) != FALSE;
}

} // namespace telvane::browser
