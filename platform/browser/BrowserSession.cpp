#include "BrowserSession.h"

#include "Downloads.h"

#include <cstdio>

namespace telvane::browser {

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
    const std::string dataRoot = std::string(g_get_user_data_dir()) + "/telvane";
    const std::string cacheRoot = std::string(g_get_user_cache_dir()) + "/telvane";
    slot_ = ProfileSlot::Claim(dataRoot);
    if (slot_.Held()) {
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
    context_ = webkit_web_context_new_with_website_data_manager(manager_);
    webkit_web_context_set_sandbox_enabled(context_, TRUE);
    webkit_web_context_set_cache_model(context_, WEBKIT_CACHE_MODEL_WEB_BROWSER);
    webkit_web_context_set_spell_checking_enabled(context_, FALSE);
    Downloads::Attach(context_);
}

bool BrowserSession::Sandboxed() const {
    return webkit_web_context_get_sandbox_enabled(context_) != FALSE;
}

} // namespace telvane::browser
