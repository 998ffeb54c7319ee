#include "PopupWindow.h"

#include "DialogRetitler.h"
#include "ForeignText.h"

#include "platform/ui/Application.h"
#include "platform/ui/TextDomain.h"

#include <glib/gi18n-lib.h>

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
constexpr int kCascadeStep = 28, kCascadeSteps = 8;
constexpr int kUnasked = 101;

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
    // The engine reports the new window's own size as the page's wish where the page gave none
    // (raised to its least, 100): a size no page asks for tells the two apart once it is ready.
    gtk_window_set_default_size(GTK_WINDOW(window_.get()), kUnasked, kUnasked);
    if (GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(opener)); GTK_IS_WINDOW(top))
        parent_ = top;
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
    // Before the page and the window's own keys.
    signals_.Connect<&PopupWindow::OnKeyPress>(window_, "key-press-event", this);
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
    if (g.width == kUnasked) g.width = 0;
    if (g.height == kUnasked) g.height = 0;
    Place(g);
    UpdateTitle();
    gtk_widget_show_all(window_);
    gtk_window_present(GTK_WINDOW(window_.get()));
}

void PopupWindow::Place(const GdkRectangle& asked) {
    GtkWindow* w = GTK_WINDOW(window_.get());
    GtkWindow* parent =
        parent_ && gtk_widget_get_visible(parent_.get()) ? GTK_WINDOW(parent_.get()) : nullptr;
    GdkDisplay* display = gtk_widget_get_display(window_);
    GdkMonitor* monitor = nullptr;
    if (parent && gtk_widget_get_window(GTK_WIDGET(parent)))
        monitor =
            gdk_display_get_monitor_at_window(display, gtk_widget_get_window(GTK_WIDGET(parent)));
    if (!monitor) monitor = gdk_display_get_primary_monitor(display);
    if (!monitor) monitor = gdk_display_get_monitor(display, 0);
    GdkRectangle area{};
    if (monitor) gdk_monitor_get_workarea(monitor, &area);
    if (area.width <= 0 || area.height <= 0) {
        gtk_window_set_default_size(w, asked.width > 0 ? asked.width : kDefaultWidth,
                                    asked.height > 0 ? asked.height : kDefaultHeight);
        return;
    }
    int px = area.x, py = area.y, pw = kDefaultWidth, ph = kDefaultHeight;
    if (parent) {
        gtk_window_get_position(parent, &px, &py);
        gtk_window_get_size(parent, &pw, &ph);
    }
    // A report is read at the size the list was read at; each further window steps down and
    // right of the last, so that all of them show a corner.
    int open = int(All().size()) - 1;
    int step = kCascadeStep * (1 + std::max(0, open) % kCascadeSteps);
    int width = asked.width > 0 ? asked.width : std::max(kDefaultWidth, pw - step);
    int height = asked.height > 0 ? asked.height : std::max(kDefaultHeight, ph - step);
    width = std::min(width, area.width);
    height = std::min(height, area.height);
    int x = px + step, y = py + step;
    // Where the page asked, if it did: a window out of sight whose dialog holds the other pages
    // of its process would leave the user nothing to answer, so it stays on the work area too.
    if (asked.x > 0 || asked.y > 0) x = asked.x, y = asked.y;
    x = std::clamp(x, area.x, area.x + area.width - width);
    y = std::clamp(y, area.y, area.y + area.height - height);
    gtk_window_set_default_size(w, width, height);
    gtk_window_move(w, x, y);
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
    std::string text = title && *title ? Visible(title) : "";
    // A window of another site says whose it is where every window says it.
    std::string other = ViewHost::OtherSite(webkit_web_view_get_uri(view_));
    if (!other.empty())
        // TRANSLATORS: the page's title, then the other site's host name.
        text = telvane::ui::FormatText(_("%s (from %s)"), text.c_str(), other.c_str());
    gtk_window_set_title(GTK_WINDOW(window_.get()), text.c_str());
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

gboolean PopupWindow::OnKeyPress(GtkWidget*, GdkEventKey* e) {
    if (AcceleratorFor(e->keyval, e->state, false) != BrowserCommand::CloseWindow) return FALSE;
    // As the window manager's close: the page's dialogs go first.
    gtk_window_close(GTK_WINDOW(window_.get()));
    return TRUE;
}

void PopupWindow::OnDestroy(GtkWidget*) {
    delete this;
}

} // namespace telvane::browser
