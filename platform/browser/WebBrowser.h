// The browser pane: a WebKit view as a control, inside the control's sunken 3-D border, with
// the browser control's own behaviour around it (ViewHost).
#pragma once

#include "SunkenFrame.h"
#include "ViewHost.h"

#include "platform/ui/Control.h"

#include <webkit2/webkit2.h>

#include <memory>

namespace telvane::browser {

using telvane::ui::LayoutValue;
using telvane::ui::LoadContext;

class TWebBrowser : public telvane::ui::TWinControl {
    TELVANE_COMPONENT(TWebBrowser)
    explicit TWebBrowser(telvane::ui::TComponent* owner);
    ~TWebBrowser() override;

    WebKitWebView* View() const { return view_; }
    ViewHost& Host() const { return *host_; }
    // Sends the view to an address; throws when the address cannot be loaded at all.
    void Navigate2(const std::string& url);

    // The sunken 3-D border around the page.
    bool Border() const { return border_; }
    void SetBorder(bool on);

protected:
    WebKitWebView* view_ = nullptr;
    std::unique_ptr<ViewHost> host_;

private:
    static void PaintBorderThunk(TvSunkenFrame*, cairo_t* cr, int width, int height, gpointer self);
    void PaintBorder(cairo_t* cr, double width, double height);
    void OnFrameGrabFocus(GtkWidget*);
    gboolean OnFrameFocusIn(GtkWidget*, GdkEventFocus*);
    gboolean OnToplevelDrawn(GtkWidget*, cairo_t*);
    static gboolean StartPendingLoad(gpointer self);
    void OnFirstLoadChanged(WebKitWebView*, WebKitLoadEvent event);
    void ReleaseStartup();
    bool holdingStartup_ = false;
    gulong loadChanged_ = 0;
    GtkWidget* frame_ = nullptr;
    // An address handed over before the window was first drawn, and what waits for that.
    std::string pendingUri_;
    gulong pendingDraw_ = 0;
    guint pendingIdle_ = 0;
    bool border_ = true;
};

} // namespace telvane::browser
