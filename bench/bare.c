/* Baseline for bench/startup: a maximised window holding one web view, nothing else.
 *
 *   telvane-bench-bare [--sandbox | --settings] URL
 *
 * --sandbox: the engine's defaults but for the web process in its sandbox.
 * --settings: the engine set up as the program sets it up (platform/browser/EngineSettings.h:
 * painting on the processor, no GPU buffers, its memory limit, the sandbox), so that what is left
 * between the two is the program's own cost. */
#include "platform/browser/EngineSettings.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

int main(int argc, char** argv) {
    const char* mode = argc == 3 ? argv[1] : "";
    gboolean sandbox = g_strcmp0(mode, "--sandbox") == 0;
    gboolean settings = g_strcmp0(mode, "--settings") == 0;
    if (argc != 2 && !sandbox && !settings) {
        g_printerr("usage: %s [--sandbox | --settings] URL\n", argv[0]);
        return 2;
    }
    if (settings) telvane_engine_prepare_process();
    gtk_init(&argc, &argv);

    WebKitWebContext* context = webkit_web_context_get_default();
    if (settings) {
        unsigned limit = telvane_engine_machine_memory_limit_mb();
        telvane_engine_prepare_network(limit);
        gchar* data = g_build_filename(g_get_user_data_dir(), "telvane-bench-bare", NULL);
        gchar* cache = g_build_filename(g_get_user_cache_dir(), "telvane-bench-bare", NULL);
        WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
            "base-data-directory", data, "base-cache-directory", cache, NULL);
        g_free(data);
        g_free(cache);
        context = telvane_engine_context_new(manager, limit);
        g_object_unref(manager);
    } else if (sandbox) {
        webkit_web_context_set_sandbox_enabled(context, TRUE);
    }

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "bare");
    gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);

    GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, NULL));
    if (settings) telvane_engine_set_up_view(WEBKIT_WEB_VIEW(view));
    gtk_container_add(GTK_CONTAINER(window), view);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[argc - 1]);

    gtk_window_maximize(GTK_WINDOW(window));
    gtk_widget_show_all(window);
    /* Keys (the heavy page's Page Down) go to the page, as in the program. */
    gtk_widget_grab_focus(view);
    gtk_main();
    return 0;
}
