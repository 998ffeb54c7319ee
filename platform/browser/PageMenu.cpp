/*
 * Rewrites the context menu that WebKitGTK builds for a page, then puts shortcut texts beside its
 * items. Edit works on the engine's menu model: it relabels what the stock table lists, drops the
 * rest apart from spelling guesses and needed separators, and appends the program's own actions.
 * It leaves a one-time hook on GTK's show signal, through which ShowKeys reaches the finished
 * widgets and finds an item's key by its label text. Choosing one of the program's own items leads
 * to OnActivate, which hands the command to the host. Open reads the mapped menus back as plain
 * data.
 */
#include "PageMenu.h"

#include "ViewHost.h"

#include "platform/ui/TextDomain.h"

#include <glib/gi18n-lib.h>

#include <cmath>
#include <utility>

namespace telvane::browser {

using telvane::ui::FormatText;

namespace {

// The engine's items the page's menu keeps, with the program's label and the key that does the
// same, if any. What is not here goes: the engine's submenus (fonts, input methods, Unicode
// control characters), its media toggles, its own additions (copy link with highlight) and the
// inspector.
struct Stock {
    WebKitContextMenuAction action;
    // Marked with N_ and so stored untranslated; Edit and ShowKeys both pass it through _(), and
    // their results must be equal for the key to be found.
    const char* label;
    // 0 when no key does the same; ShowKeys then leaves the item without one.
    unsigned key;
    GdkModifierType mods;
};

constexpr auto kCtrl = GDK_CONTROL_MASK;
// C++ does not turn a plain 0 into an enum value, hence the cast.
constexpr auto kNone = GdkModifierType(0);

// The order here does not set the menu's order: Edit puts a relabelled item back where the engine
// had it.
const Stock kStock[] = {
    {WEBKIT_CONTEXT_MENU_ACTION_GO_BACK, N_("_Back"), GDK_KEY_Left, GDK_MOD1_MASK},
    {WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD, N_("_Forward"), GDK_KEY_Right, GDK_MOD1_MASK},
    {WEBKIT_CONTEXT_MENU_ACTION_STOP, N_("_Stop"), GDK_KEY_Escape, kNone},
    {WEBKIT_CONTEXT_MENU_ACTION_RELOAD, N_("_Reload"), GDK_KEY_F5, kNone},
    {WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK, N_("_Open Link"), 0, kNone},
    {WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW, N_("Open Link in New _Window"), 0, kNone},
    {WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK, N_("_Download Linked File"), 0, kNone},
    {WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD, N_("Copy Link Loc_ation"), 0, kNone},
    {WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW, N_("Open _Image in New Window"), 0,
     kNone},
    {WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK, N_("Sa_ve Image As"), 0, kNone},
    {WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_TO_CLIPBOARD, N_("Cop_y Image"), 0, kNone},
    {WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_URL_TO_CLIPBOARD, N_("Copy Image Addr_ess"), 0, kNone},
    {WEBKIT_CONTEXT_MENU_ACTION_OPEN_FRAME_IN_NEW_WINDOW, N_("Open _Frame in New Window"), 0,
     kNone},
    {WEBKIT_CONTEXT_MENU_ACTION_OPEN_VIDEO_IN_NEW_WINDOW, N_("Open _Video in New Window"), 0,
     kNone},
    {WEBKIT_CONTEXT_MENU_ACTION_OPEN_AUDIO_IN_NEW_WINDOW, N_("Open _Audio in New Window"), 0,
     kNone},
    {WEBKIT_CONTEXT_MENU_ACTION_COPY_VIDEO_LINK_TO_CLIPBOARD, N_("Copy Video Link Loc_ation"), 0,
     kNone},
    {WEBKIT_CONTEXT_MENU_ACTION_COPY_AUDIO_LINK_TO_CLIPBOARD, N_("Copy Audio Link Loc_ation"), 0,
     kNone},
    {WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_VIDEO_TO_DISK, N_("Download _Video"), 0, kNone},
    {WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_AUDIO_TO_DISK, N_("Download _Audio"), 0, kNone},
    {WEBKIT_CONTEXT_MENU_ACTION_CUT, N_("Cu_t"), GDK_KEY_x, kCtrl},
    {WEBKIT_CONTEXT_MENU_ACTION_COPY, N_("_Copy"), GDK_KEY_c, kCtrl},
    {WEBKIT_CONTEXT_MENU_ACTION_PASTE, N_("_Paste"), GDK_KEY_v, kCtrl},
    {WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT, N_("Paste as Plain _Text"), 0, kNone},
    {WEBKIT_CONTEXT_MENU_ACTION_DELETE, N_("_Delete"), 0, kNone},
    {WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL, N_("Select _All"), GDK_KEY_a, kCtrl},
    {WEBKIT_CONTEXT_MENU_ACTION_INSERT_EMOJI, N_("Insert _Emoji"), 0, kNone},
    {WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND, N_("No Guesses Found"), 0, kNone},
    {WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING, N_("_Ignore Spelling"), 0, kNone},
    {WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING, N_("_Learn Spelling"), 0, kNone},
    {WEBKIT_CONTEXT_MENU_ACTION_IGNORE_GRAMMAR, N_("Ignore _Grammar"), 0, kNone},
};

// Null for an action the table does not list, which Edit takes as the sign to remove the item.
const Stock* StockFor(WebKitContextMenuAction action) {
    for (const Stock& s : kStock)
        if (s.action == action) return &s;
    return nullptr;
}

// The program's own items, after the engine's.
struct Own {
    BrowserCommand command;
    const char* name; // the engine keeps the menu's actions by name
    unsigned key;
    GdkModifierType mods;
    bool separatorBefore;
};
// The constructor fills actions_ in this order, and Edit reads both by the same index, so neither
// may be reordered or filtered alone.
const Own kOwn[] = {
    {BrowserCommand::Print, "telvane-print", GDK_KEY_p, kCtrl, true},
    {BrowserCommand::Find, "telvane-find", GDK_KEY_f, kCtrl, false},
    {BrowserCommand::ZoomIn, "telvane-zoom-in", GDK_KEY_plus, kCtrl, true},
    {BrowserCommand::ZoomOut, "telvane-zoom-out", GDK_KEY_minus, kCtrl, false},
    {BrowserCommand::ZoomReset, "telvane-zoom-reset", GDK_KEY_0, kCtrl, false},
    {BrowserCommand::Downloads, "telvane-downloads", GDK_KEY_j, kCtrl, true},
};

std::string OwnLabel(BrowserCommand command, double zoom) {
    switch (command) {
    case BrowserCommand::Print:
        return _("_Print\u2026");
    case BrowserCommand::Find:
        return _("_Find\u2026");
    case BrowserCommand::ZoomIn:
        return _("Zoom _In");
    case BrowserCommand::ZoomOut:
        return _("Zoom _Out");
    // Rounded, not cut off: 1.15 * 100 comes out just under 115 in floating point, and a plain
    // cast would show 114.
    case BrowserCommand::ZoomReset:
        // TRANSLATORS: %d is the page's zoom now, in per cent; "%%" is the per cent sign.
        return FormatText(_("_Actual Size (now %d%%)"), int(std::lround(zoom * 100)));
    case BrowserCommand::Downloads:
        return _("Do_wnloads");
    default:
        return {};
    }
}

// Separators where items went: none first, last or twice in a row.
void TidySeparators(WebKitContextMenu* menu) {
    // Walks a copy of the list, since removing an item changes the menu's own list and would free
    // the link the loop stands on.
    GList* items = g_list_copy(webkit_context_menu_get_items(menu));
    bool lastWasSeparator = true; // nothing before the first item
    for (GList* l = items; l; l = l->next) {
        auto* item = static_cast<WebKitContextMenuItem*>(l->data);
        bool separator = webkit_context_menu_item_is_separator(item);
        // With S for a separator, S A S S B S becomes A S B: the first S has nothing before it,
        // the fourth item follows another S, and the last has no next.
        if (separator && (lastWasSeparator || !l->next))
            webkit_context_menu_remove(menu, item);
        else
            lastWasSeparator = separator;
    }
    g_list_free(items);
    // The loop can still leave one at the end: in A S S the first S is kept and the second goes as
    // a repeat, so the first is now last.
    if (GList* last = g_list_last(webkit_context_menu_get_items(menu)))
        if (webkit_context_menu_item_is_separator(static_cast<WebKitContextMenuItem*>(last->data)))
            webkit_context_menu_remove(menu, static_cast<WebKitContextMenuItem*>(last->data));
}

// The label as the user sees it: "_Back" gives "Back", a doubled underscore gives a single one,
// and a lone underscore at the end is dropped.
std::string Unmnemonic(const char* label) {
    std::string out;
    for (const char* p = label; *p; ++p) {
        if (*p == '_' && p[1] != '_') continue;
        if (*p == '_') ++p;
        out += *p;
    }
    return out;
}

} // namespace

PageMenu::PageMenu(ViewHost& host) : host_(host) {
    for (const Own& o : kOwn) {
        Action a{o.command,
                 telvane::ui::GObjectPtr<GSimpleAction>(g_simple_action_new(o.name, nullptr)),
                 o.key,
                 o.mods,
                 {}};
        // The handler is tied to the GSimpleAction itself, so moving its holder into actions_
        // afterwards does not disturb it.
        signals_.Connect<&PageMenu::OnActivate>(a.action.get(), "activate", this);
        actions_.push_back(std::move(a));
    }
}

// The show hook and the action handlers hold a bare pointer to this object, so both must be gone
// before it is.
PageMenu::~PageMenu() {
    StopWatching();
    signals_.DisconnectAll();
}

void PageMenu::StopWatching() {
    // The id is zeroed as it is used, so calling this again does nothing; GLib warns about an id
    // it no longer knows.
    if (showHook_)
        g_signal_remove_emission_hook(g_signal_lookup("show", GTK_TYPE_WIDGET),
                                      std::exchange(showHook_, 0));
}

// The actions share this one handler and are told apart by pointer, not by name.
void PageMenu::OnActivate(GSimpleAction* action, GVariant*) {
    for (const Action& a : actions_)
        if (a.action.get() == action) {
            BrowserCommand command = a.command;
            telvane::ui::Guarded([this, command] { host_.Run(command); });
            return;
        }
}

// Changes the engine's menu in place, and must run before the toolkit's menu is made from it.
void PageMenu::Edit(WebKitContextMenu* menu) {
    WebKitWebView* view = host_.View();
    bool loading = webkit_web_view_is_loading(view) != FALSE;
    GList* items = g_list_copy(webkit_context_menu_get_items(menu));
    for (GList* l = items; l; l = l->next) {
        auto* item = static_cast<WebKitContextMenuItem*>(l->data);
        if (webkit_context_menu_item_is_separator(item)) continue;
        WebKitContextMenuAction action = webkit_context_menu_item_get_stock_action(item);
        // Spelling guesses have no table entry, so they must be let through before the null test
        // below, which would remove them.
        const Stock* stock = StockFor(action);
        if (action == WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS) continue; // a word, not a text
        // The engine offers Stop in the page's first moments and after; only a load stops.
        if (!stock || (action == WEBKIT_CONTEXT_MENU_ACTION_STOP && !loading) ||
            webkit_context_menu_item_get_submenu(item)) {
            webkit_context_menu_remove(menu, item);
            continue;
        }
        // The new item goes in at the old one's index before the old one is removed: at index 3 it
        // pushes the old item to 4, and the removal leaves it at 3.
        gint at = g_list_index(webkit_context_menu_get_items(menu), item);
        webkit_context_menu_insert(
            menu,
            webkit_context_menu_item_new_from_stock_action_with_label(action, _(stock->label)), at);
        webkit_context_menu_remove(menu, item);
    }
    g_list_free(items);
    double zoom = webkit_web_view_get_zoom_level(view);
    for (size_t i = 0; i < actions_.size(); ++i) {
        if (kOwn[i].separatorBefore)
            webkit_context_menu_append(menu, webkit_context_menu_item_new_separator());
        // Kept, not just passed on: ShowKeys compares the widgets' labels with this exact text,
        // current zoom included.
        actions_[i].label = OwnLabel(actions_[i].command, zoom);
        webkit_context_menu_append(
            menu, webkit_context_menu_item_new_from_gaction(G_ACTION(actions_[i].action.get()),
                                                            actions_[i].label.c_str(), nullptr));
    }
    // Comes after the appending, because the separator before the first own item is surplus too
    // when none of the engine's items stayed.
    TidySeparators(menu);
    // The engine makes the toolkit's menu once this returns; its keys are put beside the items
    // as it shows.
    StopWatching();
    // The hook is called for the show signal of every widget in the program, so OnMenuShown has to
    // pick out the right menu. If that menu never shows, the hook stays until the next Edit or the
    // destructor.
    showHook_ = g_signal_add_emission_hook(g_signal_lookup("show", GTK_TYPE_WIDGET), 0,
                                           &PageMenu::OnMenuShown, this, nullptr);
}

// The first parameter is the widget being shown. Returning TRUE keeps the hook waiting, as for
// other widgets and for menus not attached to this view; FALSE makes GLib remove it.
gboolean PageMenu::OnMenuShown(GSignalInvocationHint*, guint n, const GValue* params,
                               gpointer self) {
    if (n == 0) return TRUE;
    auto* m = static_cast<PageMenu*>(self);
    GObject* instance = static_cast<GObject*>(g_value_get_object(&params[0]));
    if (!GTK_IS_MENU(instance) ||
        gtk_menu_get_attach_widget(GTK_MENU(instance)) != GTK_WIDGET(m->host_.View()))
        return TRUE;
    telvane::ui::Guarded([m, instance] { m->ShowKeys(GTK_MENU(instance)); });
    // GLib drops the hook on the FALSE below, so the id must be forgotten here or StopWatching
    // would remove it a second time.
    m->showHook_ = 0;
    return FALSE; // once
}

// This sets only the text drawn beside the item; it binds no key. Items are matched by label,
// underscores included, as gtk_label_get_label returns them.
void PageMenu::ShowKeys(GtkMenu* menu) {
    GList* children = gtk_container_get_children(GTK_CONTAINER(menu));
    for (GList* l = children; l; l = l->next) {
        if (!GTK_IS_MENU_ITEM(l->data)) continue;
        GtkWidget* child = gtk_bin_get_child(GTK_BIN(l->data));
        if (!GTK_IS_ACCEL_LABEL(child)) continue;
        const char* label = gtk_label_get_label(GTK_LABEL(child));
        unsigned key = 0;
        GdkModifierType mods = kNone;
        for (const Action& a : actions_)
            if (a.label == label) key = a.key, mods = a.mods;
        // Runs second, so a stock entry's key wins if a translation gives it the same label as an
        // own item. Entries without a key are skipped before their label is translated.
        for (const Stock& s : kStock)
            if (s.key && std::string(_(s.label)) == label) key = s.key, mods = s.mods;
        if (key) gtk_accel_label_set_accel(GTK_ACCEL_LABEL(child), key, mods);
    }
    g_list_free(children);
}

// Lists the visible items of the view's open menus, from top to bottom; empty when no menu is
// open.
std::vector<PageMenu::Shown> PageMenu::Open() const {
    std::vector<Shown> out;
    // This list belongs to GTK and is not freed, unlike the children list below, which is a new
    // one.
    for (GList* menus = gtk_menu_get_for_attach_widget(GTK_WIDGET(host_.View())); menus;
         menus = menus->next) {
        GtkWidget* menu = GTK_WIDGET(menus->data);
        // A menu can stay attached to the view while it is closed.
        if (!gtk_widget_get_mapped(menu)) continue;
        GList* children = gtk_container_get_children(GTK_CONTAINER(menu));
        for (GList* l = children; l; l = l->next) {
            if (!gtk_widget_get_visible(GTK_WIDGET(l->data))) continue;
            Shown s;
            s.separator = GTK_IS_SEPARATOR_MENU_ITEM(l->data);
            GtkWidget* child = GTK_IS_BIN(l->data) ? gtk_bin_get_child(GTK_BIN(l->data)) : nullptr;
            // An accelerator label is a label too, so items with and without keys get their text
            // here; a separator keeps an empty one.
            if (GTK_IS_LABEL(child)) s.label = Unmnemonic(gtk_label_get_label(GTK_LABEL(child)));
            if (GTK_IS_ACCEL_LABEL(child)) {
                guint key = 0;
                GdkModifierType mods = kNone;
                gtk_accel_label_get_accel(GTK_ACCEL_LABEL(child), &key, &mods);
                if (key) {
                    // Gives the text in the user's form, such as Ctrl+P; it is newly allocated, so
                    // it is copied and then freed.
                    char* text = gtk_accelerator_get_label(key, mods);
                    s.keys = text;
                    g_free(text);
                }
            }
            out.push_back(std::move(s));
        }
        g_list_free(children);
    }
    return out;
}

} // namespace telvane::browser
