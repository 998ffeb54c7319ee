/*
 * Shows the pages a web view would print: the engine prints them into a PDF in a temporary folder,
 * and Poppler draws that PDF. The constructor builds the window and starts the printing; OnFailed
 * and OnFinished receive the outcome and lead to either a message or the pages. From then on a
 * change of page, zoom or view size ends in Relayout, which settles the scale, while OnDraw paints
 * from a small cache that Rendered fills. Print and Close reach the owner through an idle
 * callback. The free functions carry the user's choices between a settings file and GTK's print
 * objects.
 */
#include "PrintPreview.h"

#include "BrowserSession.h"
#include "PdfLibrary.h"
#include "PdfText.h"

#include "platform/ui/TextDomain.h"

#include <glib/gi18n-lib.h>
#include <glib/gstdio.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace telvane::browser {

using telvane::ui::FormatText;

namespace {

// Pixels around the page in the view.
constexpr int kMargin = 12;

// Made on the heap and never freed, so the list still exists if a preview is destroyed while the
// program's static objects are going away.
std::vector<PrintPreview*>& OpenPreviews() {
    static auto* list = new std::vector<PrintPreview*>();
    return *list;
}

// GTK's own printer that writes a file; the engine finds the printer by this name, which GTK
// gives in the user's language.
const char* FilePrinterName() {
    // The lookup goes to GTK's own text domain, not this program's, because the result has to
    // equal the string GTK itself shows.
    return g_dgettext("gtk30", "Print to File");
}

// These are the words PrintChoices::Parse accepts. A new one must be added there and in
// OrientationOf, or it is lost when the file is read.
const char* OrientationName(GtkPageOrientation o) {
    switch (o) {
    case GTK_PAGE_ORIENTATION_LANDSCAPE:
        return "landscape";
    case GTK_PAGE_ORIENTATION_REVERSE_PORTRAIT:
        return "reverse-portrait";
    case GTK_PAGE_ORIENTATION_REVERSE_LANDSCAPE:
        return "reverse-landscape";
    case GTK_PAGE_ORIENTATION_PORTRAIT:
    default:
        return "portrait";
    }
}

// An unknown or empty name falls to portrait. ApplyPrintChoices tests for an empty one first, so
// that no stored choice does not turn into a choice of portrait.
GtkPageOrientation OrientationOf(const std::string& name) {
    if (name == "landscape") return GTK_PAGE_ORIENTATION_LANDSCAPE;
    if (name == "reverse-portrait") return GTK_PAGE_ORIENTATION_REVERSE_PORTRAIT;
    if (name == "reverse-landscape") return GTK_PAGE_ORIENTATION_REVERSE_LANDSCAPE;
    return GTK_PAGE_ORIENTATION_PORTRAIT;
}

// A stored paper: one of GTK's named sizes, else a custom size of the stored measures.
GtkPaperSize* PaperOf(const PrintChoices& c) {
    // Null means no stored paper; any other result belongs to the caller, who frees it with
    // gtk_paper_size_free.
    if (c.paper.empty()) return nullptr;
    GList* known = gtk_paper_size_get_paper_sizes(TRUE);
    GtkPaperSize* found = nullptr;
    for (GList* l = known; l; l = l->next) {
        auto* p = static_cast<GtkPaperSize*>(l->data);
        // A copy, because the whole list is freed below together with its sizes.
        if (!found && c.paper == gtk_paper_size_get_name(p)) found = gtk_paper_size_copy(p);
    }
    g_list_free_full(known, reinterpret_cast<GDestroyNotify>(gtk_paper_size_free));
    if (found || !(c.paperWidthMm > 0 && c.paperHeightMm > 0)) return found;
    return gtk_paper_size_new_custom(c.paper.c_str(), c.paper.c_str(), c.paperWidthMm,
                                     c.paperHeightMm, GTK_UNIT_MM);
}

// A button with only an icon has no text for a screen reader, so the name goes to the accessible
// object as well as the tooltip.
GtkWidget* IconButton(const char* icon, const char* name) {
    GtkWidget* b = gtk_button_new_from_icon_name(icon, GTK_ICON_SIZE_BUTTON);
    gtk_widget_set_tooltip_text(b, name);
    atk_object_set_name(gtk_widget_get_accessible(b), name);
    return b;
}

} // namespace

// Empty when the session has no data root. ReadChoices then returns the defaults and
// KeepPrintChoices writes nothing.
std::string PrintChoicesFile() {
    const std::string& root = BrowserSession::Get().DataRoot();
    return root.empty() ? std::string() : root + "/print-settings";
}

namespace {

// A missing or unreadable file gives the defaults, just like a first run.
PrintChoices ReadChoices() {
    std::string path = PrintChoicesFile();
    gchar* text = nullptr;
    if (path.empty() || !g_file_get_contents(path.c_str(), &text, nullptr, nullptr)) return {};
    PrintChoices c = PrintChoices::Parse(text);
    g_free(text);
    return c;
}

bool IsFolder(const std::string& path) {
    return !path.empty() && g_file_test(path.c_str(), G_FILE_TEST_IS_DIR);
}

} // namespace

// The folder of the last print is used only while it still exists, since it may have been deleted
// or unmounted. The documents folder comes next, and the home folder is the last resort.
std::string ReportFolder() {
    std::string kept = ReadChoices().outputFolder;
    if (IsFolder(kept)) return kept;
    const char* docs = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
    if (docs && IsFolder(docs)) return docs;
    return g_get_home_dir();
}

// A null or empty title gives the translated word "Report". With "Sales.pdf" already in the
// folder, the title "Sales" gives "Sales (2).pdf".
std::string ProposedReportFile(const std::string& folder, const char* title) {
    std::string name = ReportFileName(title && *title ? title : "", _("Report"));
    return UnusedFileName(folder, name);
}

// Either object may be null. Printer, paper, orientation, scale and duplex are set only where a
// choice is stored, so the caller's values stay otherwise; collate and the output file are set
// whenever there are settings.
void ApplyPrintChoices(GtkPrintSettings* settings, GtkPageSetup* setup, const char* title) {
    PrintChoices c = ReadChoices();
    if (settings && !c.printer.empty()) gtk_print_settings_set_printer(settings, c.printer.c_str());
    if (GtkPaperSize* paper = PaperOf(c)) {
        if (settings) gtk_print_settings_set_paper_size(settings, paper);
        // This also replaces the margins the setup had with the defaults for the new paper.
        if (setup) gtk_page_setup_set_paper_size_and_default_margins(setup, paper);
        gtk_paper_size_free(paper);
    }
    // Both objects carry an orientation, so both are set to keep the dialog and the page in
    // agreement.
    if (!c.orientation.empty()) {
        if (settings) gtk_print_settings_set_orientation(settings, OrientationOf(c.orientation));
        if (setup) gtk_page_setup_set_orientation(setup, OrientationOf(c.orientation));
    }
    if (!settings) return;
    if (c.scalePercent > 0) gtk_print_settings_set_scale(settings, c.scalePercent);
    if (!c.duplex.empty())
        gtk_print_settings_set_duplex(settings,
                                      c.duplex == "horizontal" ? GTK_PRINT_DUPLEX_HORIZONTAL
                                      : c.duplex == "vertical" ? GTK_PRINT_DUPLEX_VERTICAL
                                                               : GTK_PRINT_DUPLEX_SIMPLEX);
    gtk_print_settings_set_collate(settings, c.collate);
    // GTK's file printer: the report's own name, in the folder of the last print, never the
    // name of a file that is there already.
    std::string folder = ReportFolder();
    std::string file = folder + "/" + ProposedReportFile(folder, title);
    if (gchar* uri = g_filename_to_uri(file.c_str(), nullptr, nullptr)) {
        gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
        g_free(uri);
    }
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
}

// Starts from an empty record, so a printer, scale or duplex missing from the settings is
// forgotten rather than carried over. The output folder does carry over until a newer one is
// found; savedFile, when given, decides it ahead of the settings' output address.
void KeepPrintChoices(GtkPrintSettings* settings, GtkPageSetup* setup,
                      const std::string& savedFile) {
    std::string path = PrintChoicesFile();
    if (path.empty()) return;
    PrintChoices kept = ReadChoices(), c;
    c.outputFolder = kept.outputFolder;
    if (settings) {
        if (const char* printer = gtk_print_settings_get_printer(settings)) c.printer = printer;
        // The getter returns 100 for a missing key, and the duplex getter below returns simplex.
        // Asking for the key first keeps such defaults from being stored as choices.
        if (gtk_print_settings_has_key(settings, GTK_PRINT_SETTINGS_SCALE))
            c.scalePercent = gtk_print_settings_get_scale(settings);
        if (gtk_print_settings_has_key(settings, GTK_PRINT_SETTINGS_DUPLEX)) {
            GtkPrintDuplex d = gtk_print_settings_get_duplex(settings);
            c.duplex = d == GTK_PRINT_DUPLEX_HORIZONTAL ? "horizontal"
                       : d == GTK_PRINT_DUPLEX_VERTICAL ? "vertical"
                                                        : "simplex";
        }
        // The box is greyed (and reads unticked) for one copy: it stays as it was then.
        c.collate = gtk_print_settings_get_n_copies(settings) > 1
                        ? gtk_print_settings_get_collate(settings)
                        : kept.collate;
        if (const char* uri = gtk_print_settings_get(settings, GTK_PRINT_SETTINGS_OUTPUT_URI);
            uri && savedFile.empty())
            if (gchar* file = g_filename_from_uri(uri, nullptr, nullptr)) {
                // Reached only for a file address, as g_filename_from_uri returns null for other
                // kinds; the earlier folder then stays.
                gchar* folder = g_path_get_dirname(file);
                c.outputFolder = folder;
                g_free(folder);
                g_free(file);
            }
    }
    if (!savedFile.empty()) {
        gchar* folder = g_path_get_dirname(savedFile.c_str());
        c.outputFolder = folder;
        g_free(folder);
    }
    if (setup) {
        if (GtkPaperSize* paper = gtk_page_setup_get_paper_size(setup)) {
            // The paper size belongs to the setup and is not freed here. Its measures are stored
            // too, because PaperOf needs them to rebuild a size that is not among GTK's named
            // ones.
            c.paper = gtk_paper_size_get_name(paper);
            c.paperWidthMm = gtk_paper_size_get_width(paper, GTK_UNIT_MM);
            c.paperHeightMm = gtk_paper_size_get_height(paper, GTK_UNIT_MM);
        }
        c.orientation = OrientationName(gtk_page_setup_get_orientation(setup));
    }
    std::string error;
    // A failure here costs only the remembered choices, so it is reported on stderr and the user
    // is not interrupted.
    if (!WritePrivateFile(path, c.Serialize(), error))
        std::fprintf(stderr, "telvane: the print choices are not kept: %s\n", error.c_str());
}

// Both settings and setup may be null. Their names are noted before StartLayout replaces the
// printer in its own copy, so printer_ holds the user's printer and not the one that writes the
// file.
PrintPreview::PrintPreview(WebKitWebView* view, WebKitPrintOperation* op, GtkWindow* over,
                           GtkPrintSettings* settings, GtkPageSetup* setup, Hooks hooks)
    : hooks_(std::move(hooks)), view_(view) {
    startedAt_ = g_get_monotonic_time();
    OpenPreviews().push_back(this);
    if (settings)
        if (const char* printer = gtk_print_settings_get_printer(settings)) printer_ = printer;
    if (setup) {
        if (GtkPaperSize* paper = gtk_page_setup_get_paper_size(setup))
            paper_ = gtk_paper_size_get_name(paper);
        orientation_ = OrientationName(gtk_page_setup_get_orientation(setup));
    }
    BuildWindow(over);
    StartLayout(view, op, settings, setup);
}

PrintPreview::~PrintPreview() {
    std::erase(OpenPreviews(), this);
    // Comes before the widgets are destroyed, so that none of their last signals calls a handler
    // of an object already being taken apart.
    signals_.DisconnectAll();
    // Each pending idle callback holds a bare pointer to this object and would run on freed memory
    // if it were left in the main loop.
    for (guint* s : {&postSource_, &relayoutSource_, &prefetchSource_})
        if (*s) g_source_remove(std::exchange(*s, 0));
    // The chooser and the notice are transient for the preview's window, so they go before it.
    if (chooser_) gtk_widget_destroy(GTK_WIDGET(chooser_.Release()));
    if (notice_) gtk_widget_destroy(GTK_WIDGET(notice_.Release()));
    if (window_) gtk_widget_destroy(GTK_WIDGET(window_.Release()));
    // The print dialog goes back to the program's own group.
    if (over_ && group_) gtk_window_group_remove_window(group_.get(), over_);
    DropRendered();
    if (doc_) g_object_unref(doc_);
    if (pdf_) g_bytes_unref(pdf_);
    if (op_) {
        // The engine is still at it: its file goes as soon as it is done.
        struct Late {
            std::string dir, file;
        };
        // The handler outlives this object, so it gets its own copies of the paths. The closure's
        // destroy notify frees them, whether the handler disconnects itself or the operation goes
        // away first.
        auto* late = new Late{dir_, file_};
        // Once: the page's own operation prints again after it.
        g_signal_connect_data(
            op_, "finished", G_CALLBACK(+[](WebKitPrintOperation* op, gpointer p) {
                auto* l = static_cast<Late*>(p);
                g_unlink(l->file.c_str());
                g_rmdir(l->dir.c_str());
                g_signal_handlers_disconnect_by_data(op, p); // l is gone now
                g_object_unref(op);
            }),
            late, [](gpointer p, GClosure*) { delete static_cast<Late*>(p); }, GConnectFlags(0));
        op_ = nullptr; // its reference is the handler's now
        // With dir_ empty, RemoveTemporary below does nothing and leaves the folder to the handler
        // above.
        dir_.clear();
    }
    RemoveTemporary();
}

// Lays out a bar for pages and zoom, a stack that holds either a message or the page, and a row of
// actions. It finishes with the message in view, as nothing has been laid out yet.
void PrintPreview::BuildWindow(GtkWindow* over) {
    over_ = over;
    GtkWidget* w = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    window_ = w;
    auto* win = GTK_WINDOW(w);
    gtk_window_set_title(win, _("Print Preview"));
    gtk_window_set_type_hint(win, GDK_WINDOW_TYPE_HINT_DIALOG);
    gtk_window_set_transient_for(win, over);
    gtk_window_set_destroy_with_parent(win, TRUE);
    gtk_window_set_modal(win, TRUE);
    gtk_window_set_position(win, GTK_WIN_POS_CENTER_ON_PARENT);
    // Modal to the print dialog alone: the grab holds the windows of this group only.
    group_.reset(gtk_window_group_new());
    if (over) gtk_window_group_add_window(group_.get(), over);
    gtk_window_group_add_window(group_.get(), win);
    // Most of the screen's work area: a page of a report is read here, not glanced at.
    int width = 760, height = 900;
    GdkDisplay* display = gtk_widget_get_display(w);
    GdkMonitor* monitor =
        over && gtk_widget_get_window(GTK_WIDGET(over))
            ? gdk_display_get_monitor_at_window(display, gtk_widget_get_window(GTK_WIDGET(over)))
            : gdk_display_get_primary_monitor(display);
    // A work area of 1920 x 1040 gives a window of 1728 x 936. Without a monitor the 760 x 900
    // above stands.
    if (monitor) {
        GdkRectangle area;
        gdk_monitor_get_workarea(monitor, &area);
        width = area.width * 9 / 10;
        height = area.height * 9 / 10;
    }
    gtk_window_set_default_size(win, width, height);

    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_container_add(GTK_CONTAINER(w), box);
    GtkWidget* bar = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    gtk_container_set_border_width(GTK_CONTAINER(bar), 6);
    gtk_box_pack_start(GTK_BOX(box), bar, FALSE, FALSE, 0);

    first_ = IconButton("go-first-symbolic", _("First Page"));
    previous_ = IconButton("go-previous-symbolic", _("Previous Page"));
    next_ = IconButton("go-next-symbolic", _("Next Page"));
    last_ = IconButton("go-last-symbolic", _("Last Page"));
    // "Page [3] of 50": the number a box to type another into, the words around it as the
    // language puts them.
    pageBefore_ = gtk_label_new("");
    // The range of 1 to 1 only holds the place until GoTo sets the real number of pages.
    pageNumber_ = gtk_spin_button_new_with_range(1, 1, 1);
    gtk_spin_button_set_numeric(GTK_SPIN_BUTTON(pageNumber_.get()), TRUE);
    gtk_entry_set_width_chars(GTK_ENTRY(pageNumber_.get()), 4);
    gtk_entry_set_alignment(GTK_ENTRY(pageNumber_.get()), 1);
    atk_object_set_name(gtk_widget_get_accessible(pageNumber_), _("Page number"));
    signals_.Connect<&PrintPreview::OnPageNumber>(pageNumber_, "value-changed", this);
    pageLabel_ = gtk_label_new("");
    gtk_box_pack_start(GTK_BOX(bar), first_, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(bar), previous_, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(bar), pageBefore_, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(bar), pageNumber_, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(bar), pageLabel_, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(bar), next_, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(bar), last_, FALSE, FALSE, 0);

    GtkWidget* zoom = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    gtk_style_context_add_class(gtk_widget_get_style_context(zoom), GTK_STYLE_CLASS_LINKED);
    fitWidth_ = gtk_radio_button_new_with_mnemonic(nullptr, _("Fit _Width"));
    // Made from the first button, the others join its group, so that turning one on turns the rest
    // off.
    fitPage_ = gtk_radio_button_new_with_mnemonic_from_widget(GTK_RADIO_BUTTON(fitWidth_.get()),
                                                              _("Fit P_age"));
    // TRANSLATORS: the page at its real size.
    actual_ = gtk_radio_button_new_with_mnemonic_from_widget(GTK_RADIO_BUTTON(fitWidth_.get()),
                                                             _("_100 %"));
    for (GtkWidget* b : {fitWidth_.get(), fitPage_.get(), actual_.get()}) {
        // Without the indicator a radio button looks like an ordinary button that stays pressed.
        gtk_toggle_button_set_mode(GTK_TOGGLE_BUTTON(b), FALSE);
        gtk_box_pack_start(GTK_BOX(zoom), b, FALSE, FALSE, 0);
        signals_.Connect<&PrintPreview::OnZoomToggled>(b, "toggled", this);
    }
    // The handlers are connected by now, so this runs OnZoomToggled and sets zoom_ to FitPage. The
    // Relayout that follows returns at once because there is no document yet.
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(fitPage_.get()), TRUE);
    // Never shown: active while Ctrl+plus or minus holds the scale, so that no button says
    // another.
    steppedButton_ =
        telvane::ui::RefSink(gtk_radio_button_new_from_widget(GTK_RADIO_BUTTON(fitWidth_.get())));
    gtk_box_pack_end(GTK_BOX(bar), zoom, FALSE, FALSE, 0);
    percent_ = gtk_label_new("");
    gtk_label_set_width_chars(GTK_LABEL(percent_.get()), 6);
    gtk_label_set_xalign(GTK_LABEL(percent_.get()), 1);
    // Widgets packed from the end fill from the right, so the percentage lands to the left of the
    // zoom buttons packed before it.
    gtk_box_pack_end(GTK_BOX(bar), percent_, FALSE, FALSE, 0);

    // The actions in a row of their own below the pages, as in a dialog: the bar above stays
    // narrow enough for a small screen at double density.
    GtkWidget* actions = gtk_button_box_new(GTK_ORIENTATION_HORIZONTAL);
    gtk_button_box_set_layout(GTK_BUTTON_BOX(actions), GTK_BUTTONBOX_END);
    gtk_box_set_spacing(GTK_BOX(actions), 6);
    gtk_container_set_border_width(GTK_CONTAINER(actions), 6);
    save_ = gtk_button_new_with_mnemonic(_("_Save as PDF…"));
    print_ = gtk_button_new_with_mnemonic(_("_Print…"));
    close_ = gtk_button_new_with_mnemonic(_("_Close"));
    gtk_container_add(GTK_CONTAINER(actions), save_);
    gtk_container_add(GTK_CONTAINER(actions), print_);
    gtk_container_add(GTK_CONTAINER(actions), close_);
    gtk_box_pack_end(GTK_BOX(box), actions, FALSE, FALSE, 0);
    for (GtkWidget* b : {first_.get(), previous_.get(), next_.get(), last_.get(), save_.get(),
                         print_.get(), close_.get()})
        signals_.Connect<&PrintPreview::OnButton>(b, "clicked", this);

    stack_ = gtk_stack_new();
    gtk_box_pack_start(GTK_BOX(box), stack_, TRUE, TRUE, 0);
    GtkWidget* wait = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
    gtk_widget_set_valign(wait, GTK_ALIGN_CENTER);
    spinner_ = gtk_spinner_new();
    gtk_spinner_start(GTK_SPINNER(spinner_.get()));
    message_ = gtk_label_new(_("Laying out the pages…"));
    gtk_label_set_line_wrap(GTK_LABEL(message_.get()), TRUE);
    gtk_label_set_justify(GTK_LABEL(message_.get()), GTK_JUSTIFY_CENTER);
    gtk_label_set_max_width_chars(GTK_LABEL(message_.get()), 60);
    gtk_box_pack_start(GTK_BOX(wait), spinner_, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(wait), message_, FALSE, FALSE, 0);
    gtk_stack_add_named(GTK_STACK(stack_.get()), wait, "message");

    scroller_ = gtk_scrolled_window_new(nullptr, nullptr);
    area_ = gtk_drawing_area_new();
    gtk_widget_set_halign(area_, GTK_ALIGN_CENTER);
    gtk_widget_set_valign(area_, GTK_ALIGN_CENTER);
    // These margins must equal the one Relayout gives to PreviewScale; with larger ones a fitted
    // page would be too big for the view and need scroll bars.
    for (auto f : {gtk_widget_set_margin_start, gtk_widget_set_margin_end,
                   gtk_widget_set_margin_top, gtk_widget_set_margin_bottom})
        f(area_, kMargin);
    // A drawing area takes no focus by default. The page needs it as the resting place for the
    // keyboard, which OnDraw marks with a ring.
    gtk_widget_set_can_focus(area_, TRUE);
    AtkObject* a = gtk_widget_get_accessible(area_);
    atk_object_set_role(a, ATK_ROLE_IMAGE);
    gtk_container_add(GTK_CONTAINER(scroller_.get()), area_);
    gtk_stack_add_named(GTK_STACK(stack_.get()), scroller_, "pages");
    signals_.Connect<&PrintPreview::OnDraw>(area_, "draw", this);
    // The smooth mask brings events that carry distances instead of a direction; OnScroll reads
    // both kinds.
    gtk_widget_add_events(scroller_, GDK_SCROLL_MASK | GDK_SMOOTH_SCROLL_MASK);
    signals_.Connect<&PrintPreview::OnScroll>(scroller_, "scroll-event", this);
    signals_.Connect<&PrintPreview::OnViewAllocated>(scroller_, "size-allocate", this);
    signals_.Connect<&PrintPreview::OnScaleChanged>(w, "notify::scale-factor", this);
    signals_.Connect<&PrintPreview::OnKey>(w, "key-press-event", this);
    signals_.Connect<&PrintPreview::OnDelete>(w, "delete-event", this);

    gtk_widget_show_all(w);
    // Must follow gtk_widget_show_all, because a stack does not switch by name to a child that is
    // still hidden.
    gtk_stack_set_visible_child_name(GTK_STACK(stack_.get()), "message");
    // Print and Close stay usable while the pages are laid out, and also after a failure.
    for (GtkWidget* b : {first_.get(), previous_.get(), next_.get(), last_.get(), save_.get()})
        gtk_widget_set_sensitive(b, FALSE);
    gtk_widget_grab_focus(close_);
}

// Sends the engine's print into a file of our own. The outcome arrives later through the signals;
// only a failure to make the folder is shown from here, and then op_ stays null.
void PrintPreview::StartLayout(WebKitWebView* view, WebKitPrintOperation* op,
                               GtkPrintSettings* settings, GtkPageSetup* setup) {
    GError* error = nullptr;
    // Made for the user alone (0700); the engine's PDF is read and removed as soon as it is
    // written.
    gchar* dir = g_dir_make_tmp("telvane-preview-XXXXXX", &error);
    if (!dir) {
        ShowFailure(error ? error->message : "");
        g_clear_error(&error);
        return;
    }
    // RemoveTemporary clears dir_ once the folder is gone, while madeDir_ keeps the path.
    dir_ = madeDir_ = dir;
    g_free(dir);
    file_ = dir_ + "/pages.pdf";
    gchar* uri = g_filename_to_uri(file_.c_str(), nullptr, nullptr);
    // A copy, so that the printer and output set below do not show up in the caller's own
    // settings.
    GtkPrintSettings* s = settings ? gtk_print_settings_copy(settings) : gtk_print_settings_new();
    gtk_print_settings_set_printer(s, FilePrinterName());
    gtk_print_settings_set(s, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
    gtk_print_settings_set(s, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
    // Entries copied from the caller could name an output as well; with these two removed, the
    // address alone says where the file goes.
    gtk_print_settings_set(s, GTK_PRINT_SETTINGS_OUTPUT_BASENAME, nullptr);
    gtk_print_settings_set(s, GTK_PRINT_SETTINGS_OUTPUT_DIR, nullptr);
    // One copy: more would only repeat the pages.
    gtk_print_settings_set_n_copies(s, 1);
    g_free(uri);
    // Either way op_ owns one reference. OnFinished gives it up, or the destructor's handler does
    // if the preview goes first.
    op_ = op ? WEBKIT_PRINT_OPERATION(g_object_ref(op)) : webkit_print_operation_new(view);
    webkit_print_operation_set_print_settings(op_, s);
    g_object_unref(s);
    if (setup) webkit_print_operation_set_page_setup(op_, setup);
    // Both are connected before the printing starts. The engine emits "finished" after "failed"
    // too, so OnFinished is the single place where the outcome is acted on.
    signals_.Connect<&PrintPreview::OnFailed>(op_, "failed", this);
    signals_.Connect<&PrintPreview::OnFinished>(op_, "finished", this);
    webkit_print_operation_print(op_);
}

// May be called more than once, as an empty dir_ means there is nothing left to do. The file goes
// first because rmdir removes only an empty folder.
void PrintPreview::RemoveTemporary() {
    if (dir_.empty()) return;
    g_unlink(file_.c_str());
    g_rmdir(dir_.c_str());
    dir_.clear();
}

// A failure without a text is stored as "?", since a non-empty failure_ is what tells OnFinished
// that the printing failed.
void PrintPreview::OnFailed(WebKitPrintOperation*, GError* error) {
    failure_ = error && error->message ? error->message : "";
    if (failure_.empty()) failure_ = "?";
}

void PrintPreview::OnFinished(WebKitPrintOperation*) {
    // A failure may be followed by more than one "finished".
    if (!op_) return;
    // Emptying op_ marks the layout as over, both for a repeated signal and for the destructor,
    // which then has no running operation to wait for.
    GObject* op = G_OBJECT(std::exchange(op_, nullptr));
    if (failure_.empty()) {
        gchar* data = nullptr;
        gsize size = 0;
        GError* error = nullptr;
        pdfLib_ = PdfLibrary::Open(failure_);
        // The whole file is read into memory, so the temporary folder can go before the first page
        // is drawn.
        if (pdfLib_ && g_file_get_contents(file_.c_str(), &data, &size, &error)) {
            // Saved as PDF with the page's characters in its text layer (PdfText.h).
            std::string fixed = PdfWithIdeographs(std::string(data, size));
            g_free(data);
            // g_bytes_new copies the data, so the string may go out of scope. The document and
            // SaveAsPdf both work from these bytes, and the saved file is therefore the one that
            // was previewed.
            pdf_ = g_bytes_new(fixed.data(), fixed.size());
            doc_ = pdfLib_->documentNewFromBytes(pdf_, nullptr, &error);
            if (doc_) pages_ = pdfLib_->documentGetNPages(doc_);
        }
        if (error) failure_ = error->message;
        g_clear_error(&error);
        // Catches what ended without a message and without pages, such as a document that opened
        // but is empty.
        if (failure_.empty() && pages_ <= 0) failure_ = _("The engine printed no pages.");
    }
    RemoveTemporary();
    // The engine still holds it while it emits: dropped after.
    g_idle_add(
        [](gpointer p) -> gboolean {
            g_object_unref(p);
            return G_SOURCE_REMOVE;
        },
        op);
    if (!failure_.empty())
        ShowFailure(failure_);
    else
        ShowPages();
}

// Also records the failure when StartLayout calls it directly. Save was never enabled and pages_
// is still 0, so the paging functions do nothing from here on.
void PrintPreview::ShowFailure(const std::string& detail) {
    if (failure_.empty()) failure_ = detail.empty() ? "?" : detail;
    std::string text = _("The pages could not be laid out for printing.");
    if (!detail.empty()) text += "\n\n" + detail;
    gtk_label_set_text(GTK_LABEL(message_.get()), text.c_str());
    gtk_spinner_stop(GTK_SPINNER(spinner_.get()));
    gtk_widget_hide(spinner_);
    gtk_stack_set_visible_child_name(GTK_STACK(stack_.get()), "message");
    gtk_label_set_text(GTK_LABEL(pageLabel_.get()), "");
    gtk_widget_hide(pageNumber_);
}

// The stack is switched before GoTo because Relayout needs the scroller to be mapped. If it has no
// size yet, OnViewAllocated brings the layout once it does.
void PrintPreview::ShowPages() {
    gtk_spinner_stop(GTK_SPINNER(spinner_.get()));
    gtk_stack_set_visible_child_name(GTK_STACK(stack_.get()), "pages");
    gtk_widget_set_sensitive(save_, TRUE);
    GoTo(0);
    gtk_widget_grab_focus(area_);
}

// The size is in points. Both values are zero for a page out of range or one that cannot be
// loaded, and a page without an area counts as a failure.
bool PrintPreview::PageSize(int page, double& width, double& height) const {
    width = height = 0;
    if (!doc_ || page < 0 || page >= pages_) return false;
    PopplerPage* p = pdfLib_->documentGetPage(doc_, page);
    if (!p) return false;
    pdfLib_->pageGetSize(p, &width, &height);
    g_object_unref(p);
    return width > 0 && height > 0;
}

// Page changes of every kind come through here, with a 0-based page that is clamped to the
// document. The labels, number box, buttons and scroll position are brought into line with it.
void PrintPreview::GoTo(int page) {
    if (pages_ <= 0) return;
    // Zero asks OnDraw to note the time at which the new page first appears.
    if (page != page_) pageShownAt_ = 0;
    page_ = std::clamp(page, 0, pages_ - 1);
    std::string name = FormatText(_("Page %d of %d"), page_ + 1, pages_);
    // The words before the page's number and after it, from the same text.
    std::string format = _("Page %d of %d");
    // With 50 pages, "Page %d of %d" splits into "Page " before the box and " of %d" after it,
    // which is then filled in as " of 50". A translation in which "%d" is not found goes after the
    // box as a whole.
    std::size_t at = format.find("%d");
    std::string before = at == std::string::npos ? std::string() : format.substr(0, at);
    std::string after = at == std::string::npos ? format : format.substr(at + 2);
    gtk_label_set_text(GTK_LABEL(pageBefore_.get()), before.c_str());
    gtk_label_set_text(GTK_LABEL(pageLabel_.get()), FormatText(after.c_str(), pages_).c_str());
    // Setting the range or the value emits "value-changed"; the flag keeps OnPageNumber from
    // calling GoTo again from inside this call.
    syncing_ = true;
    gtk_spin_button_set_range(GTK_SPIN_BUTTON(pageNumber_.get()), 1, pages_);
    gtk_spin_button_set_value(GTK_SPIN_BUTTON(pageNumber_.get()), page_ + 1);
    syncing_ = false;
    atk_object_set_name(gtk_widget_get_accessible(area_), name.c_str());
    gtk_widget_set_sensitive(first_, page_ > 0);
    gtk_widget_set_sensitive(previous_, page_ > 0);
    gtk_widget_set_sensitive(next_, page_ < pages_ - 1);
    gtk_widget_set_sensitive(last_, page_ < pages_ - 1);
    // A button that went insensitive under the keyboard's focus leaves it to the page.
    if (GtkWidget* f = gtk_window_get_focus(GTK_WINDOW(window_.get()));
        f && !gtk_widget_is_sensitive(f))
        gtk_widget_grab_focus(area_);
    // Needed even at an unchanged zoom, as the pages of one document may differ in size.
    Relayout();
    GtkScrolledWindow* sw = GTK_SCROLLED_WINDOW(scroller_.get());
    GtkAdjustment* v = gtk_scrolled_window_get_vadjustment(sw);
    // A new page starts at its top. Callers that move backwards by scrolling set the bottom after
    // this call.
    gtk_adjustment_set_value(v, gtk_adjustment_get_lower(v));
    gtk_widget_queue_draw(area_);
}

// Takes the scale from stepped_ when the user has stepped the zoom, else from zoom_ and the size
// of the view, and sizes the drawing area to match. The view's size is noted so that
// OnViewAllocated can tell a real change.
void PrintPreview::Relayout() {
    double w = 0, h = 0;
    if (!PageSize(page_, w, h)) return;
    GtkAllocation a;
    gtk_widget_get_allocation(scroller_, &a);
    // Not laid out yet (just shown): its allocation comes, and the page's size with it.
    if (!gtk_widget_get_mapped(scroller_) || a.width <= 1 || a.height <= 1) return;
    viewWidth_ = a.width;
    viewHeight_ = a.height;
    double scale = stepped_ > 0 ? stepped_ : PreviewScale(zoom_, w, h, a.width, a.height, kMargin);
    // The cache knows its images by page number alone, so a new scale makes all of them stale. The
    // tolerance keeps rounding noise from throwing them away.
    if (std::abs(scale - scale_) > 1e-9) {
        scale_ = scale;
        DropRendered();
    }
    // The scale against the page's real size.
    long percent = std::lround(scale_ / PreviewScale(PreviewZoom::Actual, w, h, 0, 0, 0) * 100);
    gtk_label_set_text(GTK_LABEL(percent_.get()), FormatText("%ld %%", percent).c_str());
    // Widgets are measured in logical pixels, hence a device scale of 1; Rendered applies the real
    // one.
    PixelSize size = PreviewPixels(w, h, scale_, 1);
    gtk_widget_set_size_request(area_, size.width, size.height);
    gtk_widget_queue_draw(area_);
}

// The images and the order of their use must be emptied together, or Use could later name a page
// that has no image.
void PrintPreview::DropRendered() {
    for (auto& [page, surface] : surfaces_)
        cairo_surface_destroy(surface);
    surfaces_.clear();
    recent_.Clear();
}

// Returns the page's image from the cache, drawing it first if needed. The cache keeps ownership:
// the pointer is good only until the next call that may drop an image, and callers must not
// destroy it.
cairo_surface_t* PrintPreview::Rendered(int page) {
    int device = gtk_widget_get_scale_factor(area_);
    // The window may have moved to a screen of another density, where the old images have the
    // wrong number of pixels.
    if (device != renderedDeviceScale_) {
        DropRendered();
        renderedDeviceScale_ = device;
    }
    if (auto it = surfaces_.find(page); it != surfaces_.end()) {
        recent_.Use(page);
        return it->second;
    }
    double w = 0, h = 0;
    if (!PageSize(page, w, h)) return nullptr;
    gint64 t0 = g_get_monotonic_time();
    // Drawn at the screen's own density, so that text stays sharp at GDK_SCALE=2.
    PixelSize px = PreviewPixels(w, h, scale_, device);
    // At a scale of 1 and a density of 2, a page of 595 x 842 points gets an image of 1190 x 1684
    // pixels.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, px.width, px.height);
    cairo_surface_set_device_scale(s, device, device);
    cairo_t* cr = cairo_create(s);
    // A PDF page does not normally paint its own background, so the paper's white is laid down
    // first.
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    // The surface's device scale already covers the density, so only the step from points to
    // logical pixels is left.
    cairo_scale(cr, scale_, scale_);
    PopplerPage* p = pdfLib_->documentGetPage(doc_, page);
    pdfLib_->pageRenderForPrinting(p, cr);
    g_object_unref(p);
    cairo_destroy(cr);
    lastRenderMs_ = double(g_get_monotonic_time() - t0) / 1000.0;
    ++renders_;
    surfaces_[page] = s;
    // The page just drawn goes to the front, so with room for at least one page it is an older
    // image that is dropped.
    if (std::optional<int> gone = recent_.Use(page)) {
        cairo_surface_destroy(surfaces_[*gone]);
        surfaces_.erase(*gone);
    }
    return s;
}

gboolean PrintPreview::OnDraw(GtkWidget* w, cairo_t* cr) {
    // Nothing before the page's size is known from the view's.
    cairo_surface_t* s = doc_ && viewWidth_ > 0 ? Rendered(page_) : nullptr;
    if (!s) return FALSE;
    int width = gtk_widget_get_allocated_width(w), height = gtk_widget_get_allocated_height(w);
    cairo_set_source_surface(cr, s, 0, 0);
    cairo_rectangle(cr, 0, 0, width, height);
    cairo_fill(cr);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.5);
    cairo_set_line_width(cr, 1);
    // The half-pixel offset puts a line one pixel wide exactly on the outermost pixels instead of
    // blurring it over two. The ring below uses 1.5 for its width of 3 for the same reason.
    cairo_rectangle(cr, 0.5, 0.5, width - 1, height - 1);
    cairo_stroke(cr);
    // The keyboard's focus on the page, plainly: a ring in the theme's selection colour.
    if (gtk_widget_has_visible_focus(w)) {
        // This colour stays if the theme does not define the name looked up next.
        GdkRGBA ring{0.21, 0.52, 0.89, 1};
        gtk_style_context_lookup_color(gtk_widget_get_style_context(w), "theme_selected_bg_color",
                                       &ring);
        gdk_cairo_set_source_rgba(cr, &ring);
        cairo_set_line_width(cr, 3);
        cairo_rectangle(cr, 1.5, 1.5, width - 3, height - 3);
        cairo_stroke(cr);
    }
    if (!firstShownAt_) firstShownAt_ = g_get_monotonic_time();
    if (!pageShownAt_) pageShownAt_ = g_get_monotonic_time();
    // The next page is ready before it is asked for.
    if (!prefetchSource_) prefetchSource_ = g_idle_add(&PrintPreview::OnPrefetchDue, this);
    return TRUE;
}

gboolean PrintPreview::OnPrefetchDue(gpointer self) {
    auto* p = static_cast<PrintPreview*>(self);
    // The source ends when this function returns, so its id is cleared first; the destructor would
    // otherwise try to remove a source that no longer exists.
    p->prefetchSource_ = 0;
    telvane::ui::Guarded([p] { p->Prefetch(); });
    return G_SOURCE_REMOVE;
}

// Draws the following page into the cache without asking for a redraw, so it does not set off
// another round. The last page, or a page already cached, needs nothing.
void PrintPreview::Prefetch() {
    if (!doc_ || page_ + 1 >= pages_ || surfaces_.count(page_ + 1)) return;
    Rendered(page_ + 1);
    recent_.Use(page_); // the page shown stays the most recent
}

void PrintPreview::OnViewAllocated(GtkWidget*, GdkRectangle* a) {
    // Compares with the size Relayout last used, so an allocation that leaves the view as it was
    // ends here.
    if (a->width == viewWidth_ && a->height == viewHeight_) return;
    // Not within the allocation itself: the new size request would come back into it.
    if (!relayoutSource_) relayoutSource_ = g_idle_add(&PrintPreview::OnRelayoutDue, this);
}

gboolean PrintPreview::OnRelayoutDue(gpointer self) {
    auto* p = static_cast<PrintPreview*>(self);
    p->relayoutSource_ = 0;
    telvane::ui::Guarded([p] { p->Relayout(); });
    return G_SOURCE_REMOVE;
}

void PrintPreview::OnScaleChanged(GObject*, GParamSpec*) {
    // A redraw is enough: Rendered notices the new density and draws the page afresh.
    gtk_widget_queue_draw(area_);
}

// Each step multiplies the current scale by 1.25, so from 1.0 one step in gives 1.25 and one step
// out gives 0.8. The limits are 10 and 800 percent of the real size. The result stays in force
// over later pages until SetZoom clears it.
void PrintPreview::StepZoom(int steps) {
    if (pages_ <= 0) return;
    const double actual = PreviewScale(PreviewZoom::Actual, 1, 1, 0, 0, 0);
    double scale = scale_ * std::pow(1.25, steps);
    stepped_ = std::clamp(scale, actual * 0.1, actual * 8);
    syncing_ = true;
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(steppedButton_.get()), TRUE);
    syncing_ = false;
    Relayout();
}

void PrintPreview::SetZoom(PreviewZoom zoom) {
    zoom_ = zoom;
    // Relayout prefers a stepped scale, so without this the chosen zoom would have no effect.
    stepped_ = 0;
    syncing_ = true;
    GtkWidget* b = zoom == PreviewZoom::FitWidth  ? fitWidth_.get()
                   : zoom == PreviewZoom::FitPage ? fitPage_.get()
                                                  : actual_.get();
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(b), TRUE);
    syncing_ = false;
    Relayout();
}

// A switch emits "toggled" for the button that goes off as well as for the one that comes on; only
// the latter is acted on. Changes made by SetZoom and StepZoom are skipped through syncing_.
void PrintPreview::OnZoomToggled(GtkToggleButton* b) {
    if (syncing_ || !gtk_toggle_button_get_active(b)) return;
    GtkWidget* w = GTK_WIDGET(b);
    if (w == steppedButton_.get()) return;
    SetZoom(w == fitWidth_.get()  ? PreviewZoom::FitWidth
            : w == fitPage_.get() ? PreviewZoom::FitPage
                                  : PreviewZoom::Actual);
}

void PrintPreview::OnPageNumber(GtkSpinButton* b) {
    if (syncing_) return;
    // The box counts from 1, the pages from 0.
    GoTo(gtk_spin_button_get_value_as_int(b) - 1);
}

void PrintPreview::OnButton(GtkButton* button) {
    GtkWidget* b = GTK_WIDGET(button);
    if (b == first_.get())
        GoTo(PreviewPageAfter(PreviewKey::First, page_, pages_));
    else if (b == previous_.get())
        GoTo(PreviewPageAfter(PreviewKey::Previous, page_, pages_));
    else if (b == next_.get())
        GoTo(PreviewPageAfter(PreviewKey::Next, page_, pages_));
    else if (b == last_.get())
        GoTo(PreviewPageAfter(PreviewKey::Last, page_, pages_));
    else if (b == save_.get())
        SaveAsPdf();
    else if (b == print_.get())
        Later(Post::Print);
    else if (b == close_.get())
        Later(Post::Close);
}

// The order of the tests matters: zoom keys and Escape come before the test for pages, so that
// Escape closes the window even while it is waiting. TRUE keeps a key from GTK, which would
// otherwise use the arrows to move the focus.
gboolean PrintPreview::OnKey(GtkWidget*, GdkEventKey* e) {
    if ((e->state & GDK_CONTROL_MASK) && !(e->state & GDK_MOD1_MASK)) {
        switch (e->keyval) {
        case GDK_KEY_plus:
        // On many keyboards plus is the shifted equals key, so Ctrl with that key works without
        // Shift.
        case GDK_KEY_equal:
        case GDK_KEY_KP_Add:
            StepZoom(1);
            return TRUE;
        case GDK_KEY_minus:
        case GDK_KEY_KP_Subtract:
            StepZoom(-1);
            return TRUE;
        case GDK_KEY_0:
        case GDK_KEY_KP_0:
            SetZoom(PreviewZoom::Actual);
            return TRUE;
        default:
            return FALSE;
        }
    }
    if (e->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK)) return FALSE;
    if (e->keyval == GDK_KEY_Escape) {
        Later(Post::Close);
        return TRUE;
    }
    if (pages_ <= 0) return FALSE;
    // The page number's box takes its own keys; Return there goes to the number typed.
    if (gtk_widget_has_focus(pageNumber_)) {
        if (e->keyval == GDK_KEY_Return || e->keyval == GDK_KEY_KP_Enter) {
            // Takes over the typed text, which emits "value-changed" and so reaches GoTo through
            // OnPageNumber. The focus then moves to the page, where the arrow keys turn pages
            // again.
            gtk_spin_button_update(GTK_SPIN_BUTTON(pageNumber_.get()));
            gtk_widget_grab_focus(area_);
            return TRUE;
        }
        return FALSE;
    }
    GtkAdjustment* v = gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(scroller_.get()));
    double value = gtk_adjustment_get_value(v);
    double top = gtk_adjustment_get_lower(v);
    // The greatest value the adjustment can take: a page 1200 pixels high in a view of 800 can
    // scroll down by 400.
    double bottom = gtk_adjustment_get_upper(v) - gtk_adjustment_get_page_size(v);
    switch (e->keyval) {
    case GDK_KEY_Page_Down:
    case GDK_KEY_KP_Page_Down:
    case GDK_KEY_Right:
    case GDK_KEY_KP_Right:
        GoTo(PreviewPageAfter(PreviewKey::Next, page_, pages_));
        return TRUE;
    case GDK_KEY_Page_Up:
    case GDK_KEY_KP_Page_Up:
    case GDK_KEY_Left:
    case GDK_KEY_KP_Left:
        GoTo(PreviewPageAfter(PreviewKey::Previous, page_, pages_));
        return TRUE;
    case GDK_KEY_Home:
    case GDK_KEY_KP_Home:
        GoTo(PreviewPageAfter(PreviewKey::First, page_, pages_));
        return TRUE;
    case GDK_KEY_End:
    case GDK_KEY_KP_End:
        GoTo(PreviewPageAfter(PreviewKey::Last, page_, pages_));
        return TRUE;
    case GDK_KEY_Down:
    case GDK_KEY_KP_Down:
        // Down the page while there is more of it to see, then on to the next.
        if (value < bottom - 0.5)
            gtk_adjustment_set_value(
                v, std::min(bottom, value + gtk_adjustment_get_step_increment(v)));
        else
            GoTo(PreviewPageAfter(PreviewKey::Next, page_, pages_));
        return TRUE;
    case GDK_KEY_Up:
    case GDK_KEY_KP_Up:
        // The half pixel of tolerance treats a fractional position next to the edge as the edge
        // itself.
        if (value > top + 0.5) {
            gtk_adjustment_set_value(v,
                                     std::max(top, value - gtk_adjustment_get_step_increment(v)));
        } else if (page_ > 0) {
            GoTo(page_ - 1);
            // GoTo has just scrolled to the top, so this must come after it. The adjustment limits
            // the value to its real bottom, which shows the end of the previous page, as if the
            // pages were one strip.
            gtk_adjustment_set_value(v, gtk_adjustment_get_upper(v));
        }
        return TRUE;
    default:
        return FALSE;
    }
}

// A FALSE leaves the event to the scrolled window, which then scrolls the page itself; a TRUE
// means the event has been used up here.
gboolean PrintPreview::OnScroll(GtkWidget*, GdkEventScroll* e) {
    if (pages_ <= 0 || (e->state & GDK_CONTROL_MASK)) return FALSE;
    int step = 0;
    if (e->direction == GDK_SCROLL_DOWN) step = 1;
    if (e->direction == GDK_SCROLL_UP) step = -1;
    // Only the sign of a smooth movement counts here, not its length.
    if (e->direction == GDK_SCROLL_SMOOTH && e->delta_y != 0) step = e->delta_y > 0 ? 1 : -1;
    if (!step) return FALSE;
    // The wheel scrolls the page while there is more of it, then turns to the next one.
    GtkAdjustment* v = gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(scroller_.get()));
    double value = gtk_adjustment_get_value(v);
    double top = gtk_adjustment_get_lower(v);
    double bottom = gtk_adjustment_get_upper(v) - gtk_adjustment_get_page_size(v);
    if (step > 0 && value < bottom - 0.5) return FALSE;
    if (step < 0 && value > top + 0.5) return FALSE;
    if (step > 0 && page_ + 1 < pages_) {
        GoTo(page_ + 1);
    } else if (step < 0 && page_ > 0) {
        GoTo(page_ - 1);
        gtk_adjustment_set_value(v, gtk_adjustment_get_upper(v));
    }
    return TRUE;
}

gboolean PrintPreview::OnDelete(GtkWidget*, GdkEvent*) {
    Later(Post::Close);
    // TRUE stops GTK from destroying the window by itself; the owner's closed hook decides its
    // end.
    return TRUE;
}

void PrintPreview::Later(Post what) {
    // The owner deletes the preview in its hook: never from within one of its own handlers.
    post_ = what;
    if (!postSource_) postSource_ = g_idle_add(&PrintPreview::OnPosted, this);
}

gboolean PrintPreview::OnPosted(gpointer self) {
    auto* p = static_cast<PrintPreview*>(self);
    // The preview's state is settled before the hook is called, because p may no longer exist
    // afterwards and nothing below the call may touch it.
    p->postSource_ = 0;
    Post what = std::exchange(p->post_, Post::None);
    // A copy: the hook deletes p, and p's hooks with it.
    std::function<void()> hook = what == Post::Print   ? p->hooks_.print
                                 : what == Post::Close ? p->hooks_.closed
                                                       : nullptr;
    telvane::ui::Guarded([&hook] {
        if (hook) hook();
    });
    return G_SOURCE_REMOVE;
}

void PrintPreview::SaveAsPdf() {
    // Does nothing before there are pages to save, or while a chooser is already open.
    if (!pdf_ || chooser_) return;
    GtkWidget* d = gtk_file_chooser_dialog_new(
        _("Save as PDF"), GTK_WINDOW(window_.get()), GTK_FILE_CHOOSER_ACTION_SAVE, _("_Cancel"),
        GTK_RESPONSE_CANCEL, _("_Save"), GTK_RESPONSE_ACCEPT, nullptr);
    chooser_ = d;
    gtk_window_set_modal(GTK_WINDOW(d), TRUE);
    // In the same group, so that the chooser's own modality covers the preview and the print
    // dialog.
    gtk_window_group_add_window(group_.get(), GTK_WINDOW(d));
    gtk_dialog_set_default_response(GTK_DIALOG(d), GTK_RESPONSE_ACCEPT);
    auto* fc = GTK_FILE_CHOOSER(d);
    gtk_file_chooser_set_do_overwrite_confirmation(fc, TRUE);
    // The report's name, in the folder of the last print or save, never a file that is there.
    std::string folder = ReportFolder();
    gtk_file_chooser_set_current_folder(fc, folder.c_str());
    // Without the view there is no title, and the proposal falls back to "Report".
    gtk_file_chooser_set_current_name(
        fc, ProposedReportFile(folder, view_ ? webkit_web_view_get_title(view_) : nullptr).c_str());
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, _("PDF documents"));
    gtk_file_filter_add_mime_type(filter, "application/pdf");
    gtk_file_filter_add_pattern(filter, "*.pdf");
    gtk_file_chooser_add_filter(fc, filter);
    signals_.Connect<&PrintPreview::OnSaveResponse>(d, "response", this);
    // Shown without a loop of its own: the function returns at once and the answer comes to
    // OnSaveResponse.
    gtk_widget_show(d);
}

void PrintPreview::OnSaveResponse(GtkDialog* d, gint response) {
    // The name must be read before the dialog is destroyed. Cancelling or closing the dialog
    // leaves path null.
    gchar* path = response == GTK_RESPONSE_ACCEPT
                      ? gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(d))
                      : nullptr;
    // Emptied so that SaveAsPdf can open a chooser again.
    chooser_.Release();
    gtk_widget_destroy(GTK_WIDGET(d));
    if (!path) return;
    gsize size = 0;
    const void* data = g_bytes_get_data(pdf_, &size);
    std::string error;
    // The chooser asked before a file there is replaced; a link or a file that came since is not.
    if (PlaceNewFile(path, data, size, true, error)) {
        // Called on the spot, unlike the print and closed hooks, which go through Later.
        if (hooks_.saved) hooks_.saved(path);
    } else {
        GtkWidget* m = gtk_message_dialog_new(
            GTK_WINDOW(window_.get()), GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_ERROR,
            GTK_BUTTONS_CLOSE, "%s", _("The pages could not be saved."));
        gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(m), "%s", error.c_str());
        gtk_window_set_title(GTK_WINDOW(m), _("Save as PDF"));
        gtk_window_set_modal(GTK_WINDOW(m), TRUE);
        gtk_window_group_add_window(group_.get(), GTK_WINDOW(m));
        // Kept so that the destructor can take the message down if the preview goes first.
        notice_ = m;
        g_signal_connect(m, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
        gtk_widget_show(m);
    }
    g_free(path);
}

// This is the live list, not a copy: creating or destroying a preview while going through it
// changes it underfoot.
const std::vector<PrintPreview*>& PrintPreview::Open() {
    return OpenPreviews();
}

} // namespace telvane::browser
