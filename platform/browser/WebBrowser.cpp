#include "WebBrowser.h"

#include "BrowserSession.h"
#include "Downloads.h"
#include "EngineSettings.h"
#include "PopupWindow.h"
#include "SunkenFrame.h"

#include "platform/ui/Application.h"
#include "platform/ui/TextDomain.h"

#include <glib/gi18n-lib.h>

#include <stdexcept>
#include <utility>

namespace telvane::browser {

namespace {
constexpr int kBorderWidth = 2;

// The application's panes: how many there are, and whether the program's first page has been
// asked for.
struct Panes {
    int count = 0;
    bool firstPageAsked = false;
};
} // namespace

TWebBrowser::TWebBrowser(telvane::ui::TComponent* owner) : TWinControl(owner) {
    if (telvane::ui::Application) ++telvane::ui::Application->State<Panes>().count;
    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context",
                                         BrowserSession::Get().Context(), nullptr));
    telvane_engine_set_up_view(view_);
    host_ = std::make_unique<ViewHost>(view_, HostOptions{});

    frame_ = tv_sunken_frame_new();
    gtk_container_add(GTK_CONTAINER(frame_), host_->Widget());
    gtk_widget_show(GTK_WIDGET(view_));
    tv_sunken_frame_set_band(TV_SUNKEN_FRAME(frame_), kBorderWidth);
    tv_sunken_frame_set_painter(TV_SUNKEN_FRAME(frame_), &TWebBrowser::PaintBorderThunk, this);
    tabStop_ = true;
    SetWidget(frame_);
    // The form hands its first focus to the control's widget; the page is where it belongs.
    gtk_widget_set_can_focus(frame_, TRUE);
    signals_.Connect<&TWebBrowser::OnFrameGrabFocus>(frame_, "grab-focus", this);
    signals_.Connect<&TWebBrowser::OnFrameFocusIn>(frame_, "focus-in-event", this);
}

TWebBrowser::~TWebBrowser() {
    if (pendingIdle_) g_source_remove(pendingIdle_);
    ReleaseStartup();
    host_.reset();
    Panes* panes =
        telvane::ui::Application ? telvane::ui::Application->FindState<Panes>() : nullptr;
    if (panes && --panes->count == 0) {
        // The last pane goes with the program: so do the windows and downloads it started.
        PopupWindow::CloseAll();
        Downloads::CancelAll();
    }
}

void TWebBrowser::SetBorder(bool on) {
    border_ = on;
    tv_sunken_frame_set_band(TV_SUNKEN_FRAME(frame_), on ? kBorderWidth : 0);
}

void TWebBrowser::PaintBorderThunk(TvSunkenFrame*, cairo_t* cr, int width, int height,
                                   gpointer self) {
    telvane::ui::Guarded([&] { static_cast<TWebBrowser*>(self)->PaintBorder(cr, width, height); });
}

void TWebBrowser::PaintBorder(cairo_t* cr, double width, double height) {
    if (Painter() && Painter()->Paint(this, cr)) return;
    using namespace telvane::ui;
    // The classic client edge: a shadow ring outside a dark one, lit from the top left.
    auto ring = [&](double inset, TColor topLeft, TColor bottomRight) {
        double x0 = inset + 0.5, y0 = inset + 0.5;
        double x1 = width - inset - 0.5, y1 = height - inset - 0.5;
        SetSourceColor(cr, topLeft);
        cairo_move_to(cr, x0, y1);
        cairo_line_to(cr, x0, y0);
        cairo_line_to(cr, x1, y0);
        cairo_stroke(cr);
        SetSourceColor(cr, bottomRight);
        cairo_move_to(cr, x1, y0);
        cairo_line_to(cr, x1, y1);
        cairo_line_to(cr, x0, y1);
        cairo_stroke(cr);
    };
    cairo_save(cr);
    cairo_set_line_width(cr, 1);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    ring(0, clBtnShadow, clBtnHighlight);
    ring(1, cl3DDkShadow, cl3DLight);
    cairo_restore(cr);
}

void TWebBrowser::OnFrameGrabFocus(GtkWidget* frame) {
    g_signal_stop_emission_by_name(frame, "grab-focus");
    gtk_widget_grab_focus(GTK_WIDGET(view_));
}

gboolean TWebBrowser::OnFrameFocusIn(GtkWidget*, GdkEventFocus*) {
    gtk_widget_grab_focus(GTK_WIDGET(view_));
    return FALSE;
}

namespace {
// The longest a load waits for the window's first frame.
constexpr guint kLatestStartMs = 300;
} // namespace

void TWebBrowser::Navigate2(const std::string& url) {
    // The engine takes any text and fails later; an address it could never load is refused here,
    // where the caller can still hear of it.
    GError* error = nullptr;
    GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, &error);
    if (!uri) {
        // TRANSLATORS: the address, then why it cannot be read.
        std::string msg = telvane::ui::FormatText(_("Cannot open the address %s: %s"), url.c_str(),
                                                  error->message);
        g_error_free(error);
        throw std::runtime_error(msg);
    }
    const char* scheme = g_uri_get_scheme(uri);
    const char* host = g_uri_get_host(uri);
    bool web = scheme && (g_ascii_strcasecmp(scheme, "http") == 0 ||
                          g_ascii_strcasecmp(scheme, "https") == 0);
    bool ok = !web || (host && *host);
    // The first page's host is the report service's: a page from elsewhere is shown as such.
    if (ok && web && telvane::ui::Application &&
        !telvane::ui::Application->State<Panes>().firstPageAsked)
        ViewHost::SetReportHost(host);
    g_uri_unref(uri);
    if (!ok)
        throw std::runtime_error(telvane::ui::FormatText(
            _("Cannot open the address %s: it names no host"), url.c_str()));
    // The program's first page is part of its start-up; the desktop session waits for it.
    if (telvane::ui::Application &&
        !std::exchange(telvane::ui::Application->State<Panes>().firstPageAsked, true)) {
        telvane::ui::Application->HoldStartup();
        holdingStartup_ = true;
        loadChanged_ =
            signals_.Connect<&TWebBrowser::OnFirstLoadChanged>(view_, "load-changed", this);
    }
    // Starting the engine's web process (in its sandbox) holds this thread up for a while: when
    // the window is still to be shown, it starts once the window's first frame is drawn.
    GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view_));
    if (GTK_IS_WINDOW(top) && !gtk_widget_get_mapped(top) && pendingUri_.empty()) {
        pendingUri_ = url;
        pendingDraw_ = signals_.Connect<&TWebBrowser::OnToplevelDrawn>(top, "draw", this, true);
        // A window that is never drawn (covered, on another desktop) must still get its page.
        pendingIdle_ = g_timeout_add(kLatestStartMs, &TWebBrowser::StartPendingLoad, this);
        return;
    }
    webkit_web_view_load_uri(view_, url.c_str());
}

gboolean TWebBrowser::OnToplevelDrawn(GtkWidget*, cairo_t*) {
    signals_.Disconnect(std::exchange(pendingDraw_, 0));
    if (pendingIdle_) g_source_remove(pendingIdle_);
    pendingIdle_ =
        g_idle_add_full(G_PRIORITY_HIGH_IDLE, &TWebBrowser::StartPendingLoad, this, nullptr);
    return FALSE;
}

void TWebBrowser::OnFirstLoadChanged(WebKitWebView*, WebKitLoadEvent event) {
    // A failed load ends with "finished" too.
    if (event == WEBKIT_LOAD_FINISHED) ReleaseStartup();
}

void TWebBrowser::ReleaseStartup() {
    signals_.Disconnect(std::exchange(loadChanged_, 0));
    if (!holdingStartup_) return;
    holdingStartup_ = false;
    if (telvane::ui::Application) telvane::ui::Application->ReleaseStartup();
}

gboolean TWebBrowser::StartPendingLoad(gpointer self) {
    auto* b = static_cast<TWebBrowser*>(self);
    b->pendingIdle_ = 0;
    b->signals_.Disconnect(std::exchange(b->pendingDraw_, 0));
    std::string uri = std::move(b->pendingUri_);
    b->pendingUri_.clear();
    if (!uri.empty()) webkit_web_view_load_uri(b->view_, uri.c_str());
    return G_SOURCE_REMOVE;
}

} // namespace telvane::browser
