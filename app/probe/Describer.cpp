/*
 * Turns the running program's state into one JSON text. Program goes through the forms and hands
 * each component to Describe, which picks a function by the component's class; a control's
 * function first calls the one for its base, so the general fields come before the special ones.
 * They share a single JsonWriter and append to the object or array that is open, so a function
 * must close what it opened and nothing more. Page dialogs, print previews, message boxes,
 * downloads and popups belong to no component and are written within the browser control's object.
 */
#include "Describer.h"

#include "JsonWriter.h"

#include "platform/browser/BrowserSession.h"
#include "platform/browser/DialogRetitler.h"
#include "platform/browser/DownloadList.h"
#include "platform/browser/Downloads.h"
#include "platform/browser/EmbeddedWB.h"
#include "platform/browser/PageDialogs.h"
#include "platform/browser/PopupWindow.h"
#include "platform/browser/PrintPreview.h"
#include "platform/controls/RzBitBtn.h"
#include "platform/controls/RzLabel.h"
#include "platform/skin/ControlPainters.h"
#include "platform/skin/FramePainter.h"
#include "platform/skin/MenuFrame.h"
#include "platform/skin/SkinData.h"
#include "platform/skin/SkinManager.h"
#include "platform/ui/AlignBox.h"
#include "platform/ui/Application.h"
#include "platform/ui/Form.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/WindowSystem.h"

#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace telvane::probe {

using namespace telvane::ui;
using browser::PageDialogs;
using browser::PrintPreview;
using browser::TEmbeddedWB;
using browser::TWebBrowser;
using controls::TRzBitBtn;
using controls::TRzLabel;
using skin::SkinManager;
using skin::SkinnedWindow;
using skin::TSkinData;

namespace {

// A widget's place on the screen and its size, as fields of the open object.
void Place(JsonWriter& w, GtkWidget* wd) {
    // The position is the toplevel's origin plus the widget's offset inside it: an origin of
    // 100,50 and an offset of 8,30 give 108,80. Before the toplevel is realized there is no
    // GdkWindow to ask, so the position stays 0,0 while the size is still written.
    int x = 0, y = 0;
    GtkWidget* top = gtk_widget_get_toplevel(wd);
    if (gtk_widget_get_realized(top)) {
        gdk_window_get_origin(gtk_widget_get_window(top), &x, &y);
        int tx = 0, ty = 0;
        // For a toplevel passed in itself the offset stays zero, and its position is just the
        // origin.
        if (top != wd) gtk_widget_translate_coordinates(wd, top, 0, 0, &tx, &ty);
        x += tx;
        y += ty;
    }
    GtkAllocation a;
    gtk_widget_get_allocation(wd, &a);
    w.Field("x", x).Field("y", y).Field("width", a.width).Field("height", a.height);
}

// An empty list still writes its key, with an empty array, so a reader need not test whether the
// key is there.
void Strings(JsonWriter& w, const char* key, const std::vector<std::string>& items) {
    w.Key(key).BeginArray();
    for (const std::string& s : items)
        w.Value(s);
    w.End();
}

// Adds fields only and opens no object; the caller must have one open. Control and the functions
// built on it do the same.
void Component(JsonWriter& w, const TComponent& c) {
    w.Field("name", c.Name()).Field("class", c.ClassName()).Field("tag", c.Tag);
}

void Control(JsonWriter& w, const TControl& c) {
    Component(w, c);
    GtkWidget* wd = c.Widget();
    // A control without a widget gets only the component's fields. The function of a derived class
    // goes on after this return and still adds its own.
    if (!wd) return;
    Place(w, wd);
    w.Field("visible", gtk_widget_get_visible(wd) != FALSE);
    w.Field("focus", gtk_widget_has_focus(wd) != FALSE);
}

// A window's place is its own on the screen, not one inside a parent as a control's.
void Form(JsonWriter& w, const TForm& f) {
    Component(w, f);
    w.Field("caption", f.Caption());
    GtkWidget* wd = f.Widget();
    int x = 0, y = 0, width = 0, height = 0;
    bool pointerOver = false;
    int px = 0, py = 0;
    // An unrealized form has no GdkWindow: its place and size go out as zeros and the pointer key
    // is left out.
    if (gtk_widget_get_realized(wd)) {
        GdkWindow* gw = gtk_widget_get_window(wd);
        gdk_window_get_origin(gw, &x, &y);
        width = gdk_window_get_width(gw);
        height = gdk_window_get_height(gw);
        // Where the pointer is in the window while it is over it: on Wayland the only way a
        // test learns where the compositor put the window.
        GdkDevice* pointer =
            gdk_seat_get_pointer(gdk_display_get_default_seat(gtk_widget_get_display(wd)));
        // GDK gives the innermost window under the pointer, or null when the pointer is over no
        // window of this program, so the result has to be taken up to its toplevel before it is
        // compared with the form's own window.
        GdkWindow* under =
            pointer ? gdk_device_get_window_at_position(pointer, nullptr, nullptr) : nullptr;
        if (under && gdk_window_get_toplevel(under) == gw) {
            // The position is relative to the form's window. A test that put the pointer at
            // 500,300 on the screen and reads 120,40 here knows that the window starts at 380,260.
            gdk_window_get_device_position(gw, pointer, &px, &py, nullptr);
            pointerOver = true;
        }
    }
    w.Field("x", x).Field("y", y);
    if (pointerOver) w.Key("pointer").BeginArray().Value(px).Value(py).End();
    w.Field("width", width).Field("height", height);
    w.Field("visible", gtk_widget_get_visible(wd) != FALSE);
    w.Field("active", gtk_window_is_active(f.Window()) != FALSE);
    w.Field("modal", f.Modal());
    // Indexed by WindowState, so the order must match that enumeration, and a state added there
    // needs a name here or the lookup runs past the end.
    const char* states[] = {"normal", "minimized", "maximized"};
    w.Field("state", states[f.WindowState()]);
    GdkRectangle r;
    tv_align_box_get_client_rect(f.ClientBox(), &r);
    w.Field("clientX", r.x).Field("clientY", r.y);
    w.Field("clientWidth", r.width).Field("clientHeight", r.height);
    TControl* active = f.ActiveControl();
    // With no active control the field is an empty string; a control that has no name looks the
    // same.
    w.Field("activeControl", active ? active->Name() : std::string());
    w.Field("shownAtUs", f.ShownAt()).Field("firstDrawnAtUs", f.FirstDrawnAt());
    // The work area of the window's monitor as the program reads it (logical pixels).
    if (GdkRectangle area; telvane::ui::WorkAreaOf(wd, area))
        w.Key("workArea")
            .BeginArray()
            .Value(area.x)
            .Value(area.y)
            .Value(area.width)
            .Value(area.height)
            .End();
}

// Panels are written in index order, so a test finds one by its place in the array.
void StatusBar(JsonWriter& w, const TStatusBar& s) {
    Control(w, s);
    w.Key("panels").BeginArray();
    for (size_t i = 0; i < s.Panels.size(); ++i) {
        // These are the edges the bar itself works out for the panel; the width is right minus
        // left.
        auto [l, r] = s.PanelExtent(i);
        w.BeginObject().Field("left", l).Field("right", r);
        w.Field("text", s.Panels[i]->Text());
        // Both enumerations go out as bare numbers, so changing the order of their values changes
        // the meaning of the output.
        w.Field("alignment", int(s.Panels[i]->Alignment)).Field("bevel", int(s.Panels[i]->Bevel));
        w.End();
    }
    w.End();
    w.Field("sizeGrip", s.SizeGripShown());
    w.Field("fontHeight", s.Font().Height).Field("fontName", s.Font().Name);
}

// The texts of a dialog's labels, in the order of its widgets (its own words and the page's).
void LabelTexts(GtkWidget* w, std::vector<std::string>& out) {
    // Only the label's own visible flag is looked at, and the walk enters hidden containers too,
    // so a label within a hidden box is still listed.
    if (GTK_IS_LABEL(w) && gtk_widget_get_visible(w)) {
        const char* text = gtk_label_get_text(GTK_LABEL(w));
        if (text && *text) out.emplace_back(text);
    }
    // The forall call also visits a container's internal children, which gtk_container_foreach
    // would pass over. The callback is a plain C function and can capture nothing, so the list
    // travels as its user data.
    if (GTK_IS_CONTAINER(w))
        gtk_container_forall(
            GTK_CONTAINER(w),
            [](GtkWidget* child, gpointer list) {
                LabelTexts(child, *static_cast<std::vector<std::string>*>(list));
            },
            &out);
}

// GTK's print dialog as the user sees it: its boxes, read from its own widgets, and the settings
// and page setup it would print with.
void PrintDialog(JsonWriter& w, GtkPrintUnixDialog* d) {
    // The names are those GTK binds in its own template for this dialog, not a public interface,
    // so another release of the toolkit may not have them.
    auto child = [d](const char* name) {
        return GTK_WIDGET(
            gtk_widget_get_template_child(GTK_WIDGET(d), GTK_TYPE_PRINT_UNIX_DIALOG, name));
    };
    w.BeginObject();
    GtkPrinter* printer = gtk_print_unix_dialog_get_selected_printer(d);
    w.Field("printer", printer ? gtk_printer_get_name(printer) : nullptr);
    // The OK response belongs to the Print button. Asking whether it is sensitive takes its
    // ancestors into account as well as its own flag.
    GtkWidget* ok = gtk_dialog_get_widget_for_response(GTK_DIALOG(d), GTK_RESPONSE_OK);
    w.Field("printSensitive", ok && gtk_widget_is_sensitive(ok));
    w.Field("tab", gtk_notebook_get_current_page(GTK_NOTEBOOK(child("notebook"))));
    // The orientation box lists GTK's orientations in their order.
    w.Field("orientationShown",
            gtk_combo_box_get_active(GTK_COMBO_BOX(child("orientation_combo"))));
    std::string paper;
    GtkComboBox* papers = GTK_COMBO_BOX(child("paper_size_combo"));
    GtkTreeIter iter;
    // The paper's name stays empty when no row is active or when the active row carries no page
    // setup.
    if (gtk_combo_box_get_active_iter(papers, &iter)) {
        GtkTreeModel* model = gtk_combo_box_get_model(papers);
        // The read below stores a value of the column's own type through the pointer it is given,
        // so the column must be known to hold objects before an object pointer is passed.
        if (g_type_is_a(gtk_tree_model_get_column_type(model, 0), G_TYPE_OBJECT)) {
            GObject* s = nullptr;
            gtk_tree_model_get(model, &iter, 0, &s, -1);
            // The paper size and its name belong to the page setup, so the name is copied into the
            // string before the reference is given up.
            if (GTK_IS_PAGE_SETUP(s))
                paper = gtk_paper_size_get_name(gtk_page_setup_get_paper_size(GTK_PAGE_SETUP(s)));
            // Reading an object out of the model gives the caller a reference of its own, which
            // has to be dropped here.
            if (s) g_object_unref(s);
        }
    }
    w.Field("paperShown", paper);
    // The text is read rather than the spin button's value, so a number typed but not yet taken
    // over by the button is reported as it stands. The scale is read the same way.
    w.Field("copiesShown", gtk_entry_get_text(GTK_ENTRY(child("copies_spin"))));
    w.Field("collateShown",
            gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(child("collate_check"))) != FALSE);
    w.Field("rangeShown",
            gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(child("page_range_radio"))) != FALSE);
    w.Field("rangeText", gtk_entry_get_text(GTK_ENTRY(child("page_range_entry"))));
    w.Field("scaleShown", gtk_entry_get_text(GTK_ENTRY(child("scale_spin"))));
    w.Key("collateBox").BeginObject();
    Place(w, child("collate_check"));
    w.End();
    // GTK's file printer names its file with a button that opens a file chooser.
    std::vector<GtkWidget*> todo{child("extension_point")}, buttons;
    // Walks the widgets below the extension point with a list of its own instead of recursion; the
    // last one added is looked at first.
    while (!todo.empty()) {
        GtkWidget* c = todo.back();
        todo.pop_back();
        // A mapped plain button is collected and not searched further. Toggle buttons and unmapped
        // buttons are containers too, so they fall through to the branch below and their children
        // are looked at.
        if (GTK_IS_BUTTON(c) && !GTK_IS_TOGGLE_BUTTON(c) && gtk_widget_get_mapped(c))
            buttons.push_back(c);
        else if (GTK_IS_CONTAINER(c)) {
            // The list is the caller's to free, but the widgets in it still belong to the
            // container.
            GList* kids = gtk_container_get_children(GTK_CONTAINER(c));
            for (GList* l = kids; l; l = l->next)
                todo.push_back(GTK_WIDGET(l->data));
            g_list_free(kids);
        }
    }
    w.Key("fileButton");
    // Only a single match is taken for the file button. With none, or with two or more, there is
    // no telling which one it is, and the key gets null.
    if (buttons.size() == 1) {
        w.BeginObject();
        Place(w, buttons[0]);
        w.End();
    } else {
        w.Null();
    }
    // The page setup is the dialog's and must not be released here, unlike the settings fetched
    // below.
    GtkPageSetup* setup = gtk_print_unix_dialog_get_page_setup(d);
    w.Field("orientation", int(gtk_page_setup_get_orientation(setup)));
    w.Field("paper", gtk_paper_size_get_name(gtk_page_setup_get_paper_size(setup)));
    // GTK builds a new settings object from the dialog's present choices on this call, and the
    // caller owns it. The address read from it is the object's own string, so the reference is
    // dropped only after the fields are written.
    GtkPrintSettings* s = gtk_print_unix_dialog_get_settings(d);
    w.Field("outputUri", gtk_print_settings_get(s, GTK_PRINT_SETTINGS_OUTPUT_URI));
    w.Field("copies", gtk_print_settings_get_n_copies(s));
    w.Field("collate", gtk_print_settings_get_collate(s) != FALSE);
    g_object_unref(s);
    w.End();
}

// Writes an array without a key, so the caller must write the key just before. The functions for
// menu items, message boxes and print previews work the same way, while Strings and
// DownloadWindows write their own keys.
void PageDialogList(JsonWriter& w) {
    w.BeginArray();
    for (const PageDialogs::Open& d : PageDialogs::OpenDialogs()) {
        GtkWindow* win = d.window;
        w.BeginObject();
        Place(w, GTK_WIDGET(win));
        w.Field("title", gtk_window_get_title(win));
        GtkWindow* parent = gtk_window_get_transient_for(win);
        // The parent is identified by its title alone; two windows with the same title cannot be
        // told apart by it.
        w.Field("transientFor", parent ? gtk_window_get_title(parent) : nullptr);
        w.Field("counted", d.kind == PageDialogs::Kind::Counted);
        // This is the record kept by PageDialogs, while mapped on the next line is GTK's own
        // answer; with both, a test can see where they differ.
        w.Field("shown", d.shown);
        w.Field("mapped", gtk_widget_get_mapped(GTK_WIDGET(win)) != FALSE);
        w.Field("modal", gtk_window_get_modal(win) != FALSE);
        w.Field("active", gtk_window_is_active(win) != FALSE);
        std::vector<std::string> texts;
        LabelTexts(GTK_WIDGET(win), texts);
        w.Key("texts").BeginArray();
        for (const std::string& t : texts)
            w.Value(t);
        w.End();
        // A second answer besides OK, where the dialog has one (the print dialog's Preview).
        if (GtkWidget* apply =
                gtk_dialog_get_widget_for_response(GTK_DIALOG(win), GTK_RESPONSE_APPLY);
            apply && gtk_widget_get_mapped(apply)) {
            // The key is missing when no Apply button is mapped, whereas the stop key further down
            // is written either way, with null when the dialog has no such box.
            w.Key("applyButton").BeginObject();
            Place(w, apply);
            w.Field("sensitive", gtk_widget_is_sensitive(apply) != FALSE);
            w.End();
        }
        // The type is checked at run time because the list mixes kinds of dialog and the print
        // fields need the print dialog's own widgets.
        if (GTK_IS_PRINT_UNIX_DIALOG(win)) {
            w.Key("print");
            PrintDialog(w, GTK_PRINT_UNIX_DIALOG(win));
        }
        w.Key("stop");
        if (d.stop) {
            w.BeginObject();
            Place(w, d.stop);
            w.Field("checked", gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(d.stop)) != FALSE);
            w.End();
        } else {
            w.Null();
        }
        w.End();
    }
    w.End();
}

// Serves the main view and the popups alike, each of which has a host with a menu of its own.
void PageMenuItems(JsonWriter& w, const browser::ViewHost& host) {
    w.BeginArray();
    for (const browser::PageMenu::Shown& item : host.Menu().Open()) {
        w.BeginObject();
        w.Field("label", item.label).Field("keys", item.keys).Field("separator", item.separator);
        w.End();
    }
    w.End();
}

// Adds two keys to the open object: downloadNotices, which is an array, and downloadsWindow, which
// is null until that window exists.
void DownloadWindows(JsonWriter& w) {
    w.Key("downloadNotices").BeginArray();
    for (const browser::DownloadList::Notice& n : browser::DownloadList::Notices()) {
        w.BeginObject();
        Place(w, GTK_WIDGET(n.window));
        w.Field("title", gtk_window_get_title(n.window));
        w.Field("name", n.name).Field("folder", n.folder).Field("size", n.size);
        w.End();
    }
    w.End();
    GtkWindow* list = browser::DownloadList::Window();
    w.Key("downloadsWindow");
    if (!list) {
        w.Null();
        // Nothing is open at this point but the caller's object, so leaving early keeps the
        // nesting right.
        return;
    }
    w.BeginObject();
    Place(w, GTK_WIDGET(list));
    w.Field("title", gtk_window_get_title(list));
    w.Key("rows").BeginArray();
    for (const browser::DownloadList::Row& r : browser::DownloadList::Rows()) {
        w.BeginObject();
        w.Field("name", r.name).Field("folder", r.folder).Field("size", r.size);
        w.Field("state", r.state).Field("stateText", r.stateText);
        w.End();
    }
    // The first End closes the rows, the second the window's object.
    w.End();
    w.End();
}

// The program's message boxes on the screen, with what they say and whom they stand over.
void MessageBoxes(JsonWriter& w) {
    w.BeginArray();
    // The list is a new one and is freed below; the windows in it are not owned. The choice is by
    // type, so a mapped GtkMessageDialog is listed whoever opened it.
    GList* tops = gtk_window_list_toplevels();
    for (GList* l = tops; l; l = l->next) {
        if (!GTK_IS_MESSAGE_DIALOG(l->data) || !gtk_widget_get_mapped(GTK_WIDGET(l->data)))
            continue;
        auto* win = GTK_WINDOW(l->data);
        gchar *primary = nullptr, *secondary = nullptr;
        // Reading string properties this way returns fresh copies, which are freed once they have
        // been written.
        g_object_get(win, "text", &primary, "secondary-text", &secondary, nullptr);
        GtkWindow* parent = gtk_window_get_transient_for(win);
        w.BeginObject();
        w.Field("title", gtk_window_get_title(win));
        w.Field("text", primary).Field("secondaryText", secondary);
        w.Field("transientFor", parent ? gtk_window_get_title(parent) : nullptr);
        w.Field("active", gtk_window_is_active(win) != FALSE);
        w.End();
        g_free(primary);
        g_free(secondary);
    }
    g_list_free(tops);
    w.End();
}

void PrintPreviews(JsonWriter& w) {
    w.BeginArray();
    for (const PrintPreview* p : PrintPreview::Open())
        Describer::Preview(w, *p);
    w.End();
}

} // namespace

// Being a member of Describer, this cannot be defined inside the unnamed namespace, which is why
// that closes above and opens again below.
void Describer::Preview(JsonWriter& w, const PrintPreview& p) {
    w.BeginObject();
    // The preview may have no window; the queries that follow are guarded for that, and the fields
    // are still written, with zeros for place and size and false for the flags.
    auto* win = GTK_WINDOW(p.window_.get());
    w.Field("title", win ? gtk_window_get_title(win) : nullptr);
    int x = 0, y = 0, width = 0, height = 0;
    if (win && gtk_widget_get_realized(GTK_WIDGET(win))) {
        gdk_window_get_origin(gtk_widget_get_window(GTK_WIDGET(win)), &x, &y);
        width = gtk_widget_get_allocated_width(GTK_WIDGET(win));
        height = gtk_widget_get_allocated_height(GTK_WIDGET(win));
    }
    w.Field("x", x).Field("y", y).Field("width", width).Field("height", height);
    w.Field("mapped", win && gtk_widget_get_mapped(GTK_WIDGET(win)));
    w.Field("modal", win && gtk_window_get_modal(win));
    GtkWindow* parent = win ? gtk_window_get_transient_for(win) : nullptr;
    w.Field("transientFor", parent ? gtk_window_get_title(parent) : nullptr);
    // A failure outranks a document: a preview with both is reported as failed. With neither it
    // counts as still being laid out.
    w.Field("state", !p.failure_.empty() ? "failed" : p.doc_ ? "shown" : "laying-out");
    w.Field("message", p.message_ ? gtk_label_get_text(GTK_LABEL(p.message_.get())) : nullptr);
    w.Field("pages", p.pages_);
    // The index counts from zero and the field from one: index 2 of 5 pages is written as 3.
    // Without pages nothing is added, so an index of 0 stays 0 and does not claim a first page.
    w.Field("page", p.page_ + (p.pages_ ? 1 : 0));
    // What the bar says: the words, and the number in its box between them.
    std::string bar;
    // The text stays empty until the three widgets exist and there are pages. The middle part is
    // what the entry holds at the moment, so a number typed but not yet followed can differ from
    // the page field.
    if (p.pageBefore_ && p.pageNumber_ && p.pageLabel_ && p.pages_ > 0)
        bar = std::string(gtk_label_get_text(GTK_LABEL(p.pageBefore_.get()))) +
              gtk_entry_get_text(GTK_ENTRY(p.pageNumber_.get())) +
              gtk_label_get_text(GTK_LABEL(p.pageLabel_.get()));
    w.Field("pageLabel", bar);
    if (p.pageNumber_) {
        w.Key("pageNumberBox").BeginObject();
        Place(w, p.pageNumber_);
        w.Field("focus", gtk_widget_has_focus(p.pageNumber_) != FALSE);
        w.End();
    }
    // This is the name the page area gives to assistive technology, read through its accessible
    // object.
    w.Field("pageName",
            p.area_ ? atk_object_get_name(gtk_widget_get_accessible(p.area_)) : nullptr);
    // A stepped zoom hides the fitting mode: with stepped_ above 0 the answer is stepped even if
    // zoom_ still says FitWidth.
    w.Field("zoom", p.stepped_ > 0                              ? "stepped"
                    : p.zoom_ == browser::PreviewZoom::FitWidth ? "fit-width"
                    : p.zoom_ == browser::PreviewZoom::FitPage  ? "fit-page"
                                                                : "actual");
    // Rounded to whole percent: a scale of 0.666 is written as 67.
    w.Field("scalePercent", std::lround(p.scale_ * 100));
    w.Field("percentShown", p.percent_ ? gtk_label_get_text(GTK_LABEL(p.percent_.get())) : nullptr);
    double pw = 0, ph = 0;
    // PageSize hands its results back through the two doubles, which start at zero. They are
    // rounded for output, so an A4 page of 595.28 by 841.89 points gives 595 and 842.
    p.PageSize(p.page_, pw, ph);
    w.Field("pageWidthPt", std::lround(pw)).Field("pageHeightPt", std::lround(ph));
    if (p.area_) {
        w.Field("pageShownWidth", gtk_widget_get_allocated_width(p.area_));
        w.Field("pageShownHeight", gtk_widget_get_allocated_height(p.area_));
    }
    w.Field("printer", p.printer_).Field("paper", p.paper_).Field("orientation", p.orientation_);
    w.Field("deviceScale", p.renderedDeviceScale_);
    // Only looks the page up and renders nothing, so the probe does not change the cache it
    // reports on. A page without a surface gives a width of 0.
    auto it = p.surfaces_.find(p.page_);
    w.Field("renderedWidth",
            it != p.surfaces_.end() ? cairo_image_surface_get_width(it->second) : 0);
    // Cairo counts renderedWidth in image pixels and GTK counts pageShownWidth in logical ones, so
    // on a scaled display the two are not the same measure.
    w.Field("cachedPages", p.surfaces_.size());
    w.Field("renders", p.renders_);
    // Milliseconds become whole microseconds here: 12.3456 is written as 12346.
    w.Field("lastRenderUs", std::lround(p.lastRenderMs_ * 1000));
    w.Field("startedAtUs", p.startedAt_);
    w.Field("firstShownAtUs", p.firstShownAt_);
    w.Field("pageShownAtUs", p.pageShownAt_);
    w.Field("temporaryFolder", p.madeDir_);
    w.Field("saving", bool(p.chooser_));
    w.End();
}

namespace {

// Besides the control's own state this writes what holds for the whole program, such as the
// session's folders, dialogs, previews and downloads. With several browser controls those parts
// are repeated in each.
void WebBrowser(JsonWriter& w, const TWebBrowser& b) {
    Control(w, b);
    WebKitWebView* view = b.View();
    browser::ViewHost& host = b.Host();
    w.Field("uri", webkit_web_view_get_uri(view));
    w.Field("title", webkit_web_view_get_title(view));
    w.Field("loading", webkit_web_view_is_loading(view) != FALSE);
    // Control has already written focus for the component's own widget; this asks the web view
    // itself.
    w.Field("viewFocus", gtk_widget_has_focus(GTK_WIDGET(view)) != FALSE);
    w.Field("errorPage", host.ErrorPage());
    Strings(w, "errorLines", host.ErrorLines());
    w.Field("openDialogs", host.OpenDialogs());
    w.Field("nextTryIn", host.NextTryIn());
    w.Field("announcedPause", host.AnnouncedPause());
    w.Field("otherSite", host.ShownOtherSite());
    w.Field("notResponding", host.ShowsNotResponding());
    w.Key("notRespondingButtons").BeginArray();
    for (const browser::ViewHost::BarButton& bb : host.NotRespondingButtons()) {
        w.BeginObject();
        // Whatever is not the wait answer is written as reload, so a third kind of button would
        // need a case of its own here.
        w.Field("response", bb.response == browser::ViewHost::kBarWait ? "wait" : "reload");
        // The rectangle goes out as the host gives it, without the screen origin that Place adds.
        w.Field("x", bb.inWindow.x).Field("y", bb.inWindow.y);
        w.Field("width", bb.inWindow.width).Field("height", bb.inWindow.height);
        w.End();
    }
    w.End();
    w.Key("pageDialogs");
    PageDialogList(w);
    w.Key("printPreviews");
    PrintPreviews(w);
    w.Field("printChoicesFile", browser::PrintChoicesFile());
    w.Key("messageBoxes");
    MessageBoxes(w);
    w.Field("dialogsStopped", host.Dialogs().Stopped());
    w.Field("pageSensitive", gtk_widget_get_sensitive(GTK_WIDGET(view)) != FALSE);
    // WebKit's zoom level is a factor and the field a percentage: 1.25 is written as 125.
    w.Field("zoom", std::lround(webkit_web_view_get_zoom_level(view) * 100));
    w.Field("border", b.Border());
    GtkAllocation a;
    gtk_widget_get_allocation(GTK_WIDGET(view), &a);
    w.Field("viewWidth", a.width).Field("viewHeight", a.height);
    const browser::BrowserSession& s = browser::BrowserSession::Get();
    w.Field("sandboxed", s.Sandboxed());
    w.Field("memoryLimitMB", s.MemoryLimitMB());
    w.Field("dataDirectory", s.DataDirectory());
    w.Field("cacheDirectory", s.CacheDirectory());
    w.Field("cookieFile", s.CookieFile());
    w.Field("downloads", browser::Downloads::Active());
    DownloadWindows(w);
    w.Key("menu");
    PageMenuItems(w, host);
    w.Key("popups").BeginArray();
    // Popups are windows with hosts of their own, so their menus and stopped dialogs are reported
    // apart from the main view's.
    for (browser::PopupWindow* p : browser::PopupWindow::All()) {
        w.BeginObject();
        Place(w, GTK_WIDGET(p->Window()));
        w.Key("menu");
        PageMenuItems(w, p->Host());
        w.Field("title", gtk_window_get_title(p->Window()));
        w.Field("uri", webkit_web_view_get_uri(p->View()));
        w.Field("visible", gtk_widget_get_visible(GTK_WIDGET(p->Window())) != FALSE);
        w.Field("active", gtk_window_is_active(p->Window()) != FALSE);
        w.Field("dialogsStopped", p->Host().Dialogs().Stopped());
        w.End();
    }
    w.End();
}

void EmbeddedWB(JsonWriter& w, const TEmbeddedWB& b) {
    WebBrowser(w, b);
    // The values are read back from the settings object of the view, not from the component's
    // properties, so they show what was really set on the engine.
    WebKitSettings* s = webkit_web_view_get_settings(b.View());
    w.Field("autoLoadImages", webkit_settings_get_auto_load_images(s) != FALSE);
    w.Field("media", webkit_settings_get_enable_media(s) != FALSE);
    w.Field("javascript", webkit_settings_get_enable_javascript(s) != FALSE);
    w.Field("developerExtras", webkit_settings_get_enable_developer_extras(s) != FALSE);
    w.Field("userAgent", webkit_settings_get_user_agent(s));
    w.Field("contextMenu", b.Host().Options().contextMenu);
    w.Field("retitling", b.Retitling());
    // This count is kept for the whole program, while the retitling field before it belongs to
    // this control.
    w.Field("retitledDialogs", browser::DialogRetitler::RetitledCount());
    w.Key("hostFlags").BeginArray();
    for (const std::string& f : b.HostFlags())
        w.Value(f);
    w.End();
}

void BitBtn(JsonWriter& w, const TRzBitBtn& b) {
    Control(w, b);
    w.Field("caption", b.Caption());
    w.Field("modalResult", b.ModalResult());
    w.Field("default", b.Default());
    w.Field("cancel", b.Cancel());
    w.Field("enterButton", b.IsEnterButton());
    w.Field("pressed", b.IsPressed());
    w.Field("tracking", b.IsTracking());
    w.Field("hot", b.IsHot());
    w.Field("enabled", b.Enabled());
    w.Field("tabOrder", b.TabOrder());
    w.Field("numGlyphs", b.NumGlyphs());
    // A button without a glyph reports a size of 0 by 0.
    GdkPixbuf* glyph = b.Glyph();
    w.Field("glyphWidth", glyph ? gdk_pixbuf_get_width(glyph) : 0);
    w.Field("glyphHeight", glyph ? gdk_pixbuf_get_height(glyph) : 0);
    // The cursor and the colours go out as plain numbers, not as the #RRGGBB text that Skinned
    // writes for a form's colour.
    w.Field("cursor", (long long)b.Cursor());
    w.Field("frameColor", (long long)b.FrameColor());
    w.Field("color", (long long)b.Color());
    w.Field("hotTrack", b.HotTrack());
    w.Field("clicks", b.Clicks());
    w.Field("skinPainter", b.Painter() != nullptr);
}

void Label(JsonWriter& w, const TRzLabel& l) {
    Control(w, l);
    w.Field("caption", l.Caption());
    w.Field("alignment", (long long)l.Alignment());
    w.Field("layout", (long long)l.Layout());
    w.Field("wordWrap", l.WordWrap());
    w.Field("autoSize", l.AutoSize());
    w.Field("fontName", l.Font().Name);
    w.Field("fontHeight", l.Font().Height);
    w.Field("fontColor", (long long)l.Font().Color);
    w.Field("color", (long long)l.Color());
    // What follows comes from the laid-out text and not from the caption, so a wrapped caption
    // shows as the separate lines it was broken into.
    const controls::LabelText& t = l.Text();
    w.Field("blockTop", t.BlockTop());
    w.Field("lineHeight", t.LineHeight());
    w.Key("lines").BeginArray();
    for (const controls::TextLine& line : t.Lines()) {
        w.BeginObject().Field("x", line.x).Field("y", line.y).Field("width", line.width);
        // A line is turned into its characters by the text it came from, so the two must belong
        // together.
        w.Field("text", t.LineText(line));
        w.End();
    }
    w.End();
}

// Fills an object the caller has opened and named, both for forms and for the other windows the
// manager took.
void Skinned(JsonWriter& w, const SkinnedWindow& s) {
    const skin::FrameSubject& subject = s.Subject();
    w.Field("skinned", true);
    w.Field("component", s.Data()->Name());
    w.Field("frame", s.DrawsFrame());
    w.Field("framed", s.Framed());
    // These are the insets the skin asks for, while those read from the box are the ones in force.
    // Both are written in the order left, top, right, bottom, so they can be compared item by
    // item.
    skin::FrameInsets in = skin::FrameInsetsFor(s.CurrentSkin()->skin());
    int l = 0, t = 0, r = 0, b = 0;
    tv_align_box_get_insets(subject.Box(), &l, &t, &r, &b);
    w.Key("insets").BeginArray().Value(l).Value(t).Value(r).Value(b).End();
    w.Key("skinInsets").BeginArray();
    w.Value(in.left).Value(in.top).Value(in.right).Value(in.bottom).End();
    w.Field("caption", subject.Caption());
    GtkWidget* window = GTK_WIDGET(subject.Window());
    w.Field("windowWidth", gtk_widget_get_allocated_width(window));
    w.Field("windowHeight", gtk_widget_get_allocated_height(window));
    // The colour is written only where the subject has a form; for other windows the key is
    // missing.
    if (TForm* form = subject.Form()) {
        Rgb c = ColorToRGB(form->Color());
        // Room for the hash sign, six hex digits and the closing null. Red 255, green 128 and blue
        // 0 give #FF8000.
        char hex[8];
        std::snprintf(hex, sizeof hex, "#%02X%02X%02X", c.r, c.g, c.b);
        w.Field("color", hex);
    }
    // The origin is added to each button's rectangle to get its place on the screen: 100 and a
    // button at 300 give a rootX of 400. Without a GdkWindow the origin stays zero and both pairs
    // are equal.
    int ox = 0, oy = 0;
    if (GdkWindow* gw = gtk_widget_get_window(GTK_WIDGET(subject.Box())))
        gdk_window_get_origin(gw, &ox, &oy);
    w.Key("captionButtons").BeginArray();
    std::vector<skin::PlacedCaptionButton> buttons = s.Buttons();
    // Indexed by what LookOf returns, so the names must keep the order of its values.
    const char* looks[] = {"normal", "hot", "pressed"};
    for (size_t i = 0; i < buttons.size(); ++i) {
        const auto& rect = buttons[i].rect;
        w.BeginObject();
        w.Field("kind", skin::CaptionButtonKindName(buttons[i].kind));
        w.Field("x", rect.x).Field("y", rect.y).Field("width", rect.width);
        w.Field("height", rect.height);
        w.Field("rootX", ox + rect.x).Field("rootY", oy + rect.y);
        // LookOf takes the button's position, so the list fetched above must be walked in its own
        // order and not sorted or filtered first.
        w.Field("look", looks[s.LookOf(int(i))]);
        w.End();
    }
    w.End();
    w.Key("controls").BeginArray();
    // Indexed by the record's reason: the names must follow the order of that enumeration, and a
    // reason added there needs one here.
    const char* reasons[] = {"tag", "hasPainter", "classList", "builtIn", "noRule"};
    for (const SkinnedWindow::ControlRecord& rec : s.Controls()) {
        w.BeginObject();
        w.Field("name", rec.name);
        w.Field("painter", skin::PainterKindName(rec.painter));
        w.Field("reason", reasons[int(rec.reason)]);
        w.Field("painted", rec.ours);
        // The painter is asked for a look only when the control is painted by the skin; otherwise
        // the key is missing.
        if (rec.ours) w.Field("look", skin::PainterLook(rec.control));
        w.End();
    }
    w.End();
}

// Every form the manager knows of, skinned or not, and the other windows it took.
void Manager(JsonWriter& w, const SkinManager& m) {
    w.BeginObject();
    w.Key("forms").BeginArray();
    for (TForm* f : TForm::AllForms()) {
        w.BeginObject().Field("name", f->Name());
        // A form the manager has not skinned has no entry to describe and gets only its name and a
        // false flag.
        if (SkinnedWindow* s = m.Skinned(f))
            Skinned(w, *s);
        else
            w.Field("skinned", false);
        w.End();
    }
    w.End();
    w.Key("windows").BeginArray();
    for (const auto& a : m.AdoptedWindows()) {
        // These windows are not taken from the list of forms, so the name of their GTK type stands
        // in for a form's name.
        w.BeginObject().Field("name", G_OBJECT_TYPE_NAME(a->Window()));
        Skinned(w, *a);
        w.End();
    }
    w.End();
    // Without a menu watch the three fields are written as zeros.
    const skin::MenuFrameWatch* menus = m.Menus();
    w.Field("menusFramed", menus ? menus->Framed() : 0LL);
    w.Field("lastMenuWidth", menus ? menus->LastWidth() : 0);
    w.Field("lastMenuHeight", menus ? menus->LastHeight() : 0);
    w.End();
}

void SkinData(JsonWriter& w, const TSkinData& d) {
    Component(w, d);
    w.Field("active", d.Active());
    w.Field("loaded", d.SkinLoaded());
    w.Field("disableTag", d.DisableTag());
    Strings(w, "skinControls", skin::SkinControlNames(d.SkinControls()));
    std::vector<std::string> options;
    // Tries the values from 0 up to xoCount, so the options must be numbered without gaps and
    // xoCount must stay the last.
    for (unsigned i = 0; i < skin::xoCount; ++i)
        if (d.HasOption(skin::TSkinOption(i)))
            options.emplace_back(ui::StoredNameOf(skin::TSkinOption(i)));
    Strings(w, "options", options);
    // Only the number of lines is written, not their text.
    w.Field("skin3rdLines", d.Skin3rd().size());
    w.Field("skinFile", d.SkinFile());
    w.Field("skinStore", d.SkinStore());
    w.Field("skinFormtype", std::string(ui::StoredNameOf(d.SkinFormtype())));
    w.Field("version", d.Version());
    w.Field("menuUpdate", d.MenuUpdate());
    w.Field("menuMerge", d.MenuMerge());
    Strings(w, "messagesShown", d.MessagesShown());
    w.Field("messageShowing", d.MessageShowing());
    w.Field("lastFailure", d.LastFailure());
    SkinManager* m = SkinManager::Instance();
    // Compares addresses, so just the very component the manager uses as its main skin answers
    // true; without a manager the answer is false.
    w.Field("mainSkin", m && m->MainSkin() == &d);
    // There is one manager for the program, so its description is repeated under each skin
    // component. The key is missing while there is none.
    if (m) {
        w.Key("manager");
        Manager(w, *m);
    }
}

// One component, by its class: the most derived one the probe knows.
void Describe(JsonWriter& w, const TComponent& c) {
    w.BeginObject();
    // A cast to a base class succeeds as well, so a class has to be tested before its bases:
    // TEmbeddedWB before TWebBrowser, and the particular controls before TControl. A new class
    // placed after its base would be written with the base's fields only.
    if (const auto* f = dynamic_cast<const TForm*>(&c))
        Form(w, *f);
    else if (const auto* e = dynamic_cast<const TEmbeddedWB*>(&c))
        EmbeddedWB(w, *e);
    else if (const auto* b = dynamic_cast<const TWebBrowser*>(&c))
        WebBrowser(w, *b);
    else if (const auto* s = dynamic_cast<const TStatusBar*>(&c))
        StatusBar(w, *s);
    else if (const auto* bb = dynamic_cast<const TRzBitBtn*>(&c))
        BitBtn(w, *bb);
    else if (const auto* l = dynamic_cast<const TRzLabel*>(&c))
        Label(w, *l);
    else if (const auto* ctl = dynamic_cast<const TControl*>(&c))
        Control(w, *ctl);
    else if (const auto* d = dynamic_cast<const TSkinData*>(&c))
        SkinData(w, *d);
    else
        Component(w, c);
    w.End();
}

} // namespace

// The result is one object with the keys forms, sessionJoined, primaryCopy and notices. Each form
// carries its own fields and then a components array.
std::string Describer::Program() {
    JsonWriter w;
    w.BeginObject().Key("forms").BeginArray();
    for (const TForm* f : TForm::AllForms()) {
        w.BeginObject();
        Form(w, *f);
        w.Key("components").BeginArray();
        for (const TComponent* c : f->Components())
            Describe(w, *c);
        // Closes the components array and then the form's object.
        w.End().End();
    }
    w.End();
    // The global Application may be null, so it is tested before each use; without it both flags
    // are false and the notices array is empty.
    w.Field("sessionJoined", Application && Application->SessionJoined());
    GApplication* gapp = Application ? G_APPLICATION(Application->Handle()) : nullptr;
    // The order of the tests matters: GLib raises a critical when an application that is not
    // registered is asked whether it is remote, and with fatal criticals that would end the
    // program.
    w.Field("primaryCopy",
            gapp && g_application_get_is_registered(gapp) && !g_application_get_is_remote(gapp));
    w.Key("notices").BeginArray();
    if (Application)
        for (GtkWidget* box : Application->OpenNotices()) {
            gchar* text = nullptr;
            // The property comes back as a copy, freed after it has been written.
            g_object_get(box, "text", &text, nullptr);
            w.BeginObject();
            w.Field("text", text);
            w.Field("visible", gtk_widget_get_visible(box) != FALSE);
            w.End();
            g_free(text);
        }
    w.End();
    w.End();
    // The text is taken out only now that the outermost object is closed; earlier it would be
    // incomplete JSON.
    return w.Take();
}

} // namespace telvane::probe
