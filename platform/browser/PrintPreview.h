// The print dialog's preview: the engine prints the page with the dialog's current settings
// into a PDF in a private temporary folder, which is read into memory and removed at once, and
// its pages are shown one at a time, rendered as they are looked at (a few kept), at the
// screen's device scale. Its Print and Save as PDF use the same settings. It is a modal window
// over the print dialog only (the two share a window group of their own, so that the program's
// other windows, the main window's close among them, keep working).
//
// Also here: the print choices kept for the next print and run, in the program's data folder
// beside the engine's web data.
#pragma once

#include "PreviewRules.h"

#include "platform/ui/GObjectPtr.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

typedef struct _PopplerDocument PopplerDocument;

namespace telvane::probe {
class Describer;
}

namespace telvane::browser {
struct PdfLibrary;

class PrintPreview {
public:
    struct Hooks {
        std::function<void()> print; // the user chose Print: print as the dialog says
        std::function<void(const std::string&)> saved; // the pages were saved as this PDF
        std::function<void()> closed; // the preview is to go (its owner deletes it)
    };
    // op: the operation to lay the pages out with; null for one of its own. The page's print()
    // gives its own, the one operation the engine runs while the page waits in print().
    PrintPreview(WebKitWebView* view, WebKitPrintOperation* op, GtkWindow* over,
                 GtkPrintSettings* settings, GtkPageSetup* setup, Hooks hooks);
    ~PrintPreview();
    PrintPreview(const PrintPreview&) = delete;
    PrintPreview& operator=(const PrintPreview&) = delete;

    // The open previews, oldest first.
    static const std::vector<PrintPreview*>& Open();

private:
    // The test build reads its widgets, timings and render counts, which no other code should.
    friend class telvane::probe::Describer;

    enum class Post { None, Print, Close };
    void BuildWindow(GtkWindow* over);
    void StartLayout(WebKitWebView* view, WebKitPrintOperation* op, GtkPrintSettings* settings,
                     GtkPageSetup* setup);
    void RemoveTemporary();
    void ShowFailure(const std::string& detail);
    void ShowPages();
    void GoTo(int page);
    void SetZoom(PreviewZoom zoom);
    // Ctrl+plus (steps > 0), Ctrl+minus (< 0) from the scale shown.
    void StepZoom(int steps);
    void Relayout();
    // The page drawn at the current scale, from the cache or rendered now.
    cairo_surface_t* Rendered(int page);
    void DropRendered();
    void Later(Post what);
    void SaveAsPdf();
    void Prefetch();
    bool PageSize(int page, double& width, double& height) const;

    void OnFinished(WebKitPrintOperation*);
    void OnFailed(WebKitPrintOperation*, GError*);
    gboolean OnDraw(GtkWidget*, cairo_t*);
    gboolean OnKey(GtkWidget*, GdkEventKey*);
    gboolean OnDelete(GtkWidget*, GdkEvent*);
    gboolean OnScroll(GtkWidget*, GdkEventScroll*);
    void OnViewAllocated(GtkWidget*, GdkRectangle*);
    void OnScaleChanged(GObject*, GParamSpec*);
    void OnButton(GtkButton*);
    void OnZoomToggled(GtkToggleButton*);
    void OnPageNumber(GtkSpinButton*);
    void OnSaveResponse(GtkDialog*, gint);
    static gboolean OnPosted(gpointer self);
    static gboolean OnRelayoutDue(gpointer self);
    static gboolean OnPrefetchDue(gpointer self);

    Hooks hooks_;
    telvane::ui::SignalConnections signals_;
    telvane::ui::GObjectPtr<GtkWindowGroup> group_;
    telvane::ui::WeakPtr<GtkWindow> over_;
    telvane::ui::WeakPtr<GtkWidget> window_;
    telvane::ui::WeakPtr<GtkWidget> stack_, message_, spinner_, scroller_, area_, pageLabel_;
    telvane::ui::WeakPtr<GtkWidget> first_, previous_, next_, last_, fitWidth_, fitPage_, actual_;
    telvane::ui::WeakPtr<GtkWidget> percent_;
    telvane::ui::WeakPtr<GtkWidget> pageBefore_, pageNumber_; // the box typed into, and its words
    telvane::ui::WeakPtr<GtkWidget> save_, print_, close_;
    telvane::ui::WeakPtr<GtkWidget> chooser_, notice_;
    telvane::ui::WeakPtr<WebKitWebView> view_;
    WebKitPrintOperation* op_ = nullptr; // while the engine lays the pages out
    std::string dir_, file_;             // the private temporary folder and its PDF
    std::string madeDir_;                // the folder's name, for the probe
    GBytes* pdf_ = nullptr;
    const PdfLibrary* pdfLib_ = nullptr; // opened as the first preview's pages come
    PopplerDocument* doc_ = nullptr;
    std::string failure_;
    std::string printer_, paper_, orientation_; // as the dialog had them

    int pages_ = 0;
    int page_ = 0;
    PreviewZoom zoom_ = PreviewZoom::FitPage;
    double stepped_ = 0; // the scale Ctrl+plus or minus chose; 0 while a zoom button holds
    telvane::ui::GObjectPtr<GtkWidget> steppedButton_; // the zoom group's unshown fourth
    double scale_ = 1.0;
    int viewWidth_ = 0, viewHeight_ = 0;
    bool syncing_ = false;
    std::map<int, cairo_surface_t*> surfaces_;
    RecentPages recent_{4};
    int renderedDeviceScale_ = 0;
    double lastRenderMs_ = 0;
    int renders_ = 0;

    gint64 startedAt_ = 0;
    gint64 firstShownAt_ = 0; // the first page's first drawing
    gint64 pageShownAt_ = 0;  // the page's first drawing since it was turned to
    Post post_ = Post::None;
    guint postSource_ = 0, relayoutSource_ = 0, prefetchSource_ = 0;
};

// The print choices kept from the last print: put into settings and setup (either may be null),
// and kept from them: the printer, paper, orientation, scale, two-sided printing, the collate
// box and the folder printed or saved to. With settings, GTK's file printer proposes a file
// named after title (the report's) in that folder, one that is not there yet.
void ApplyPrintChoices(GtkPrintSettings* settings, GtkPageSetup* setup, const char* title);
// savedFile: the file the preview saved, whose folder is kept instead of the file printer's.
void KeepPrintChoices(GtkPrintSettings* settings, GtkPageSetup* setup,
                      const std::string& savedFile = {});
// Where they are kept; empty when the program keeps no data.
std::string PrintChoicesFile();
// The folder to propose a report's file in: the last one printed or saved to, else the user's
// documents or home folder.
std::string ReportFolder();
// The name to propose there for a report titled title.
std::string ProposedReportFile(const std::string& folder, const char* title);

} // namespace telvane::browser
