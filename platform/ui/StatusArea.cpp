/*
 * Backs a plain drawing area with an accessible whose children are one ATK label per panel. The
 * widget has no state of its own; both setters reach the accessible through the widget and change
 * its vector of labels, which ATK reads back through the child count and child lookup. The count
 * has to be set before the texts, because a text for an index not yet in the vector is dropped.
 */
#include "StatusArea.h"

#include <gtk/gtk-a11y.h>

#include <vector>

struct _TvStatusArea {
    GtkDrawingArea parent_instance;
};

G_DEFINE_TYPE(TvStatusArea, tv_status_area, GTK_TYPE_DRAWING_AREA)

// --- accessible --------------------------------------------------------------------------

struct TvStatusAreaAccessible {
    GtkWidgetAccessible parent_instance;
    // A pointer because GObject hands out zeroed memory and runs no C++ constructor: made in init,
    // deleted in finalize. Holds one reference per label, at the panel's index.
    std::vector<AtkObject*>* panels;
};
struct TvStatusAreaAccessibleClass {
    GtkWidgetAccessibleClass parent_class;
};
// Declared static ahead of G_DEFINE_TYPE, whose own definition lacks the keyword, so the function
// stays local; the cast macros need it too.
static GType tv_status_area_accessible_get_type();
#define TV_TYPE_STATUS_AREA_ACCESSIBLE (tv_status_area_accessible_get_type())
#define TV_STATUS_AREA_ACCESSIBLE(o)                                                               \
    (G_TYPE_CHECK_INSTANCE_CAST((o), TV_TYPE_STATUS_AREA_ACCESSIBLE, TvStatusAreaAccessible))
#define TV_IS_STATUS_AREA_ACCESSIBLE(o)                                                            \
    (G_TYPE_CHECK_INSTANCE_TYPE((o), TV_TYPE_STATUS_AREA_ACCESSIBLE))

G_DEFINE_TYPE(TvStatusAreaAccessible, tv_status_area_accessible, GTK_TYPE_WIDGET_ACCESSIBLE)

static void tv_status_area_accessible_init(TvStatusAreaAccessible* self) {
    self->panels = new std::vector<AtkObject*>();
}

// The status bar's accessible owns its panels; a panel's link to its parent holds no reference
// (taken back as soon as it is set), or each would keep the other alive for ever. The link is
// cleared before a panel is let go, so that a panel someone else still holds never points at a
// parent that has gone.
static void tv_status_area_accessible_drop_panels(TvStatusAreaAccessible* self) {
    std::vector<AtkObject*> panels;
    // Emptied before any release, so code run by a release sees no children, and a second call
    // (finalize after widget_unset) finds nothing to do.
    panels.swap(*self->panels);
    for (AtkObject* p : panels) {
        // Written directly: atk_object_set_parent, like the label's own finalize, would release a
        // parent reference that was already given back.
        p->accessible_parent = nullptr;
        g_object_unref(p);
    }
}

static void tv_status_area_accessible_finalize(GObject* obj) {
    auto* self = TV_STATUS_AREA_ACCESSIBLE(obj);
    tv_status_area_accessible_drop_panels(self);
    delete self->panels;
    G_OBJECT_CLASS(tv_status_area_accessible_parent_class)->finalize(obj);
}

// An accessible can outlive its widget while someone holds it; from here on it reports no
// children, but the vector itself stays until finalize.
static void tv_status_area_accessible_widget_unset(GtkAccessible* accessible) {
    tv_status_area_accessible_drop_panels(TV_STATUS_AREA_ACCESSIBLE(accessible));
    auto* parent = GTK_ACCESSIBLE_CLASS(tv_status_area_accessible_parent_class);
    if (parent->widget_unset) parent->widget_unset(accessible);
}

static void tv_status_area_accessible_initialize(AtkObject* obj, gpointer data) {
    ATK_OBJECT_CLASS(tv_status_area_accessible_parent_class)->initialize(obj, data);
    // After the parent's initialize, so that this role is the one that remains.
    atk_object_set_role(obj, ATK_ROLE_STATUSBAR);
}

static gint tv_status_area_accessible_get_n_children(AtkObject* obj) {
    return gint(TV_STATUS_AREA_ACCESSIBLE(obj)->panels->size());
}

static AtkObject* tv_status_area_accessible_ref_child(AtkObject* obj, gint i) {
    auto* panels = TV_STATUS_AREA_ACCESSIBLE(obj)->panels;
    if (i < 0 || size_t(i) >= panels->size()) return nullptr;
    // ATK expects a new reference here, which the caller releases.
    return ATK_OBJECT(g_object_ref((*panels)[size_t(i)]));
}

static void tv_status_area_accessible_class_init(TvStatusAreaAccessibleClass* klass) {
    G_OBJECT_CLASS(klass)->finalize = tv_status_area_accessible_finalize;
    AtkObjectClass* ac = ATK_OBJECT_CLASS(klass);
    ac->initialize = tv_status_area_accessible_initialize;
    ac->get_n_children = tv_status_area_accessible_get_n_children;
    ac->ref_child = tv_status_area_accessible_ref_child;
    GTK_ACCESSIBLE_CLASS(klass)->widget_unset = tv_status_area_accessible_widget_unset;
}

// --- widget ------------------------------------------------------------------------------

static void tv_status_area_init(TvStatusArea*) {}

static void tv_status_area_class_init(TvStatusAreaClass* klass) {
    // Without this the widget would get an inherited accessible type, accessible_of would return
    // null and both setters would do nothing.
    gtk_widget_class_set_accessible_type(GTK_WIDGET_CLASS(klass), TV_TYPE_STATUS_AREA_ACCESSIBLE);
}

// The reference returned is floating; the container that takes the widget sinks it.
GtkWidget* tv_status_area_new(void) {
    return GTK_WIDGET(g_object_new(TV_TYPE_STATUS_AREA, nullptr));
}

static TvStatusAreaAccessible* accessible_of(TvStatusArea* area) {
    AtkObject* a = gtk_widget_get_accessible(GTK_WIDGET(area));
    return TV_IS_STATUS_AREA_ACCESSIBLE(a) ? TV_STATUS_AREA_ACCESSIBLE(a) : nullptr;
}

// Grows and shrinks at the end only, so remaining panels keep their index and text: going from 3
// to 1 removes index 2, then 1.
void tv_status_area_set_panel_count(TvStatusArea* area, int count) {
    TvStatusAreaAccessible* acc = accessible_of(area);
    if (!acc) return;
    auto* panels = acc->panels;
    while (int(panels->size()) > count) {
        AtkObject* p = panels->back();
        panels->pop_back();
        // After the pop the size equals the index the label had; the label is released only once
        // listeners have seen it.
        g_signal_emit_by_name(acc, "children-changed::remove", gint(panels->size()), p);
        p->accessible_parent = nullptr;
        g_object_unref(p);
    }
    while (int(panels->size()) < count) {
        AtkObject* p = ATK_OBJECT(g_object_new(ATK_TYPE_OBJECT, nullptr));
        atk_object_set_role(p, ATK_ROLE_LABEL);
        // ATK does not notify for an object's first name; with this one set, the first real text
        // already notifies.
        atk_object_set_name(p, "");
        atk_object_set_parent(p, ATK_OBJECT(acc));
        // Gives back the reference that atk_object_set_parent has just taken on the accessible.
        g_object_unref(acc);
        // Added before the signal, so a listener can already fetch the child at the index it is
        // told.
        panels->push_back(p);
        g_signal_emit_by_name(acc, "children-changed::add", gint(panels->size() - 1), p);
    }
}

void tv_status_area_set_panel_text(TvStatusArea* area, int index, const char* text) {
    TvStatusAreaAccessible* acc = accessible_of(area);
    if (!acc || index < 0 || size_t(index) >= acc->panels->size()) return;
    // Setting the name notifies listeners, so a screen reader hears the clock change.
    atk_object_set_name((*acc->panels)[size_t(index)], text);
}
