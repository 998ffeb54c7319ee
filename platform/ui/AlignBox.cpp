/*
 * Keeps one record per child and derives size requests, allocation and drawing from that list. GTK
 * drives the work: a size request goes to measure or, when the box follows its content, to
 * measure_content; size_allocate then cuts strips off the client rectangle for the docked
 * children, and draw paints background, painter and children in that order. The setters only
 * change stored state and queue a resize or redraw. A separate list of extra accessible objects is
 * numbered after the real children by the accessible class further down.
 */
#include "AlignBox.h"

#include <gtk/gtk-a11y.h>

#include <span>
#include <vector>

namespace {
// Declared ahead because the class setup of the box needs the type before the macro further down
// defines it.
GType box_accessible_get_type();

struct Child {
    GtkWidget* widget;
    TvAlign align;
    // Unaligned children use all four values. Docked ones use only their thickness: the height for
    // top and bottom, the width for left and right. Allocation ignores the bounds of client
    // children.
    GdkRectangle bounds;
};
} // namespace

struct _TvAlignBox {
    GtkContainer parent_instance;
    GArray* children; // Child, in stacking order
    int inset[4];     // left, top, right, bottom
    gboolean has_background;
    // Meaningful only while has_background is set.
    GdkRGBA background;
    TvAlignBoxPaintFunc painter;
    gpointer painter_data;
    // Null when there are none; otherwise the array holds a reference to each object.
    GPtrArray* extras; // AtkObject*
    gboolean follows_content;
};

G_DEFINE_TYPE(TvAlignBox, tv_align_box, GTK_TYPE_CONTAINER)

// The children as a range (the array's storage moves when it grows: no pointer outlives a change).
static std::span<Child> children_of(TvAlignBox* box) {
    return {reinterpret_cast<Child*>(box->children->data), box->children->len};
}

static Child* find_child(TvAlignBox* box, GtkWidget* w) {
    for (auto& c : children_of(box))
        if (c.widget == w) return &c;
    return nullptr;
}

static void tv_align_box_init(TvAlignBox* box) {
    box->children = g_array_new(FALSE, FALSE, sizeof(Child));
    // With a window of its own the box gets pointer events where no child lies, and all its
    // coordinates start at 0,0 instead of at its place in the parent.
    gtk_widget_set_has_window(GTK_WIDGET(box), TRUE);
    // GTK then does not repaint the whole box for each new allocation, so a change in what is
    // painted has to queue its own draw.
    gtk_widget_set_redraw_on_allocate(GTK_WIDGET(box), FALSE);
}

// The container's destruction has already removed the children through forall and remove, so only
// the lists themselves are left to free.
static void tv_align_box_finalize(GObject* obj) {
    TvAlignBox* box = TV_ALIGN_BOX(obj);
    if (box->extras) g_ptr_array_unref(box->extras);
    g_array_unref(box->children);
    G_OBJECT_CLASS(tv_align_box_parent_class)->finalize(obj);
}

static void tv_align_box_realize(GtkWidget* widget) {
    GtkAllocation a;
    gtk_widget_get_allocation(widget, &a);
    gtk_widget_set_realized(widget, TRUE);
    GdkWindowAttr attrs{};
    attrs.window_type = GDK_WINDOW_CHILD;
    attrs.x = a.x;
    attrs.y = a.y;
    attrs.width = a.width;
    attrs.height = a.height;
    attrs.wclass = GDK_INPUT_OUTPUT;
    attrs.visual = gtk_widget_get_visual(widget);
    // The pointer events are added whatever the widget's own mask says, so that the inset area
    // delivers them to handlers on the box.
    attrs.event_mask = gtk_widget_get_events(widget) | GDK_EXPOSURE_MASK | GDK_BUTTON_PRESS_MASK |
                       GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK | GDK_LEAVE_NOTIFY_MASK |
                       GDK_ENTER_NOTIFY_MASK;
    GdkWindow* window = gdk_window_new(gtk_widget_get_parent_window(widget), &attrs,
                                       GDK_WA_X | GDK_WA_Y | GDK_WA_VISUAL);
    gtk_widget_set_window(widget, window);
    // Ties the window to this widget, so that GTK sends the window's events here.
    gtk_widget_register_window(widget, window);
}

// Computes the request of a stored layout. Children docked along the axis add up, while client and
// unaligned ones share the space and count by the largest minimum. For a width with insets 4 and
// 4, a left child 100 wide with minimum 80, and a client child with minimum 200, the result is 8 +
// 100 + 200 = 308.
static void measure(TvAlignBox* box, GtkOrientation o, int* minimum, int* natural) {
    int fixed = o == GTK_ORIENTATION_HORIZONTAL ? box->inset[0] + box->inset[2]
                                                : box->inset[1] + box->inset[3];
    int stacked = 0, widest = 0;
    for (auto& c : children_of(box)) {
        if (!gtk_widget_get_visible(c.widget)) continue;
        int cmin = 0, cnat = 0;
        if (o == GTK_ORIENTATION_HORIZONTAL)
            gtk_widget_get_preferred_width(c.widget, &cmin, &cnat);
        else
            gtk_widget_get_preferred_height(c.widget, &cmin, &cnat);
        // Children docked across the measured axis, such as a top strip when the width is
        // measured, fail both tests below and add nothing.
        bool along = o == GTK_ORIENTATION_HORIZONTAL
                         ? (c.align == TV_ALIGN_LEFT || c.align == TV_ALIGN_RIGHT)
                         : (c.align == TV_ALIGN_TOP || c.align == TV_ALIGN_BOTTOM);
        int extent = o == GTK_ORIENTATION_HORIZONTAL ? c.bounds.width : c.bounds.height;
        if (along)
            stacked += MAX(cmin, extent);
        else if (c.align == TV_ALIGN_CLIENT || c.align == TV_ALIGN_NONE)
            widest = MAX(widest, cmin);
    }
    *minimum = *natural = fixed + stacked + widest;
}

// The content's own request: the largest of the client children's, for the given extent of the
// other direction (-1: none), plus the insets.
static void measure_content(TvAlignBox* box, GtkOrientation o, int for_size, int* minimum,
                            int* natural) {
    bool horizontal = o == GTK_ORIENTATION_HORIZONTAL;
    int fixed = horizontal ? box->inset[0] + box->inset[2] : box->inset[1] + box->inset[3];
    // Insets of the other direction come off before the child is asked. With 10 left and right, 30
    // on top and 5 below, a height for width 300 asks the child about 280; if it answers 50, the
    // box asks for 85.
    int across = horizontal ? box->inset[1] + box->inset[3] : box->inset[0] + box->inset[2];
    int lo = 0, hi = 0;
    for (auto& c : children_of(box)) {
        // Docked and unaligned children do not count in this mode, though they are still
        // allocated.
        if (c.align != TV_ALIGN_CLIENT || !gtk_widget_get_visible(c.widget)) continue;
        int cmin = 0, cnat = 0;
        if (for_size < 0 && horizontal)
            gtk_widget_get_preferred_width(c.widget, &cmin, &cnat);
        else if (for_size < 0)
            gtk_widget_get_preferred_height(c.widget, &cmin, &cnat);
        else if (horizontal)
            gtk_widget_get_preferred_width_for_height(c.widget, MAX(for_size - across, 0), &cmin,
                                                      &cnat);
        else
            gtk_widget_get_preferred_height_for_width(c.widget, MAX(for_size - across, 0), &cmin,
                                                      &cnat);
        // Largest rather than sum, because all client children are given the same rectangle.
        lo = MAX(lo, cmin);
        hi = MAX(hi, cnat);
    }
    *minimum = fixed + lo;
    *natural = fixed + hi;
}

static void tv_align_box_get_preferred_width(GtkWidget* w, int* minimum, int* natural) {
    TvAlignBox* box = TV_ALIGN_BOX(w);
    if (box->follows_content)
        measure_content(box, GTK_ORIENTATION_HORIZONTAL, -1, minimum, natural);
    else
        measure(box, GTK_ORIENTATION_HORIZONTAL, minimum, natural);
}

static void tv_align_box_get_preferred_height(GtkWidget* w, int* minimum, int* natural) {
    TvAlignBox* box = TV_ALIGN_BOX(w);
    if (box->follows_content)
        measure_content(box, GTK_ORIENTATION_VERTICAL, -1, minimum, natural);
    else
        measure(box, GTK_ORIENTATION_VERTICAL, minimum, natural);
}

// Only a box that follows its content uses the width; a stored layout answers the same height for
// any width.
static void tv_align_box_get_preferred_height_for_width(GtkWidget* w, int width, int* minimum,
                                                        int* natural) {
    TvAlignBox* box = TV_ALIGN_BOX(w);
    if (box->follows_content)
        measure_content(box, GTK_ORIENTATION_VERTICAL, width, minimum, natural);
    else
        measure(box, GTK_ORIENTATION_VERTICAL, minimum, natural);
}

static void tv_align_box_get_preferred_width_for_height(GtkWidget* w, int height, int* minimum,
                                                        int* natural) {
    TvAlignBox* box = TV_ALIGN_BOX(w);
    if (box->follows_content)
        measure_content(box, GTK_ORIENTATION_HORIZONTAL, height, minimum, natural);
    else
        measure(box, GTK_ORIENTATION_HORIZONTAL, minimum, natural);
}

static GtkSizeRequestMode tv_align_box_get_request_mode(GtkWidget* w) {
    TvAlignBox* box = TV_ALIGN_BOX(w);
    // The first client child decides, so that GTK asks for height-for-width or width-for-height
    // just as that child needs it.
    if (box->follows_content)
        for (auto& c : children_of(box))
            if (c.align == TV_ALIGN_CLIENT) return gtk_widget_get_request_mode(c.widget);
    return GTK_WIDGET_CLASS(tv_align_box_parent_class)->get_request_mode(w);
}

static void allocate_child(GtkWidget* child, int x, int y, int width, int height) {
    // The measured sizes are not used for the allocation. The calls are needed because GTK warns
    // when a widget is allocated without having been measured first.
    int cmin = 0, cnat = 0;
    gtk_widget_get_preferred_width(child, &cmin, &cnat);
    int hmin = 0, hnat = 0;
    // A height may not be asked for less than the minimum width, even when the child is about to
    // get less.
    gtk_widget_get_preferred_height_for_width(child, MAX(width, cmin), &hmin, &hnat);
    // A child with no space left still gets 1 by 1, since GTK does not accept an empty allocation.
    GtkAllocation ca = {x, y, MAX(width, 1), MAX(height, 1)};
    gtk_widget_size_allocate(child, &ca);
}

// The allocation's own x and y are left out, because the box's window already starts there.
void tv_align_box_get_client_rect(TvAlignBox* box, GdkRectangle* r) {
    GtkAllocation a;
    gtk_widget_get_allocation(GTK_WIDGET(box), &a);
    r->x = box->inset[0];
    r->y = box->inset[1];
    // Insets larger than the box give an empty area, not a negative one: width 10 with insets 8
    // and 8 yields 0, not -6.
    r->width = MAX(0, a.width - box->inset[0] - box->inset[2]);
    r->height = MAX(0, a.height - box->inset[1] - box->inset[3]);
}

static void tv_align_box_size_allocate(GtkWidget* widget, GtkAllocation* a) {
    TvAlignBox* box = TV_ALIGN_BOX(widget);
    gtk_widget_set_allocation(widget, a);
    // Before realization there is no window to move; realize later places it from the allocation
    // stored above.
    if (gtk_widget_get_realized(widget))
        gdk_window_move_resize(gtk_widget_get_window(widget), a->x, a->y, a->width, a->height);
    GdkRectangle r;
    tv_align_box_get_client_rect(box, &r);
    // Kept apart because r shrinks as children are docked, while unaligned children are placed
    // from the full client area's corner.
    int originX = r.x, originY = r.y;
    // Stacking order within each alignment is the order of insertion.
    static const TvAlign order[] = {TV_ALIGN_TOP,   TV_ALIGN_BOTTOM, TV_ALIGN_LEFT,
                                    TV_ALIGN_RIGHT, TV_ALIGN_CLIENT, TV_ALIGN_NONE};
    // One pass per alignment, so top and bottom strips take the full width before left and right
    // ones, whatever the insertion order. In an 800 by 600 area with a top child 30 high and a
    // left child 200 wide, the left one gets 200 by 570 at 0,30 and the client 600 by 570 at
    // 200,30.
    for (TvAlign align : order) {
        for (auto& c : children_of(box)) {
            if (c.align != align || !gtk_widget_get_visible(c.widget)) continue;
            switch (align) {
            case TV_ALIGN_TOP: {
                // A strip that does not fit is cut to the space left, so the remaining height
                // cannot fall below zero.
                int h = MIN(c.bounds.height, r.height);
                allocate_child(c.widget, r.x, r.y, r.width, h);
                r.y += h;
                r.height -= h;
                break;
            }
            case TV_ALIGN_BOTTOM: {
                int h = MIN(c.bounds.height, r.height);
                // The first bottom child lies lowest and each later one goes above it.
                allocate_child(c.widget, r.x, r.y + r.height - h, r.width, h);
                r.height -= h;
                break;
            }
            case TV_ALIGN_LEFT: {
                int w = MIN(c.bounds.width, r.width);
                allocate_child(c.widget, r.x, r.y, w, r.height);
                r.x += w;
                r.width -= w;
                break;
            }
            case TV_ALIGN_RIGHT: {
                int w = MIN(c.bounds.width, r.width);
                // Likewise the first right child is the outermost.
                allocate_child(c.widget, r.x + r.width - w, r.y, w, r.height);
                r.width -= w;
                break;
            }
            case TV_ALIGN_CLIENT:
                // The rectangle is not reduced, so several client children lie on top of each
                // other in the same place.
                allocate_child(c.widget, r.x, r.y, r.width, r.height);
                break;
            case TV_ALIGN_NONE:
                // Neither cut to the client area nor moved out of the docked children's way, so
                // these may overlap the others.
                allocate_child(c.widget, originX + c.bounds.x, originY + c.bounds.y, c.bounds.width,
                               c.bounds.height);
                break;
            }
        }
    }
}

static gboolean tv_align_box_draw(GtkWidget* widget, cairo_t* cr) {
    TvAlignBox* box = TV_ALIGN_BOX(widget);
    if (box->has_background) {
        gdk_cairo_set_source_rgba(cr, &box->background);
        cairo_paint(cr);
    }
    if (box->painter) {
        // Keeps clips, transforms and colours that the painter sets from reaching the children
        // drawn next.
        cairo_save(cr);
        box->painter(box, cr, box->painter_data);
        cairo_restore(cr);
    }
    // Children are drawn in list order, so a later one covers an earlier one where they overlap.
    for (auto& c : children_of(box))
        gtk_container_propagate_draw(GTK_CONTAINER(box), c.widget, cr);
    // FALSE lets draw handlers connected to run afterwards still paint.
    return FALSE;
}

// A plain gtk_container_add has no layout to give, so the child sits at the client area's corner
// at 1 by 1 until tv_align_box_set_child_layout places it.
static void tv_align_box_add(GtkContainer* container, GtkWidget* child) {
    tv_align_box_add_child(TV_ALIGN_BOX(container), child, TV_ALIGN_NONE, 0, 0, 0, 0);
}

static void tv_align_box_remove(GtkContainer* container, GtkWidget* child) {
    TvAlignBox* box = TV_ALIGN_BOX(container);
    for (guint i = 0; i < box->children->len; ++i) {
        if (g_array_index(box->children, Child, i).widget != child) continue;
        // Read before the unparenting, which may drop the last reference and free the child.
        bool visible = gtk_widget_get_visible(child);
        gtk_widget_unparent(child);
        g_array_remove_index(box->children, i);
        // A hidden child took up no space, so its removal moves nothing.
        if (visible) gtk_widget_queue_resize(GTK_WIDGET(box));
        return;
    }
}

// The flag for internal children is ignored, since the box has none of its own to report.
static void tv_align_box_forall(GtkContainer* container, gboolean, GtkCallback callback,
                                gpointer data) {
    TvAlignBox* box = TV_ALIGN_BOX(container);
    // The callback may remove children (destruction), so walk a copy.
    std::vector<GtkWidget*> copy;
    for (auto& c : children_of(box))
        copy.push_back(c.widget);
    for (GtkWidget* w : copy)
        callback(w, data);
}

static GType tv_align_box_child_type(GtkContainer*) {
    return GTK_TYPE_WIDGET;
}

static void tv_align_box_class_init(TvAlignBoxClass* klass) {
    G_OBJECT_CLASS(klass)->finalize = tv_align_box_finalize;
    GtkWidgetClass* wc = GTK_WIDGET_CLASS(klass);
    wc->realize = tv_align_box_realize;
    wc->get_preferred_width = tv_align_box_get_preferred_width;
    wc->get_preferred_height = tv_align_box_get_preferred_height;
    wc->get_preferred_height_for_width = tv_align_box_get_preferred_height_for_width;
    wc->get_preferred_width_for_height = tv_align_box_get_preferred_width_for_height;
    wc->get_request_mode = tv_align_box_get_request_mode;
    wc->size_allocate = tv_align_box_size_allocate;
    wc->draw = tv_align_box_draw;
    GtkContainerClass* cc = GTK_CONTAINER_CLASS(klass);
    cc->add = tv_align_box_add;
    cc->remove = tv_align_box_remove;
    cc->forall = tv_align_box_forall;
    cc->child_type = tv_align_box_child_type;
    gtk_widget_class_set_accessible_type(wc, box_accessible_get_type());
}

// --- accessibility ------------------------------------------------------------------------

namespace {

struct TvAlignBoxAccessible {
    GtkContainerAccessible parent_instance;
};
struct TvAlignBoxAccessibleClass {
    GtkContainerAccessibleClass parent_class;
};
G_DEFINE_TYPE(TvAlignBoxAccessible, box_accessible, GTK_TYPE_CONTAINER_ACCESSIBLE)
AtkObjectClass* g_box_parent = nullptr;

TvAlignBox* box_of(AtkObject* obj) {
    GtkWidget* w = gtk_accessible_get_widget(GTK_ACCESSIBLE(obj));
    return w && TV_IS_ALIGN_BOX(w) ? TV_ALIGN_BOX(w) : nullptr;
}

// Once the widget is gone there is no box to ask, and only the parent class's count remains.
gint box_n_children(AtkObject* obj) {
    gint n = g_box_parent->get_n_children(obj);
    TvAlignBox* box = box_of(obj);
    return n + (box && box->extras ? gint(box->extras->len) : 0);
}

// Extras continue the numbering of the real children: with 3 children and 2 extras, index 3 gives
// the first extra, 4 the second and 5 null.
AtkObject* box_ref_child(AtkObject* obj, gint i) {
    gint n = g_box_parent->get_n_children(obj);
    if (i < n) return g_box_parent->ref_child(obj, i);
    TvAlignBox* box = box_of(obj);
    if (!box || !box->extras || guint(i - n) >= box->extras->len) return nullptr;
    // ATK expects a reference that the caller releases, so one is added for it.
    return ATK_OBJECT(g_object_ref(g_ptr_array_index(box->extras, guint(i - n))));
}

void box_accessible_class_init(TvAlignBoxAccessibleClass* klass) {
    // Set when the accessible class is first used, so the overrides can reach the parent's
    // versions and it is null before that.
    g_box_parent = ATK_OBJECT_CLASS(box_accessible_parent_class);
    ATK_OBJECT_CLASS(klass)->get_n_children = box_n_children;
    ATK_OBJECT_CLASS(klass)->ref_child = box_ref_child;
}

void box_accessible_init(TvAlignBoxAccessible*) {}

} // namespace

// Replaces the whole list and announces each removal and addition to assistive technologies. The
// caller keeps its own array and references.
void tv_align_box_set_extra_accessibles(TvAlignBox* box, GPtrArray* objects) {
    AtkObject* self = gtk_widget_get_accessible(GTK_WIDGET(box));
    // Extras come after the widget children, so this is the index of the first one in the signals.
    gint first = g_box_parent ? g_box_parent->get_n_children(self) : 0;
    if (box->extras) {
        GPtrArray* old = box->extras;
        // Detached before the signals, so a listener that counts the children no longer finds the
        // old extras; the array itself lives on until all of them are announced.
        box->extras = nullptr;
        // From last to first, so that each announced index is still right as the ones behind it
        // go.
        for (guint i = old->len; i-- > 0;)
            g_signal_emit_by_name(self, "children-changed::remove", first + gint(i),
                                  g_ptr_array_index(old, i));
        g_ptr_array_unref(old);
    }
    if (objects && objects->len) {
        box->extras = g_ptr_array_new_with_free_func(g_object_unref);
        for (guint i = 0; i < objects->len; ++i) {
            auto* o = ATK_OBJECT(g_ptr_array_index(objects, i));
            // Lets an assistive technology walk from the painted object up to the box.
            atk_object_set_parent(o, self);
            // Listed before the signal, so a listener can already fetch the object at the
            // announced index.
            g_ptr_array_add(box->extras, g_object_ref(o));
            g_signal_emit_by_name(self, "children-changed::add", first + gint(i), o);
        }
    }
}

GtkWidget* tv_align_box_new(void) {
    return GTK_WIDGET(g_object_new(TV_TYPE_ALIGN_BOX, nullptr));
}

void tv_align_box_add_child(TvAlignBox* box, GtkWidget* child, TvAlign align, int x, int y,
                            int width, int height) {
    // A child that already has a parent is refused before anything is recorded, so no widget is
    // listed twice.
    g_return_if_fail(gtk_widget_get_parent(child) == nullptr);
    Child c{child, align, {x, y, width, height}};
    g_array_append_val(box->children, c);
    // Comes after the record, since handlers of the parent change may look at the box. This call
    // takes the box's reference to the child and, if both are visible, queues the resize.
    gtk_widget_set_parent(child, GTK_WIDGET(box));
}

// Changes the record in place, so the child keeps its position in the stacking order. A widget
// that is not a child is ignored.
void tv_align_box_set_child_layout(TvAlignBox* box, GtkWidget* child, TvAlign align, int x, int y,
                                   int width, int height) {
    Child* c = find_child(box, child);
    if (!c) return;
    GdkRectangle b = {x, y, width, height};
    // Setting the same layout again costs no new layout pass.
    if (c->align == align && c->bounds.x == b.x && c->bounds.y == b.y &&
        c->bounds.width == b.width && c->bounds.height == b.height)
        return;
    c->align = align;
    c->bounds = b;
    gtk_widget_queue_resize(GTK_WIDGET(box));
}

void tv_align_box_set_insets(TvAlignBox* box, int left, int top, int right, int bottom) {
    box->inset[0] = left;
    box->inset[1] = top;
    box->inset[2] = right;
    box->inset[3] = bottom;
    gtk_widget_queue_resize(GTK_WIDGET(box));
    // The resize alone would move the children but not repaint the frame around them, as redraw on
    // allocation is off.
    gtk_widget_queue_draw(GTK_WIDGET(box));
}

// Null may be passed for any side that is not wanted.
void tv_align_box_get_insets(TvAlignBox* box, int* left, int* top, int* right, int* bottom) {
    if (left) *left = box->inset[0];
    if (top) *top = box->inset[1];
    if (right) *right = box->inset[2];
    if (bottom) *bottom = box->inset[3];
}

// Changes only how the size request is computed; the allocation places children the same way in
// both modes.
void tv_align_box_set_follows_content(TvAlignBox* box, gboolean follows) {
    box->follows_content = follows;
    gtk_widget_queue_resize(GTK_WIDGET(box));
}

void tv_align_box_set_background(TvAlignBox* box, const GdkRGBA* color) {
    box->has_background = color != nullptr;
    // The colour is copied, so the caller's need not outlive the call.
    if (color) box->background = *color;
    gtk_widget_queue_draw(GTK_WIDGET(box));
}

// The data is kept as a plain pointer and passed on at each draw, so it must stay valid until the
// painter is replaced or set to null.
void tv_align_box_set_painter(TvAlignBox* box, TvAlignBoxPaintFunc func, gpointer data) {
    box->painter = func;
    box->painter_data = data;
    gtk_widget_queue_draw(GTK_WIDGET(box));
}
