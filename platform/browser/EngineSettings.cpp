#include "EngineSettings.h"

#include "MemoryLimit.h"

#include "platform/Quirks.h"

#include <unistd.h>

#include <cstdint>

namespace {

// How often the engine measures each of its processes. Each measurement walks the whole of
// /proc/self/smaps, some 20 ms of a core for a web process: every 30 s (its default) that
// doubled the program's idle CPU. Seldom, it still frees caches and stops a slow climber; a page
// that races up is for the program's own watch (MemoryWatch), which looks at least once a second.
constexpr double kMemoryPollSeconds = 300.0;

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

// Read by the engine and its processes; each either weakens the sandbox or opens the page to
// something outside it.
constexpr const char* kDebugSwitches[] = {
    "WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS",
    "WEBKIT_INSPECTOR_SERVER",
    "WEBKIT_INSPECTOR_HTTP_SERVER",
    "WEBKIT_EXEC_PATH",
    "WEBKIT_INJECTED_BUNDLE_PATH",
    "WEB_PROCESS_CMD_PREFIX",
    "NETWORK_PROCESS_CMD_PREFIX",
    "GPU_PROCESS_CMD_PREFIX",
    "PLUGIN_PROCESS_CMD_PREFIX",
    "WEBKIT_DEBUG",
    "WEBKIT_SHOW_FPS",
    "WEBKIT_SHOW_COMPOSITING_DEBUG_VISUALS",
    "WEBKIT_SAMPLING_PROFILER",
};
// The script engine takes any of its options from a variable of this prefix.
constexpr const char kScriptEngineOptions[] = "JSC_";

} // namespace

extern "C" {

void telvane_engine_clear_debug_switches(void) {
    for (const char* name : kDebugSwitches)
        g_unsetenv(name);
    gchar** names = g_listenv();
    for (gchar** n = names; n && *n; ++n)
        if (g_str_has_prefix(*n, kScriptEngineOptions)) g_unsetenv(*n);
    g_strfreev(names);
}

void telvane_engine_prepare_process(void) {
    telvane::quirks::PrepareEnvironment();
}

unsigned telvane_engine_machine_memory_limit_mb(void) {
    long pages = sysconf(_SC_PHYS_PAGES);
    long pageSize = sysconf(_SC_PAGESIZE);
    std::uint64_t physical =
        pages > 0 && pageSize > 0 ? std::uint64_t(pages) * std::uint64_t(pageSize) : 0;
    return telvane::browser::WebProcessMemoryLimitMB(physical);
}

void telvane_engine_prepare_network(unsigned limit_mb) {
    WebKitMemoryPressureSettings* memory = MemorySettings(limit_mb);
    webkit_website_data_manager_set_memory_pressure_settings(memory);
    webkit_memory_pressure_settings_free(memory);
}

WebKitWebContext* telvane_engine_context_new(WebKitWebsiteDataManager* manager, unsigned limit_mb) {
    webkit_website_data_manager_set_tls_errors_policy(manager, WEBKIT_TLS_ERRORS_POLICY_FAIL);
    WebKitMemoryPressureSettings* memory = MemorySettings(limit_mb);
    auto* context =
        WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", manager,
                                        "memory-pressure-settings", memory, nullptr));
    webkit_memory_pressure_settings_free(memory);
    webkit_web_context_set_sandbox_enabled(context, TRUE);
    webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_WEB_BROWSER);
    webkit_web_context_set_spell_checking_enabled(context, FALSE);
    return context;
}

void telvane_engine_set_up_view(WebKitWebView* view) {
    WebKitSettings* settings = webkit_web_view_get_settings(view);
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    // Report pages need no GPU: painted on the processor, each web process goes without the
    // GL driver (some 100 MB, and its set-up at every start) and the page looks the same.
    webkit_settings_set_hardware_acceleration_policy(settings,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
}

} // extern "C"
