/*
 * Records how downloads end and shows the result: a notice for a finished one, and a window
 * listing the recorded ones, newest first. Ended adds an entry to the history, opens the notice
 * when the state is Done, then refreshes the window, in that order, because the rows are rebuilt
 * from the stored history. Open and ShowInFolder check that the file still exists, then hand a URI
 * to the desktop without waiting for the outcome. The windows, the row model and the cancellable
 * shared by those calls sit in one ListState held by the Application, so code that needs it checks
 * first that there is an Application.
 */
#include "DownloadList.h"

#include "BrowserSession.h"

#include "platform/ui/Application.h"
#include "platform/ui/Form.h"
#include "platform/ui/GObjectPtr.h"
#include "platform/ui/TextDomain.h"

#include <glib/gi18n-lib.h>

#include <algorithm>
#include <memory>
#include <utility>

namespace telvane::browser {

namespace {

using telvane::ui::FormatText;
using telvane::ui::GObjectPtr;
using telvane::ui::SignalConnections;
using telvane::ui::WeakPtr;

// Dialog responses. They are positive because GTK's own, such as GTK_RESPONSE_CLOSE, are negative,
// so the two sets cannot collide.
enum { kOpen = 1, kShowInFolder = 2 };
// Model columns, in the same order as the types given to gtk_list_store_new in ShowWindow:
// kColUsable is 5, so the sixth type is the boolean. The first four are shown as columns; the rest
// carry data for the handlers. kColumns, last, is the count, 7.
enum { kColName, kColFolder, kColSize, kColState, kColPath, kColUsable, kColStateKey, kColumns };

// "/data/a.pdf" gives "a.pdf" here and "/data" from DirName. GLib returns a new string both times,
// copied and then freed.
std::string BaseName(const std::string& path) {
    char* b = g_path_get_basename(path.c_str());
    std::string s(b);
    g_free(b);
    return s;
}

std::string DirName(const std::string& path) {
    char* d = g_path_get_dirname(path.c_str());
    std::string s(d);
    g_free(d);
    return s;
}

// Counts in powers of 1000, as g_format_size does by default: 1200000 bytes read as 1.2 MB.
std::string SizeText(std::uint64_t bytes) {
    char* text = g_format_size(bytes);
    std::string s(text);
    g_free(text);
    return s;
}

// Goes through GFile so that characters a URI cannot hold are escaped: a name "a b.pdf" ends the
// URI as "a%20b.pdf".
std::string UriOf(const std::string& path) {
    GFile* f = g_file_new_for_path(path.c_str());
    char* uri = g_file_get_uri(f);
    std::string s(uri);
    g_free(uri);
    g_object_unref(f);
    return s;
}

// Null before the main form exists or once it is gone; a message box then simply has no parent.
GtkWindow* MainWindow() {
    if (telvane::ui::Application && telvane::ui::Application->MainForm())
        return telvane::ui::Application->MainForm()->Window();
    return nullptr;
}

// Returns at once: the box is not modal and destroys itself on any response. Both texts go through
// "%s", so a percent sign in a file name is not read as a format directive.
void ShowError(const std::string& text, const char* detail) {
    GtkWidget* box = gtk_message_dialog_new(MainWindow(), GtkDialogFlags(0), GTK_MESSAGE_ERROR,
                                            GTK_BUTTONS_CLOSE, "%s", text.c_str());
    if (detail && *detail)
        gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(box), "%s", detail);
    gtk_window_set_title(GTK_WINDOW(box), _("Downloads"));
    g_signal_connect(box, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
    gtk_widget_show(box);
}

// One open notice. ListState::notices owns it, and it is freed from its own window's "destroy"
// handler, so it lives as long as that window or until ListState goes.
struct NoticeWindow {
    WeakPtr<GtkWidget> window;
    std::string path, name, folder, size;
    SignalConnections signals;
    void OnResponse(GtkDialog*, gint response);
    void OnDestroy(GtkWidget*);
};

// The application's: the open notices and window, the list of this run when nothing is kept,
// and what is under way on the bus (cancelled when it goes).
struct ListState {
    GObjectPtr<GCancellable> cancel{g_cancellable_new()};
    std::vector<std::unique_ptr<NoticeWindow>> notices;
    WeakPtr<GtkWidget> window;
    WeakPtr<GtkWidget> tree;
    GObjectPtr<GtkListStore> store;
    SignalConnections windowSignals;
    DownloadHistory unkept; // when the program keeps no data
    ListState() = default;
    ListState(const ListState&) = delete;
    ListState& operator=(const ListState&) = delete;
    ~ListState() {
        // Calls still pending then end with G_IO_ERROR_CANCELLED, on which OnLaunched shows no
        // message and OnShownItems does not fall back to opening the folder.
        g_cancellable_cancel(cancel.get());
        // Handlers go before the widgets: destroying the window could otherwise call back into
        // this half-destroyed state.
        windowSignals.DisconnectAll();
        if (window) gtk_widget_destroy(window.Release());
        while (!notices.empty()) {
            // Each notice is taken out of the list and its handlers dropped before its window is
            // destroyed; otherwise OnDestroy would look this state up and erase from the list
            // during the loop.
            std::unique_ptr<NoticeWindow> n = std::move(notices.back());
            notices.pop_back();
            n->signals.DisconnectAll();
            if (n->window) gtk_widget_destroy(n->window.Release());
        }
    }
    void OnWindowResponse(GtkDialog*, gint response);
    void OnRowActivated(GtkTreeView*, GtkTreePath*, GtkTreeViewColumn*);
    void OnSelection(GtkTreeSelection*);
    void Refresh();
    std::string Selected() const;
};

// For code that may run when the state is absent: null without an application or without a
// ListState. S() dereferences Application unchecked, so its callers must know that there is one.
ListState* Found() {
    return telvane::ui::Application ? telvane::ui::Application->FindState<ListState>() : nullptr;
}
ListState& S() {
    return telvane::ui::Application->State<ListState>();
}

// Empty when there is no session or it has no data folder. LoadHistory and Remember both take that
// as the sign to use ListState::unkept instead of a file.
std::string HistoryFile() {
    BrowserSession* session = BrowserSession::Find();
    if (!session || session->DataRoot().empty()) return {};
    return session->DataRoot() + "/downloads";
}

// Read afresh each time: another running copy may have added to it.
DownloadHistory LoadHistory() {
    std::string file = HistoryFile();
    if (file.empty()) return S().unkept;
    gchar* text = nullptr;
    gsize length = 0;
    // A file that cannot be read, such as one not yet written on the first run, counts as an empty
    // history.
    if (!g_file_get_contents(file.c_str(), &text, &length, nullptr)) return {};
    DownloadHistory h = DownloadHistory::Parse(std::string(text, length));
    g_free(text);
    return h;
}

// Adds to a freshly read history rather than to a copy held in memory, so entries another running
// copy wrote earlier stay in the file.
void Remember(DownloadEntry entry) {
    std::string file = HistoryFile();
    if (file.empty()) {
        S().unkept.Add(std::move(entry));
        return;
    }
    DownloadHistory h = LoadHistory();
    h.Add(std::move(entry));
    std::string text = h.Serialize();
    GError* error = nullptr;
    // The consistent mode leaves either the old or the new list after a crash, not half of one.
    // 0600 lets only the owner read which files were downloaded. A failure is logged and the
    // download itself is unaffected.
    if (!g_file_set_contents_full(file.c_str(), text.data(), gssize(text.size()),
                                  G_FILE_SET_CONTENTS_CONSISTENT, 0600, &error)) {
        g_warning("the list of downloads could not be kept: %s", error->message);
        g_error_free(error);
    }
}

// Carries no user data, so it can still run after the state has gone. Cancellation comes from
// ~ListState and is not worth a message; any other error is shown, and freed only after ShowError
// has copied its text.
void OnLaunched(GObject*, GAsyncResult* result, gpointer) {
    GError* error = nullptr;
    if (g_app_info_launch_default_for_uri_finish(result, &error)) return;
    if (!g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED))
        telvane::ui::Guarded(
            [error] { ShowError(_("No application could open the file."), error->message); });
    g_error_free(error);
}

void Launch(const std::string& uri) {
    GdkAppLaunchContext* context = gdk_display_get_app_launch_context(gdk_display_get_default());
    g_app_info_launch_default_for_uri_async(uri.c_str(), G_APP_LAUNCH_CONTEXT(context),
                                            S().cancel.get(), OnLaunched, nullptr);
    g_object_unref(context);
}

// Owns folderUri, the copy made in ShowInFolder; the unique_ptr frees it on each way out.
void OnShownItems(GObject* bus, GAsyncResult* result, gpointer folderUri) {
    std::unique_ptr<char, decltype(&g_free)> folder(static_cast<char*>(folderUri), g_free);
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error);
    if (reply) {
        g_variant_unref(reply);
        return;
    }
    bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
    // Launch reaches the state through S(), so Found() is asked first.
    g_error_free(error);
    // No file manager that shows items: the folder itself, in whatever opens folders.
    if (!cancelled && Found()) telvane::ui::Guarded([&] { Launch(folder.get()); });
}

// Tells the user itself when the file is gone, so callers just stop on false. The test follows
// links: a link whose target was deleted counts as gone. action becomes the second line of the
// message.
bool StillThere(const std::string& path, const char* action) {
    if (g_file_test(path.c_str(), G_FILE_TEST_EXISTS)) return true;
    // TRANSLATORS: the file's name; it was moved or deleted after the download.
    ShowError(
        FormatText(_("\u201C%s\u201D is no longer where it was saved."), BaseName(path).c_str()),
        action);
    return false;
}

void NoticeWindow::OnResponse(GtkDialog*, gint response) {
    // Copied because destroying the window runs OnDestroy, which frees this object. After that
    // only p and response, both locals, may be used.
    std::string p = path;
    // Gone first: what follows may open windows of its own.
    if (window) gtk_widget_destroy(window.get());
    if (response == kOpen) DownloadList::Open(p);
    if (response == kShowInFolder) DownloadList::ShowInFolder(p);
}

void NoticeWindow::OnDestroy(GtkWidget*) {
    ListState* s = Found();
    if (!s) return;
    // The last use of this: nothing of it is touched after.
    std::erase_if(s->notices, [this](const auto& n) { return n.get() == this; });
}

// value marks the label holding the data, as opposed to its caption: it wraps at 50 characters,
// can be selected for copying and takes the spare width.
GtkWidget* FieldLabel(const char* text, bool value) {
    GtkWidget* l = gtk_label_new(text);
    gtk_label_set_xalign(GTK_LABEL(l), 0);
    gtk_label_set_yalign(GTK_LABEL(l), 0);
    if (value) {
        // The whole name, wrapped: a long one is not cut where the part that tells them apart is.
        gtk_label_set_line_wrap(GTK_LABEL(l), TRUE);
        gtk_label_set_line_wrap_mode(GTK_LABEL(l), PANGO_WRAP_WORD_CHAR);
        gtk_label_set_max_width_chars(GTK_LABEL(l), 50);
        gtk_label_set_selectable(GTK_LABEL(l), TRUE);
        gtk_widget_set_hexpand(l, TRUE);
    }
    return l;
}

void ShowNotice(const std::string& path, std::uint64_t size, GtkWindow* parent) {
    auto n = std::make_unique<NoticeWindow>();
    n->path = path;
    n->name = BaseName(path);
    n->folder = DirName(path);
    n->size = SizeText(size);
    GtkWidget* d = gtk_dialog_new_with_buttons(
        _("Download Complete"), parent, GtkDialogFlags(0), _("_Open"), kOpen, _("Show in _Folder"),
        kShowInFolder, _("_Close"), GTK_RESPONSE_CLOSE, nullptr);
    n->window = d;
    // The window that started it may close first; the notice stays until read.
    gtk_window_set_destroy_with_parent(GTK_WINDOW(d), FALSE);
    gtk_window_set_position(GTK_WINDOW(d), GTK_WIN_POS_CENTER_ON_PARENT);
    gtk_window_set_resizable(GTK_WINDOW(d), FALSE);
    gtk_dialog_set_default_response(GTK_DIALOG(d), GTK_RESPONSE_CLOSE);
    GtkWidget* area = gtk_dialog_get_content_area(GTK_DIALOG(d));
    gtk_container_set_border_width(GTK_CONTAINER(area), 12);
    GtkWidget* grid = gtk_grid_new();
    gtk_grid_set_row_spacing(GTK_GRID(grid), 6);
    gtk_grid_set_column_spacing(GTK_GRID(grid), 12);
    GtkWidget* icon = gtk_image_new_from_icon_name("emblem-default", GTK_ICON_SIZE_DIALOG);
    gtk_widget_set_valign(icon, GTK_ALIGN_START);
    gtk_grid_attach(GTK_GRID(grid), icon, 0, 0, 1, 3);
    // Points into *n, whose strings stay where they are when the unique_ptr is moved into the list
    // below.
    const std::pair<const char*, const std::string*> rows[] = {
        {_("Name:"), &n->name}, {_("Folder:"), &n->folder}, {_("Size:"), &n->size}};
    int row = 0;
    for (const auto& [caption, value] : rows) {
        gtk_grid_attach(GTK_GRID(grid), FieldLabel(caption, false), 1, row, 1, 1);
        gtk_grid_attach(GTK_GRID(grid), FieldLabel(value->c_str(), true), 2, row, 1, 1);
        ++row;
    }
    gtk_widget_set_margin_bottom(grid, 12);
    gtk_box_pack_start(GTK_BOX(area), grid, TRUE, TRUE, 0);
    // The handlers get the raw address, which the move into notices does not change. From then on
    // n is null, so the last lines use d.
    n->signals.Connect<&NoticeWindow::OnResponse>(d, "response", n.get());
    n->signals.Connect<&NoticeWindow::OnDestroy>(d, "destroy", n.get());
    // Stored before the window is shown, so that Notices() lists it and OnDestroy finds it to
    // erase.
    S().notices.push_back(std::move(n));
    gtk_widget_show_all(d);
    gtk_window_present(GTK_WINDOW(d));
}

// The last line is the text for "missing", and for any key not named above it.
const char* StateText(const std::string& key) {
    if (key == "done") return _("Done");
    if (key == "failed") return _("Failed");
    if (key == "cancelled") return _("Cancelled");
    return _("Moved or deleted");
}

// Looks at the disk on each call, so a Done entry turns from "done" to "missing" at the next
// Refresh after its file is moved. The key is not translated, unlike StateText, so code can
// compare it.
std::string StateKey(const DownloadEntry& e) {
    switch (e.state) {
    case DownloadState::Done:
        return g_file_test(e.path.c_str(), G_FILE_TEST_EXISTS) ? "done" : "missing";
    case DownloadState::Failed:
        return "failed";
    case DownloadState::Cancelled:
        return "cancelled";
    }
    // Reached only by a value that is none of the enumerators.
    return "failed";
}

// Rebuilds all rows from the history and restores the selection by path, since row positions shift
// when an entry is added.
void ListState::Refresh() {
    if (!store) return;
    // Read before the clear, which takes the selection with it.
    std::string was = Selected();
    gtk_list_store_clear(store.get());
    DownloadHistory h = LoadHistory();
    const auto& entries = h.Entries();
    GtkTreeIter select{};
    bool selectFound = false;
    // The newest first.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        std::string key = StateKey(*it);
        // Only a finished download has a size worth showing; the others get an empty cell.
        std::string size = it->state == DownloadState::Done ? SizeText(it->size) : std::string();
        GtkTreeIter iter;
        gtk_list_store_insert_with_values(
            store.get(), &iter, -1, kColName, BaseName(it->path).c_str(), kColFolder,
            DirName(it->path).c_str(), kColSize, size.c_str(), kColState, StateText(key), kColPath,
            it->path.c_str(), kColUsable, key == "done", kColStateKey, key.c_str(), -1);
        // Keeps the first match, so if a path is listed twice the newer row is selected. The
        // iterator outlasts the later inserts because a GtkListStore's iterators stay valid while
        // their row exists.
        if (!selectFound && it->path == was) select = iter, selectFound = true;
    }
    // The model has its own reference and can outlast the tree, which is held weakly.
    if (!tree) return;
    GtkTreeSelection* sel = gtk_tree_view_get_selection(GTK_TREE_VIEW(tree.get()));
    GtkTreeIter first;
    if (selectFound)
        gtk_tree_selection_select_iter(sel, &select);
    else if (gtk_tree_model_get_iter_first(GTK_TREE_MODEL(store.get()), &first))
        gtk_tree_selection_select_iter(sel, &first);
    // Called directly because "changed" need not fire, for instance when the list is empty; the
    // buttons must be greyed then too.
    OnSelection(sel);
}

// The full path of the selected row, or empty when there is no tree or no selection. The model
// hands out a copy, which is freed here.
std::string ListState::Selected() const {
    if (!tree) return {};
    GtkTreeModel* model = nullptr;
    GtkTreeIter iter;
    if (!gtk_tree_selection_get_selected(gtk_tree_view_get_selection(GTK_TREE_VIEW(tree.get())),
                                         &model, &iter))
        return {};
    gchar* path = nullptr;
    gtk_tree_model_get(model, &iter, kColPath, &path, -1);
    std::string s = path ? path : "";
    g_free(path);
    return s;
}

void ListState::OnSelection(GtkTreeSelection* sel) {
    if (!window) return;
    GtkTreeModel* model = nullptr;
    GtkTreeIter iter;
    // Stays FALSE with no row selected, which disables both buttons. Refresh sets the column to
    // true only for the key "done".
    gboolean usable = FALSE;
    if (gtk_tree_selection_get_selected(sel, &model, &iter))
        gtk_tree_model_get(model, &iter, kColUsable, &usable, -1);
    gtk_dialog_set_response_sensitive(GTK_DIALOG(window.get()), kOpen, usable);
    gtk_dialog_set_response_sensitive(GTK_DIALOG(window.get()), kShowInFolder, usable);
}

// Open and Show in Folder leave the window up. Any other response, including closing it from the
// title bar, takes it down.
void ListState::OnWindowResponse(GtkDialog*, gint response) {
    if (response == kOpen || response == kShowInFolder) {
        std::string path = Selected();
        if (path.empty()) return;
        if (response == kOpen)
            DownloadList::Open(path);
        else
            DownloadList::ShowInFolder(path);
        Refresh(); // a file found gone meanwhile says so
        return;
    }
    // Disconnected first, so that tearing down the tree and its selection does not call
    // OnSelection on a window being destroyed.
    windowSignals.DisconnectAll();
    store.reset();
    if (window) gtk_widget_destroy(window.Release());
}

// A double click or Enter counts as Open on the selected row. The null dialog is fine:
// OnWindowResponse does not use that argument.
void ListState::OnRowActivated(GtkTreeView*, GtkTreePath*, GtkTreeViewColumn*) {
    OnWindowResponse(nullptr, kOpen);
}

} // namespace

void DownloadList::Ended(const std::string& path, DownloadState state, std::uint64_t size,
                         GtkWindow* parent) {
    if (!telvane::ui::Application || path.empty()) return;
    // GLib gives microseconds; the whole-number division keeps seconds, so 5900000 becomes 5.
    // Remember must come before Refresh, which reads the history back.
    Remember({path, state, size, g_get_real_time() / G_USEC_PER_SEC});
    if (state == DownloadState::Done) ShowNotice(path, size, parent);
    // Does nothing while there is no row model.
    S().Refresh();
}

void DownloadList::Open(const std::string& path) {
    // When the file is gone, StillThere has already told the user.
    if (!telvane::ui::Application || !StillThere(path, _("It cannot be opened."))) return;
    Launch(UriOf(path));
}

void DownloadList::ShowInFolder(const std::string& path) {
    if (!telvane::ui::Application || !StillThere(path, _("Its folder cannot be shown."))) return;
    std::string folder = UriOf(DirName(path));
    // Without a session bus no file manager can be asked, so the folder is opened straight away.
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus) {
        Launch(folder);
        return;
    }
    // The "^as" format wants an array ended by a null pointer, hence the second slot.
    // g_variant_new copies the strings, so uri may go out of scope while the call is pending.
    const char* uris[] = {nullptr, nullptr};
    std::string uri = UriOf(path);
    uris[0] = uri.c_str();
    // Does not wait for the answer. An error, or no reply within 5000 ms, reaches OnShownItems,
    // which opens the folder instead; the duplicated folder URI passes to it.
    g_dbus_connection_call(bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                           "org.freedesktop.FileManager1", "ShowItems",
                           g_variant_new("(^ass)", uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000,
                           S().cancel.get(), OnShownItems, g_strdup(folder.c_str()));
    // Drops only this function's reference; the pending call keeps the connection alive.
    g_object_unref(bus);
}

void DownloadList::ShowWindow(GtkWindow* parent) {
    if (!telvane::ui::Application) return;
    ListState& s = S();
    // There is one downloads window at most: a second request refreshes it, which also checks the
    // files again, and brings it forward.
    if (s.window) {
        s.Refresh();
        gtk_window_present(GTK_WINDOW(s.window.get()));
        return;
    }
    s.windowSignals.DisconnectAll(); // those of a window destroyed without an answer
    GtkWidget* d = gtk_dialog_new_with_buttons(
        _("Downloads"), parent, GtkDialogFlags(0), _("_Open"), kOpen, _("Show in _Folder"),
        kShowInFolder, _("_Close"), GTK_RESPONSE_CLOSE, nullptr);
    s.window = d;
    gtk_window_set_destroy_with_parent(GTK_WINDOW(d), FALSE);
    gtk_window_set_position(GTK_WINDOW(d), GTK_WIN_POS_CENTER_ON_PARENT);
    gtk_window_set_default_size(GTK_WINDOW(d), 720, 400);
    // A new model for each window. The types follow the column enum, and Rows() reads from this
    // same model.
    s.store = GObjectPtr<GtkListStore>(
        gtk_list_store_new(kColumns, G_TYPE_STRING, G_TYPE_STRING, G_TYPE_STRING, G_TYPE_STRING,
                           G_TYPE_STRING, G_TYPE_BOOLEAN, G_TYPE_STRING));
    GtkWidget* tree = gtk_tree_view_new_with_model(GTK_TREE_MODEL(s.store.get()));
    s.tree = tree;
    const std::pair<const char*, int> columns[] = {{_("Name"), kColName},
                                                   {_("Folder"), kColFolder},
                                                   {_("Size"), kColSize},
                                                   {_("State"), kColState}};
    for (const auto& [title, column] : columns) {
        GtkCellRenderer* cell = gtk_cell_renderer_text_new();
        // Name and Folder share the spare width and are cut with an ellipsis; Size and State keep
        // their natural width.
        if (column == kColName || column == kColFolder)
            g_object_set(cell, "ellipsize", PANGO_ELLIPSIZE_END, nullptr);
        GtkTreeViewColumn* c =
            gtk_tree_view_column_new_with_attributes(title, cell, "text", column, nullptr);
        gtk_tree_view_column_set_resizable(c, TRUE);
        gtk_tree_view_column_set_expand(c, column == kColName || column == kColFolder);
        gtk_tree_view_append_column(GTK_TREE_VIEW(tree), c);
    }
    gtk_tree_view_set_tooltip_column(GTK_TREE_VIEW(tree), kColPath);
    GtkWidget* scroll = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scroll), GTK_SHADOW_IN);
    gtk_container_add(GTK_CONTAINER(scroll), tree);
    GtkWidget* area = gtk_dialog_get_content_area(GTK_DIALOG(d));
    gtk_container_set_border_width(GTK_CONTAINER(area), 8);
    gtk_widget_set_margin_bottom(scroll, 8);
    gtk_box_pack_start(GTK_BOX(area), scroll, TRUE, TRUE, 0);
    s.windowSignals.Connect<&ListState::OnWindowResponse>(d, "response", &s);
    s.windowSignals.Connect<&ListState::OnRowActivated>(tree, "row-activated", &s);
    s.windowSignals.Connect<&ListState::OnSelection>(
        gtk_tree_view_get_selection(GTK_TREE_VIEW(tree)), "changed", &s);
    // Comes after the window, tree and model are set and the handlers connected, since it fills
    // the rows, selects the first and sets the buttons through all of them.
    s.Refresh();
    gtk_widget_show_all(d);
    gtk_widget_grab_focus(tree);
    gtk_window_present(GTK_WINDOW(d));
}

// The window pointers are borrowed: they hold no reference and are good only while the notice
// stays open.
std::vector<DownloadList::Notice> DownloadList::Notices() {
    std::vector<Notice> out;
    if (ListState* s = Found())
        for (const auto& n : s->notices)
            if (n->window)
                out.push_back({GTK_WINDOW(n->window.get()), n->name, n->folder, n->size});
    return out;
}

GtkWindow* DownloadList::Window() {
    ListState* s = Found();
    return s && s->window ? GTK_WINDOW(s->window.get()) : nullptr;
}

std::vector<DownloadList::Row> DownloadList::Rows() {
    std::vector<Row> out;
    ListState* s = Found();
    if (!s || !s->store) return out;
    GtkTreeModel* model = GTK_TREE_MODEL(s->store.get());
    GtkTreeIter iter;
    for (gboolean ok = gtk_tree_model_get_iter_first(model, &iter); ok;
         ok = gtk_tree_model_iter_next(model, &iter)) {
        gchar *name = nullptr, *folder = nullptr, *size = nullptr, *state = nullptr, *key = nullptr;
        gtk_tree_model_get(model, &iter, kColName, &name, kColFolder, &folder, kColSize, &size,
                           kColState, &state, kColStateKey, &key, -1);
        // Row takes the key before the shown text, the reverse of the column order. The strings
        // are not null because Refresh fills each column of a row in one insert.
        out.push_back({name, folder, size, key, state});
        g_free(name);
        g_free(folder);
        g_free(size);
        g_free(state);
        g_free(key);
    }
    return out;
}

} // namespace telvane::browser
