#include "PopupWindow.h"

#include "DialogRetitler.h"
#include "ForeignText.h"

#include "platform/ui/Application.h"

#include <algorithm>

namespace telvane::browser {

namespace {
// The application's list of the pages' windows; those still open when it goes are closed.
struct OpenPopups {
    std::vector<PopupWindow*> all;
    OpenPopups() = default;
    OpenPopups(const OpenPopups&) = delete;
    OpenPopups& operator=(const OpenPopups&) = delete;
    ~OpenPopups() { PopupWindow::CloseAll(all); }
};

OpenPopups* Found() {
    return telvane::ui::Application ? telvane::ui::Application->FindState<OpenPopups>() : nullptr;
}

constexpr int kDefaultWidth = 800, kDefaultHeight = 600;

// Destroys the window once the events now being handled are done with it.
void DestroyLater(GtkWidget* window) {
    g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE,
        [](gpointer w) -> gboolean {
            gtk_widget_destroy(GTK_WIDGET(w));
            return G_SOURCE_REMOVE;
        },
        g_object_ref(window), g_object_unref);
}
} // namespace

PopupWindow::PopupWindow(WebKitWebView* opener, const HostOptions& options) {
    view_ = WEBKIT_WEB_VIEW(webkit_web_view_new_with_related_view(opener));
    g_object_ref_sink(view_);
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window_.get()), kDefaultWidth, kDefaultHeight);
    host_ = std::make_unique<ViewHost>(view_, options);
    gtk_container_add(GTK_CONTAINER(window_.get()), host_->Widget());
    signals_.Connect<&PopupWindow::OnReadyToShow>(view_, "ready-to-show", this);
    signals_.Connect<&PopupWindow::OnClose>(view_, "close", this);
    signals_.Connect<&PopupWindow::OnTitle>(view_, "notify::title", this);
    signals_.Connect<&PopupWindow::OnTitle>(view_, "notify::uri", this);
    signals_.Connect<&PopupWindow::OnLoadChanged>(view_, "load-changed", this);
    // After the host's own handler, which leaves this case alone.
    signals_.Connect<&PopupWindow::OnLoadFailed>(view_, "load-failed", this, true);
    signals_.Connect<&PopupWindow::OnDestroy>(window_, "destroy", this);
    signals_.Connect<&PopupWindow::OnDelete>(window_, "delete-event", this);
    if (options.retitleDialogs) {
        DialogRetitler::Watch(GTK_WINDOW(window_.get()));
        retitled_ = true;
    }
    if (telvane::ui::Application) telvane::ui::Application->State<OpenPopups>().all.push_back(this);
}

PopupWindow::~PopupWindow() {
    if (OpenPopups* open = Found()) std::erase(open->all, this);
    signals_.DisconnectAll();
    host_.reset();
    if (retitled_) DialogRetitler::Unwatch(GTK_WINDOW(window_.get()));
    g_object_unref(view_);
}

const std::vector<PopupWindow*>& PopupWindow::All() {
    static const std::vector<PopupWindow*> none;
    OpenPopups* open = Found();
    return open ? open->all : none;
}

void PopupWindow::CloseAll() {
    if (OpenPopups* open = Found()) CloseAll(open->all);
}

void PopupWindow::CloseAll(std::vector<PopupWindow*>& list) {
    while (!list.empty()) {
        PopupWindow* last = list.back();
        gtk_widget_destroy(last->window_); // its "destroy" deletes it
        // Out of the list already when it was (its own state is gone at the very end).
        if (!list.empty() && list.back() == last) list.pop_back();
    }
}

void PopupWindow::OnReadyToShow(WebKitWebView*) {
    WebKitWindowProperties* props = webkit_web_view_get_window_properties(view_);
    GdkRectangle g{};
    webkit_window_properties_get_geometry(props, &g);
    if (g.width > 0 && g.height > 0)
        gtk_window_set_default_size(GTK_WINDOW(window_.get()), g.width, g.height);
    if (g.x > 0 || g.y > 0) {
        // Where the page asked, but on the screen: a window out of sight whose dialog holds the
        // other pages of its process would leave the user nothing to answer.
        GdkRectangle area{};
        GdkDisplay* display = gtk_widget_get_display(window_);
        if (GdkMonitor* m = gdk_display_get_primary_monitor(display)
                                ? gdk_display_get_primary_monitor(display)
                                : gdk_display_get_monitor(display, 0))
            gdk_monitor_get_workarea(m, &area);
        int w = g.width > 0 ? g.width : kDefaultWidth, h = g.height > 0 ? g.height : kDefaultHeight;
        int x = g.x, y = g.y;
        if (area.width > 0 && area.height > 0) {
            x = std::clamp(x, area.x, std::max(area.x, area.x + area.width - w));
            y = std::clamp(y, area.y, std::max(area.y, area.y + area.height - h));
        }
        gtk_window_move(GTK_WINDOW(window_.get()), x, y);
    }
    UpdateTitle();
    gtk_widget_show_all(window_);
    gtk_window_present(GTK_WINDOW(window_.get()));
}

void PopupWindow::OnClose(WebKitWebView*) {
    gtk_widget_destroy(window_);
}

void PopupWindow::OnTitle(GObject*, GParamSpec*) {
    UpdateTitle();
}

void PopupWindow::UpdateTitle() {
    const char* title = webkit_web_view_get_title(view_);
    if (!title || !*title) title = webkit_web_view_get_uri(view_);
    // The page's title, with nothing in it unseen (a direction override would turn it around).
    gtk_window_set_title(GTK_WINDOW(window_.get()), title && *title ? Visible(title).c_str() : "");
}

void PopupWindow::OnLoadChanged(WebKitWebView*, WebKitLoadEvent event) {
    if (event == WEBKIT_LOAD_COMMITTED) committed_ = true;
}

gboolean PopupWindow::OnLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar*, GError* error) {
    // A new window whose first address turned out to be a download has nothing to show.
    if (!committed_ && g_error_matches(error, WEBKIT_POLICY_ERROR,
                                       WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE))
        DestroyLater(window_);
    return FALSE;
}

gboolean PopupWindow::OnDelete(GtkWidget*, GdkEvent*) {
    if (host_->OpenDialogs() == 0) return FALSE;
    // The page's dialogs go first, as cancelled; one of them (print()) may hold the engine in a
    // wait of its own, so the window goes once that is over.
    host_->Dialogs().CloseAll();
    DestroyLater(window_);
    return TRUE;
}

void PopupWindow::OnDestroy(GtkWidget*) {
    delete this;
}

} // namespace telvane::browser
