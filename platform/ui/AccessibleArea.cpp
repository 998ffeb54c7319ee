/*
 * Gives self-painted controls an ATK object with a role, a name and at most one "click" action.
 * There are two kinds: a drawing-area widget, whose accessible object looks up role and action in
 * the widget, and a plain AtkObject without a widget, which carries its own slot. For both, a
 * click goes through a do_action function that checks the slot and queues RunLater; the callback
 * then runs from the main loop. The slot may be replaced or cleared between those two moments, and
 * the later state counts.
 */
#include "AccessibleArea.h"

#include <gtk/gtk-a11y.h>

namespace {

// What a "click" through assistive technologies does.
struct ActionSlot {
    TvAccessibleAction action = nullptr;
    gpointer data = nullptr;
};

// Runs the slot's action from the loop, not from within the accessibility call: it may open or
// close windows. The slot is read when it runs, so a disarmed one does nothing.
void RunLater(gpointer owner, ActionSlot* slot) {
    // The slot lies inside the owner's own struct, so the reference to the owner keeps the slot's
    // memory valid until the idle runs.
    struct Pending {
        GObject* owner;
        ActionSlot* slot;
    };
    // At default priority the click comes ahead of GTK's pending resizes and redraws.
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer p) -> gboolean {
            auto* pending = static_cast<Pending*>(p);
            if (pending->slot->action) pending->slot->action(pending->slot->data);
            // Released only after the action, because this may be the last reference and would
            // free the slot with the owner.
            g_object_unref(pending->owner);
            delete pending;
            return G_SOURCE_REMOVE;
        },
        new Pending{G_OBJECT(g_object_ref(owner)), slot}, nullptr);
}

// A button still reports its action after it is disarmed; button_do_action then refuses the click.
gint one_action(AtkAction*) {
    return 1;
}

const gchar* get_action_name(AtkAction*, gint i) {
    return i == 0 ? "click" : nullptr;
}

} // namespace

struct _TvAccessibleArea {
    GtkDrawingArea parent_instance;
    // Read once, when the accessible object is initialized, so it must be set before anything asks
    // for that object.
    AtkRole role;
    ActionSlot slot;
};

G_DEFINE_TYPE(TvAccessibleArea, tv_accessible_area, GTK_TYPE_DRAWING_AREA)

namespace {

struct TvAccessibleAreaAccessible {
    GtkWidgetAccessible parent_instance;
};
struct TvAccessibleAreaAccessibleClass {
    GtkWidgetAccessibleClass parent_class;
};

void action_init(AtkActionIface* iface);

G_DEFINE_TYPE_WITH_CODE(TvAccessibleAreaAccessible, area_accessible, GTK_TYPE_WIDGET_ACCESSIBLE,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_ACTION, action_init))

TvAccessibleArea* area_of(AtkObject* obj) {
    // Null once the widget is destroyed; an assistive technology may still hold the accessible
    // object then.
    GtkWidget* w = gtk_accessible_get_widget(GTK_ACCESSIBLE(obj));
    return w && TV_IS_ACCESSIBLE_AREA(w) ? TV_ACCESSIBLE_AREA(w) : nullptr;
}

gboolean do_action(AtkAction* action, gint i) {
    TvAccessibleArea* area = area_of(ATK_OBJECT(action));
    // An insensitive control refuses the click, as it would refuse the mouse. TRUE below means
    // only that the action is queued, not that it has run.
    if (i != 0 || !area || !area->slot.action || !gtk_widget_is_sensitive(GTK_WIDGET(area)))
        return FALSE;
    RunLater(area, &area->slot);
    return TRUE;
}

gint get_n_actions(AtkAction* action) {
    TvAccessibleArea* area = area_of(ATK_OBJECT(action));
    return area && area->slot.action ? 1 : 0;
}

void action_init(AtkActionIface* iface) {
    iface->do_action = do_action;
    iface->get_n_actions = get_n_actions;
    iface->get_name = get_action_name;
}

void area_accessible_initialize(AtkObject* obj, gpointer data) {
    // The parent's setup goes first, so that the role set below has the last word.
    ATK_OBJECT_CLASS(area_accessible_parent_class)->initialize(obj, data);
    if (GTK_IS_WIDGET(data) && TV_IS_ACCESSIBLE_AREA(data))
        atk_object_set_role(obj, TV_ACCESSIBLE_AREA(data)->role);
}

void area_accessible_class_init(TvAccessibleAreaAccessibleClass* klass) {
    ATK_OBJECT_CLASS(klass)->initialize = area_accessible_initialize;
}

void area_accessible_init(TvAccessibleAreaAccessible*) {}

} // namespace

static void tv_accessible_area_init(TvAccessibleArea* area) {
    // Stands only until tv_accessible_area_new stores the real role; the zero-filled field would
    // read as ATK_ROLE_INVALID.
    area->role = ATK_ROLE_UNKNOWN;
}

static void tv_accessible_area_class_init(TvAccessibleAreaClass* klass) {
    gtk_widget_class_set_accessible_type(GTK_WIDGET_CLASS(klass), area_accessible_get_type());
}

GtkWidget* tv_accessible_area_new(AtkRole role) {
    auto* area = TV_ACCESSIBLE_AREA(g_object_new(TV_TYPE_ACCESSIBLE_AREA, nullptr));
    area->role = role;
    return GTK_WIDGET(area);
}

void tv_accessible_area_set_name(TvAccessibleArea* area, const char* name) {
    // Asking for the accessible object creates it if need be, which also fixes its role. ATK
    // refuses a null name, hence the replacement.
    atk_object_set_name(gtk_widget_get_accessible(GTK_WIDGET(area)), name ? name : "");
}

void tv_accessible_area_set_action(TvAccessibleArea* area, TvAccessibleAction action,
                                   gpointer data) {
    // The data is not owned and must live as long as it is set here. A null action disarms the
    // area, including a click already queued.
    area->slot = {action, data};
}

namespace {

struct TvAccessibleButton {
    AtkObject parent_instance;
    ActionSlot slot;
};
struct TvAccessibleButtonClass {
    AtkObjectClass parent_class;
};

gboolean button_do_action(AtkAction* a, gint i) {
    auto* b = reinterpret_cast<TvAccessibleButton*>(a);
    if (i != 0 || !b->slot.action) return FALSE;
    RunLater(b, &b->slot);
    return TRUE;
}

void button_action_init(AtkActionIface* iface) {
    iface->do_action = button_do_action;
    iface->get_n_actions = one_action;
    iface->get_name = get_action_name;
}

G_DEFINE_TYPE_WITH_CODE(TvAccessibleButton, button_object, ATK_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_ACTION, button_action_init))

void button_object_class_init(TvAccessibleButtonClass*) {}
void button_object_init(TvAccessibleButton*) {}

} // namespace

// The caller owns the returned reference; a queued click holds another one of its own.
AtkObject* tv_accessible_button_new(const char* name, TvAccessibleAction action, gpointer data) {
    auto* b = static_cast<TvAccessibleButton*>(g_object_new(button_object_get_type(), nullptr));
    b->slot = {action, data};
    atk_object_set_role(ATK_OBJECT(b), ATK_ROLE_PUSH_BUTTON);
    atk_object_set_name(ATK_OBJECT(b), name);
    return ATK_OBJECT(b);
}

void tv_accessible_button_disarm(AtkObject* button) {
    // The check makes null or any other kind of AtkObject a no-op. Emptying the slot also stops a
    // click that is queued but has not run.
    if (G_TYPE_CHECK_INSTANCE_TYPE(button, button_object_get_type()))
        reinterpret_cast<TvAccessibleButton*>(button)->slot = {};
}
