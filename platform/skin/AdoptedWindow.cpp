/*
 * Slips an align box between a GTK window and its content, so that a frame can be drawn in the
 * box's insets, and answers questions about the window from its live GTK state. The constructor
 * makes the swap and LetGo undoes it, both through MoveContent. Window, box and content are held
 * through weak pointers, so the methods test them before use and give neutral answers once they
 * are gone. The constructor takes the window's content for granted, so a window should have passed
 * Adoptable first.
 */
#include "AdoptedWindow.h"

#include <cstdio>
#include <functional>

namespace telvane::skin {

namespace {

// Moves a window's content into another container. Taking a widget out of its window forgets
// the window's focus and default widget when they are inside it: both are put back, or Enter
// would no longer reach a dialog's default button.
void MoveContent(GtkWindow* window, GtkWidget* content, GtkContainer* from,
                 const std::function<void(GtkWidget*)>& add) {
    // Both are read before the removal, which clears them. Weak pointers, so that a widget
    // destroyed during the move reads as null below.
    ui::WeakPtr<GtkWidget> focus(gtk_window_get_focus(window));
    ui::WeakPtr<GtkWidget> fallback(gtk_window_get_default_widget(window));
    // The old container may hold the last reference. Without this one, gtk_container_remove could
    // destroy the content before add has given it a new parent.
    g_object_ref(content);
    gtk_container_remove(from, content);
    add(content);
    g_object_unref(content);
    // Put back only if the widget really ended up inside this window again, since GTK expects both
    // to belong to the window they are set on.
    if (fallback && gtk_widget_get_toplevel(fallback) == GTK_WIDGET(window))
        gtk_window_set_default(window, fallback);
    if (focus && gtk_widget_get_toplevel(focus) == GTK_WIDGET(window))
        gtk_window_set_focus(window, focus);
}

} // namespace

AdoptedWindow::AdoptedWindow(GtkWindow* window) : window_(window) {
    GtkWidget* content = gtk_bin_get_child(GTK_BIN(window));
    content_ = content;
    GtkWidget* box = tv_align_box_new();
    box_ = TV_ALIGN_BOX(box);
    tv_align_box_set_follows_content(box_, TRUE);
    MoveContent(window, content, GTK_CONTAINER(window), [&](GtkWidget* c) {
        // The content has already left the window here, and a GtkBin holds a single child, so the
        // box can take its place.
        tv_align_box_add_child(box_, c, TV_ALIGN_CLIENT, 0, 0, 0, 0);
        gtk_container_add(GTK_CONTAINER(window), box);
    });
    // Only the box is new and needs showing; the content keeps the visibility it had.
    gtk_widget_show(box);
    // Without the window manager's frame, a dialog no longer gets its place from it.
    if (gtk_window_get_transient_for(window) && !gtk_widget_get_mapped(GTK_WIDGET(window))) {
        // A position the program chose itself is left alone; only the unset default becomes
        // centred on the parent.
        GtkWindowPosition pos = GTK_WIN_POS_NONE;
        g_object_get(window, "window-position", &pos, nullptr);
        if (pos == GTK_WIN_POS_NONE) gtk_window_set_position(window, GTK_WIN_POS_CENTER_ON_PARENT);
    }
}

AdoptedWindow::~AdoptedWindow() = default;

bool AdoptedWindow::Adoptable(GtkWindow* window) {
    if (gtk_window_get_window_type(window) != GTK_WINDOW_TOPLEVEL) return false;
    if (!gtk_window_get_decorated(window) || gtk_window_get_titlebar(window)) return false;
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(window));
    // A window whose child is already an align box is refused, so the same window cannot be
    // wrapped twice.
    if (!child || TV_IS_ALIGN_BOX(child)) return false;
    switch (gtk_window_get_type_hint(window)) {
    case GDK_WINDOW_TYPE_HINT_NORMAL:
    case GDK_WINDOW_TYPE_HINT_DIALOG:
        return true;
    default:
        return false;
    }
}

std::string AdoptedWindow::ClassNameOf(GtkWindow* window) {
    // The type hint also catches dialogs that are built from a plain GtkWindow instead of
    // GtkDialog.
    if (GTK_IS_DIALOG(window) || gtk_window_get_type_hint(window) == GDK_WINDOW_TYPE_HINT_DIALOG)
        return "#32770";
    return G_OBJECT_TYPE_NAME(window);
}

std::string AdoptedWindow::Name() const {
    return window_ ? G_OBJECT_TYPE_NAME(window_.get()) : "";
}

std::string AdoptedWindow::Caption() const {
    // GTK returns null for a window without a title, which std::string must not be built from.
    const char* t = window_ ? gtk_window_get_title(window_) : nullptr;
    return t ? t : "";
}

int AdoptedWindow::BorderStyle() const {
    if (!window_) return ui::bsNone;
    // Resizable is tested first, so a dialog that can be resized counts as sizeable, not as a
    // dialog border.
    if (gtk_window_get_resizable(window_)) return ui::bsSizeable;
    return gtk_window_get_type_hint(window_) == GDK_WINDOW_TYPE_HINT_DIALOG ? ui::bsDialog
                                                                            : ui::bsSingle;
}

unsigned AdoptedWindow::BorderIcons() const {
    // A window that cannot be deleted gets no icons at all, not even minimise or maximise.
    if (!window_ || !gtk_window_get_deletable(window_)) return 0;
    unsigned icons = ui::biSystemMenu;
    // A dialog, and any window that waits for an answer, offers only its close button.
    if (gtk_window_get_type_hint(window_) == GDK_WINDOW_TYPE_HINT_NORMAL &&
        !gtk_window_get_modal(window_))
        icons |= ui::biMinimize | ui::biMaximize;
    return icons;
}

ui::TWindowState AdoptedWindow::WindowState() const {
    // Before the window is realized there is no GdkWindow to ask, and it counts as normal.
    GdkWindow* gw = window_ ? gtk_widget_get_window(GTK_WIDGET(window_.get())) : nullptr;
    if (!gw) return ui::wsNormal;
    GdkWindowState s = gdk_window_get_state(gw);
    // Iconified comes first because a minimised window can keep its maximised flag, and both bits
    // are then set.
    if (s & GDK_WINDOW_STATE_ICONIFIED) return ui::wsMinimized;
    if (s & (GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN)) return ui::wsMaximized;
    return ui::wsNormal;
}

void AdoptedWindow::SetFrameInsets(int left, int top, int right, int bottom) {
    // The box asks for its content's size and the frame's; the window follows.
    if (box_) tv_align_box_set_insets(box_, left, top, right, bottom);
}

void AdoptedWindow::Close() {
    if (window_) gtk_window_close(window_);
}

void AdoptedWindow::TakeColour(std::optional<ui::TColor> face) {
    if (!face || !window_) return;
    ui::Rgb c = ui::ColorToRGB(*face);
    char css[96];
    // The longest text, with three channels of 255, takes 41 characters and so fits the buffer.
    std::snprintf(css, sizeof css, "* { background-color: rgb(%d,%d,%d); }", c.r, c.g, c.b);
    // One provider serves repeated calls: loading new data replaces the rule it held. Added to
    // this style context, it colours the window's own background and not its children's.
    if (!colour_) colour_.reset(gtk_css_provider_new());
    gtk_css_provider_load_from_data(colour_.get(), css, -1, nullptr);
    gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(window_.get())),
                                   GTK_STYLE_PROVIDER(colour_.get()),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

void AdoptedWindow::RestoreColour() {
    // GTK removes a provider by identity, so this has to happen before colour_ drops it.
    if (colour_ && window_)
        gtk_style_context_remove_provider(gtk_widget_get_style_context(GTK_WIDGET(window_.get())),
                                          GTK_STYLE_PROVIDER(colour_.get()));
    colour_.reset();
}

void AdoptedWindow::RestoreDecorations() {
    // The toolkit decides the window manager's decorations from the window's own hints.
    if (window_) gtk_window_set_decorated(window_, TRUE);
}

void AdoptedWindow::LetGo() {
    // If any of the three has been destroyed there is nothing left to move back.
    if (!window_ || !box_ || !content_) return;
    GtkWindow* window = window_;
    GtkWidget* box = GTK_WIDGET(box_.get());
    MoveContent(window, content_, GTK_CONTAINER(box), [&](GtkWidget* c) {
        // The box must leave before the content returns, as the window holds one child. This may
        // drop the last reference to the box; box_ then reads as null and a second call returns
        // early.
        gtk_container_remove(GTK_CONTAINER(window), box);
        gtk_container_add(GTK_CONTAINER(window), c);
    });
}

} // namespace telvane::skin
