// A window that a page opens (target=_blank, window.open, "Open Link in New Window"): a plain
// window of the program, titled by its page, whose view shares the pane's session. It comes up
// over the window it was opened from, at that window's size or the page's, and Ctrl+W closes it.
#pragma once

#include "ViewHost.h"

#include <memory>
#include <vector>

namespace telvane::browser {

class PopupWindow {
public:
    // Made in answer to the engine's request for a new view related to opener; shown when the
    // engine says it is ready. Deletes itself when its window is closed.
    PopupWindow(WebKitWebView* opener, const HostOptions& options);
    ~PopupWindow();
    PopupWindow(const PopupWindow&) = delete;
    PopupWindow& operator=(const PopupWindow&) = delete;

    WebKitWebView* View() const { return view_; }
    GtkWindow* Window() const { return GTK_WINDOW(window_.get()); }
    ViewHost& Host() { return *host_; }

    // The application's open ones.
    static const std::vector<PopupWindow*>& All();
    static void CloseAll();
    static void CloseAll(std::vector<PopupWindow*>& list);

private:
    void OnReadyToShow(WebKitWebView*);
    void OnClose(WebKitWebView*);
    void OnTitle(GObject*, GParamSpec*);
    void OnLoadChanged(WebKitWebView*, WebKitLoadEvent);
    gboolean OnLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar*, GError*);
    gboolean OnDelete(GtkWidget*, GdkEvent*);
    gboolean OnKeyPress(GtkWidget*, GdkEventKey*);
    // Its size and place: over the window it was opened from, cascaded, on the work area.
    void Place(const GdkRectangle& asked);
    void OnDestroy(GtkWidget*);
    void UpdateTitle();

    telvane::ui::WeakPtr<GtkWidget> window_;
    telvane::ui::WeakPtr<GtkWidget> parent_; // the opener's window
    WebKitWebView* view_ = nullptr;
    std::unique_ptr<ViewHost> host_;
    telvane::ui::SignalConnections signals_;
    bool committed_ = false;
    bool retitled_ = false;
};

} // namespace telvane::browser
