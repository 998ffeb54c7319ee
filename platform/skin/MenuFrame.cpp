/*
 * Draws the skin's frame behind GTK menus. A hook on the "map" signal sees menus as they appear,
 * marks those the skin covers with a style class and connects a draw handler to them. A style
 * sheet for the screen makes marked menus transparent and pads them by the frame's margins, so the
 * picture drawn behind the items shows. Use must supply a skin with a menu picture before anything
 * is framed. Draw handlers reach the watch through the application's state, not through a pointer
 * of their own.
 */
#include "MenuFrame.h"

#include "platform/ui/Application.h"

#include <cstdio>
#include <string>

namespace telvane::skin {

namespace {

constexpr const char* kMenuClass = "telvane-skin-menu";
constexpr const char* kDrawConnected = "telvane-skin-menu-draw";
// The application's one watch that draws; menus keep their draw handler after it goes and
// then draw nothing.
struct DrawingWatch {
    MenuFrameWatch* watch = nullptr;
};

// Null without an application, so callers check the result before using it.
DrawingWatch* Drawing() {
    return ui::Application ? ui::Application->FindState<DrawingWatch>() : nullptr;
}

std::string Css(const Rgb& c) {
    // Eight bytes hold the hash, six hex digits and the terminator: 255, 128, 0 becomes "#ff8000".
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", c.r, c.g, c.b);
    return buf;
}

// A menu opened from a menu bar (directly or through its submenus).
bool FromMenuBar(GtkMenu* menu, GtkWidget** bar) {
    // Climbs from a submenu to the item it hangs on, then to the menu or bar holding that item. A
    // popup attached to no menu item ends the climb with false, and `bar` is written only on true.
    // The depth limit bounds the loop.
    for (int depth = 0; menu && depth < 32; ++depth) {
        GtkWidget* attach = gtk_menu_get_attach_widget(menu);
        if (!GTK_IS_MENU_ITEM(attach)) return false;
        GtkWidget* shell = gtk_widget_get_parent(attach);
        if (GTK_IS_MENU_BAR(shell)) {
            *bar = shell;
            return true;
        }
        menu = GTK_IS_MENU(shell) ? GTK_MENU(shell) : nullptr;
    }
    return false;
}

} // namespace

MenuFrameWatch::MenuFrameWatch(std::function<bool(GtkWidget*)> isSkinnedWindow)
    : isSkinnedWindow_(std::move(isSkinnedWindow)) {
    // Class initialisation makes the signal known before any widget exists.
    g_type_class_unref(g_type_class_ref(GTK_TYPE_MENU));
    signal_ = g_signal_lookup("map", GTK_TYPE_WIDGET);
    // The hook runs for the "map" of every widget, not just menus, so OnMap has to filter by type.
    hook_ = g_signal_add_emission_hook(signal_, 0, &MenuFrameWatch::OnMap, this, nullptr);
    if (ui::Application) ui::Application->State<DrawingWatch>().watch = this;
}

MenuFrameWatch::~MenuFrameWatch() {
    // The hook holds a bare pointer to this object, so it must go before the object does.
    if (hook_) g_signal_remove_emission_hook(signal_, hook_);
    RemoveStyle();
    // Cleared only if still ours: a watch made later may have put itself there.
    if (DrawingWatch* d = Drawing(); d && d->watch == this) d->watch = nullptr;
}

void MenuFrameWatch::Use(std::shared_ptr<const LoadedSkin> skin, TSkinControlTypes controls) {
    // A skin without a menu picture counts as no skin, which also takes the style sheet away.
    if (skin && skin->Menu() == nullptr) skin = nullptr;
    skin_ = std::move(skin);
    controls_ = controls;
    if (skin_)
        InstallStyle();
    else
        RemoveStyle();
}

void MenuFrameWatch::InstallStyle() {
    const Skin& s = skin_->skin();
    const Margins& m = s.menu.frame.margins;
    // CSS wants the padding as top, right, bottom, left: margins of left 3, top 4, right 5, bottom
    // 6 give "4px 5px 6px 3px".
    std::string css = std::string("menu.") + kMenuClass + ", ." + kMenuClass +
                      ".menu { background-color: transparent; background-image: none; "
                      "border-style: none; box-shadow: none; margin: 0; padding: " +
                      std::to_string(m.top) + "px " + std::to_string(m.right) + "px " +
                      std::to_string(m.bottom) + "px " + std::to_string(m.left) + "px; }\n";
    if (s.colours.menuText)
        css += std::string("menu.") + kMenuClass +
               " > menuitem { color: " + Css(*s.colours.menuText) + "; }\n";
    if (s.colours.menuSelected)
        css += std::string("menu.") + kMenuClass +
               " > menuitem:hover { background-color: " + Css(*s.colours.menuSelected) +
               "; background-image: none; }\n";
    if (s.colours.menuTextSelected)
        css += std::string("menu.") + kMenuClass + " > menuitem:hover, menu." + kMenuClass +
               " > menuitem:hover * { color: " + Css(*s.colours.menuTextSelected) + "; }\n";
    // The provider is added to the screen once; later skins only reload it, and loading replaces
    // the rules it held before.
    if (!css_) {
        css_ = gtk_css_provider_new();
        gtk_style_context_add_provider_for_screen(gdk_screen_get_default(),
                                                  GTK_STYLE_PROVIDER(css_),
                                                  GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    }
    gtk_css_provider_load_from_data(css_, css.c_str(), -1, nullptr);
}

void MenuFrameWatch::RemoveStyle() {
    if (!css_) return;
    if (GdkScreen* screen = gdk_screen_get_default())
        gtk_style_context_remove_provider_for_screen(screen, GTK_STYLE_PROVIDER(css_));
    g_object_unref(css_);
    css_ = nullptr;
}

// A menu from a menu bar needs either of two control types and a skinned window around the bar;
// any other menu needs only xcPopupMenu, whatever window it belongs to.
bool MenuFrameWatch::Wanted(GtkMenu* menu) const {
    if (!skin_) return false;
    GtkWidget* bar = nullptr;
    if (FromMenuBar(menu, &bar)) {
        return (controls_.Has(xcMainMenu) || controls_.Has(xcMenuItem)) &&
               isSkinnedWindow_(gtk_widget_get_toplevel(bar));
    }
    return controls_.Has(xcPopupMenu);
}

gboolean MenuFrameWatch::OnMap(GSignalInvocationHint*, guint n, const GValue* params,
                               gpointer self) {
    if (n < 1) return TRUE;
    GObject* obj = static_cast<GObject*>(g_value_get_object(&params[0]));
    if (GTK_IS_MENU(obj)) static_cast<MenuFrameWatch*>(self)->Mapped(GTK_MENU(obj));
    // Returning FALSE would remove the hook after the first widget mapped.
    return TRUE; // stay hooked
}

void MenuFrameWatch::Mapped(GtkMenu* menu) {
    GtkWidget* w = GTK_WIDGET(menu);
    GtkStyleContext* ctx = gtk_widget_get_style_context(w);
    // Decided afresh at each map, since the skin or control types may have changed since the menu
    // was last open.
    if (!Wanted(menu)) {
        gtk_style_context_remove_class(ctx, kMenuClass);
        return;
    }
    // The mark outlasts closing the menu, so reopening it does not connect a second handler and
    // paint the frame twice.
    if (!g_object_get_data(G_OBJECT(menu), kDrawConnected)) {
        g_signal_connect(menu, "draw", G_CALLBACK(&MenuFrameWatch::OnDraw), nullptr);
        g_object_set_data(G_OBJECT(menu), kDrawConnected, GINT_TO_POINTER(1));
    }
    gtk_style_context_add_class(ctx, kMenuClass);
    // Counts openings, not distinct menus.
    ++framed_;
    lastWidth_ = gtk_widget_get_allocated_width(w);
    lastHeight_ = gtk_widget_get_allocated_height(w);
}

gboolean MenuFrameWatch::OnDraw(GtkWidget* menu, cairo_t* cr, gpointer) {
    DrawingWatch* drawing = Drawing();
    MenuFrameWatch* self = drawing ? drawing->watch : nullptr;
    if (!self || !self->skin_) return FALSE;
    // The handler stays connected when a menu loses its class, so the class decides whether to
    // paint.
    if (!gtk_style_context_has_class(gtk_widget_get_style_context(menu), kMenuClass)) return FALSE;
    // Only behind the items: the menu's own window, not the scrolled windows inside it.
    if (!gtk_cairo_should_draw_window(cr, gtk_widget_get_window(menu))) return FALSE;
    const SlicedImage& frame = self->skin_->skin().menu.frame;
    const int w = gtk_widget_get_allocated_width(menu), h = gtk_widget_get_allocated_height(menu);
    // The size is taken again here because the menu may have been resized since it was mapped.
    self->lastWidth_ = w;
    self->lastHeight_ = h;
    DrawNineSlice(cr, self->skin_->Menu(), {0, 0, frame.image.width, frame.image.height},
                  frame.margins, {0, 0, w, h});
    // TRUE would end the signal before GTK's own drawing, leaving the frame without its items.
    return FALSE; // the items follow
}

} // namespace telvane::skin
