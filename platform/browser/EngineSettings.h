/* How the program sets up the web engine: the process environment, the web context and each
 * view's settings. C, so that bench/bare.c takes its settings from here too and the benchmark's
 * same-settings program cannot drift from the real one. */
#pragma once

#include <webkit2/webkit2.h>

#ifdef __cplusplus
extern "C" {
#endif

/* First thing in main, before the toolkit starts and before any other thread: the views paint
 * on the processor, and neither the engine's GPU-buffer path nor GDK's GL is set up (a value of
 * the user's own is kept). */
void telvane_engine_prepare_process(void);

/* The shipped program's first step: the engine's switches for its developers (sandbox off, a
 * remote inspector, the script engine's options, a wrapper or other programs for its processes)
 * are removed from the environment, so that nothing set around the program turns them on. */
void telvane_engine_clear_debug_switches(void);

/* What a web process may use (MB) on this machine: a quarter of its memory, within bounds. */
unsigned telvane_engine_machine_memory_limit_mb(void);

/* Before the first website data manager is made, so that its network process starts with it:
 * the network process (which holds a page's blobs) gets the same limit as the web processes. */
void telvane_engine_prepare_network(unsigned limit_mb);

/* A web context over manager (a new reference), with the engine's memory watch at limit_mb, the
 * sandbox on, and certificate errors failing the load. */
WebKitWebContext* telvane_engine_context_new(WebKitWebsiteDataManager* manager, unsigned limit_mb);

/* A view's settings: painted on the processor, no developer tools. The windows a page opens
 * share the settings object of the view that opened them. */
void telvane_engine_set_up_view(WebKitWebView* view);

#ifdef __cplusplus
}
#endif
