#include "TestHooks.h"

#include "probe/Describer.h"

#include "platform/browser/BrowserSession.h"
#include "platform/browser/ViewHost.h"
#include "platform/ui/Application.h"
#include "platform/ui/Form.h"
#include "platform/ui/LayoutReader.h"

#include <glib-unix.h>
#include <glib.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace telvane::testhooks {

using namespace telvane::ui;

namespace {

struct Override {
    std::string component, property;
    LayoutValue value;
};
std::vector<Override> g_overrides;

void Rewrite(LayoutObject& tree, const std::string&) {
    for (const Override& o : g_overrides) {
        std::vector<LayoutObject*> stack{&tree};
        while (!stack.empty()) {
            LayoutObject* obj = stack.back();
            stack.pop_back();
            for (auto& c : obj->children)
                stack.push_back(&c);
            if (obj->name != o.component) continue;
            bool replaced = false;
            for (auto& p : obj->properties)
                if (p.name == o.property) {
                    p.value = o.value;
                    replaced = true;
                }
            if (!replaced) obj->properties.push_back({o.property, o.value, 0});
        }
    }
}

void ParseOverrides(const char* text) {
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        size_t eq = line.find('=');
        size_t dot = line.find('.');
        if (eq == std::string::npos || dot == std::string::npos || dot > eq) continue;
        Override o;
        o.component = line.substr(0, dot);
        o.component.erase(0, o.component.find_first_not_of(" \t"));
        std::string prop = line.substr(dot + 1, eq - dot - 1);
        std::string value = line.substr(eq + 1);
        prop.erase(prop.find_last_not_of(" \t") + 1);
        value.erase(0, value.find_first_not_of(" \t"));
        o.property = prop;
        if (value.rfind("@file:", 0) == 0) {
            std::ifstream f(value.substr(6), std::ios::binary);
            o.value.kind = LayoutValue::Kind::Binary;
            o.value.bytes.assign(std::istreambuf_iterator<char>(f), {});
        } else {
            LayoutObject t = ReadLayout("object X: T\n P = " + value + "\nend\n", "override");
            o.value = t.properties.at(0).value;
        }
        g_overrides.push_back(std::move(o));
    }
}

// A picture of a form as the program draws it, for a window system whose screen a test cannot
// photograph (a compositor that shows its screen only through a stream).
void DrawPicture(const std::string& probe) {
    std::string request = probe + ".picture";
    gchar* text = nullptr;
    if (!g_file_get_contents(request.c_str(), &text, nullptr, nullptr)) return;
    std::remove(request.c_str());
    std::istringstream in(text);
    g_free(text);
    std::string name, out;
    std::getline(in, name);
    std::getline(in, out);
    for (TForm* f : TForm::AllForms()) {
        GtkWidget* w = GTK_WIDGET(f->Window());
        if (f->Name() != name || !gtk_widget_get_realized(w)) continue;
        cairo_surface_t* s =
            cairo_image_surface_create(CAIRO_FORMAT_ARGB32, gtk_widget_get_allocated_width(w),
                                       gtk_widget_get_allocated_height(w));
        cairo_t* cr = cairo_create(s);
        gtk_widget_draw(w, cr);
        cairo_destroy(cr);
        std::string tmp = out + ".tmp";
        if (cairo_surface_write_to_png(s, tmp.c_str()) == CAIRO_STATUS_SUCCESS)
            std::rename(tmp.c_str(), out.c_str());
        cairo_surface_destroy(s);
        return;
    }
}

gboolean WriteProbe(gpointer) {
    const char* path = std::getenv("TELVANE_TEST_PROBE");
    if (!path) return G_SOURCE_CONTINUE;
    DrawPicture(path);
    std::string json = telvane::probe::Describer::Program();
    std::string tmp = std::string(path) + ".tmp";
    g_file_set_contents(tmp.c_str(), json.c_str(), gssize(json.size()), nullptr);
    std::rename(tmp.c_str(), path);
    return G_SOURCE_CONTINUE;
}

// The tests run with G_DEBUG=fatal-criticals, so that the program's misuse of the toolkit ends
// it at once. One chain of GTK 3.24's own criticals is only logged: a dialog of the toolkit's
// asking for the selection of its tree view once that has gone (the program has no tree view of
// its own), then, on the nulls it got back, unselecting all and asking for the view's model. It
// came once in many runs, as a test closed a page window, the file chooser or the print dialog;
// the print dialog, for one, disconnects its printer backends only when it is finalized. The
// follow-ons are let through only straight after the first, each once, in their order, before
// the loop runs again; anything else stays fatal.
constexpr const char* kGtkOwnChain[] = {
    "gtk_tree_view_get_selection: assertion 'GTK_IS_TREE_VIEW (tree_view)' failed",
    "gtk_tree_selection_unselect_all: assertion 'GTK_IS_TREE_SELECTION (selection)' failed",
    "gtk_tree_view_get_model: assertion 'GTK_IS_TREE_VIEW (tree_view)' failed",
};
constexpr std::size_t kGtkOwnChainLength = sizeof kGtkOwnChain / sizeof kGtkOwnChain[0];
std::size_t g_gtkOwnChainNext = 0; // 0: no chain under way

gboolean FatalUnlessGtkOwn(const gchar* domain, GLogLevelFlags, const gchar* message, gpointer) {
    if (g_strcmp0(domain, "Gtk") != 0) return TRUE;
    if (g_strcmp0(message, kGtkOwnChain[0]) == 0) {
        if (g_gtkOwnChainNext == 0)
            g_idle_add_full(
                G_PRIORITY_HIGH,
                [](gpointer) -> gboolean {
                    g_gtkOwnChainNext = 0;
                    return G_SOURCE_REMOVE;
                },
                nullptr, nullptr);
        g_gtkOwnChainNext = 1;
        return FALSE;
    }
    if (g_gtkOwnChainNext > 0 && g_gtkOwnChainNext < kGtkOwnChainLength &&
        g_strcmp0(message, kGtkOwnChain[g_gtkOwnChainNext]) == 0) {
        ++g_gtkOwnChainNext;
        return FALSE;
    }
    return TRUE;
}

} // namespace

std::string ApplicationId(const char* id) {
    const char* suffix = std::getenv("TELVANE_TEST_APP_ID_SUFFIX");
    std::string full = id;
    if (suffix && *suffix) full += std::string(".") + suffix;
    return g_application_id_is_valid(full.c_str()) ? full : id;
}

void Install() {
    g_test_log_set_fatal_handler(FatalUnlessGtkOwn, nullptr);
    if (const char* o = std::getenv("TELVANE_TEST_OVERRIDES")) ParseOverrides(o);
    if (const char* mb = std::getenv("TELVANE_TEST_WEB_MEMORY_MB"))
        telvane::browser::BrowserSession::LimitMemory(unsigned(std::strtoul(mb, nullptr, 10)));
    if (const char* pace = std::getenv("TELVANE_TEST_RETRY_PACE_MS"))
        if (double ms = g_ascii_strtod(pace, nullptr); ms > 0)
            telvane::browser::ViewHost::PaceRetries(ms);
    SetLayoutRewriter(&Rewrite);
    g_unix_signal_add(SIGUSR2, WriteProbe, nullptr);
}

// The state as the loop first runs, before any timer can have fired.
void Started() {
    g_idle_add_full(
        G_PRIORITY_HIGH,
        [](gpointer) -> gboolean {
            const char* path = std::getenv("TELVANE_TEST_PROBE");
            if (!path) return G_SOURCE_REMOVE;
            WriteProbe(nullptr);
            std::string first = std::string(path) + ".first";
            std::rename(path, first.c_str());
            return G_SOURCE_REMOVE;
        },
        nullptr, nullptr);
}

} // namespace telvane::testhooks
