/*
 * Lays out one child inset by the band on all four sides and has a callback paint the space around
 * it. The size requests add twice the band and the allocation takes the same amount off again, so
 * these must change together. GTK reaches them through the class functions set at class
 * initialisation, while the setters only store values and queue a new layout or redraw.
 */
#include "SunkenFrame.h"

struct _TvSunkenFrame {
    GtkBin parent_instance;
    int band;
    TvSunkenFramePaintFunc painter;
    gpointer painter_data;
};

G_DEFINE_TYPE(TvSunkenFrame, tv_sunken_frame, GTK_TYPE_BIN)

static void tv_sunken_frame_init(TvSunkenFrame* frame) {
    // Without a window of its own, the frame's allocation is in its parent window's coordinates,
    // which is why the child's origin starts from a->x and a->y.
    gtk_widget_set_has_window(GTK_WIDGET(frame), FALSE);
    frame->band = 0;
    frame->painter = nullptr;
    frame->painter_data = nullptr;
}

// A missing or hidden child counts as 0, leaving just the band: with a band of 3, a child minimum
// of 100 becomes 106.
static void tv_sunken_frame_get_preferred_width(GtkWidget* w, int* minimum, int* natural) {
    int m = 0, n = 0;
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(w));
    if (child && gtk_widget_get_visible(child)) gtk_widget_get_preferred_width(child, &m, &n);
    int extra = 2 * TV_SUNKEN_FRAME(w)->band;
    *minimum = m + extra;
    *natural = n + extra;
}

static void tv_sunken_frame_get_preferred_height(GtkWidget* w, int* minimum, int* natural) {
    int m = 0, n = 0;
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(w));
    if (child && gtk_widget_get_visible(child)) gtk_widget_get_preferred_height(child, &m, &n);
    int extra = 2 * TV_SUNKEN_FRAME(w)->band;
    *minimum = m + extra;
    *natural = n + extra;
}

static void tv_sunken_frame_size_allocate(GtkWidget* w, GtkAllocation* a) {
    gtk_widget_set_allocation(w, a);
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(w));
    if (!child || !gtk_widget_get_visible(child)) return;
    int band = TV_SUNKEN_FRAME(w)->band;
    // Kept at 1 or more: width 6 with a band of 4 would otherwise give -2.
    GtkAllocation ca = {a->x + band, a->y + band, MAX(1, a->width - 2 * band),
                        MAX(1, a->height - 2 * band)};
    int cmin = 0, cnat = 0;
    gtk_widget_get_preferred_width(child, &cmin, &cnat); // GTK wants a measure before allocating
    gtk_widget_get_preferred_height_for_width(child, ca.width, &cmin, &cnat);
    gtk_widget_size_allocate(child, &ca);
}

static gboolean tv_sunken_frame_draw(GtkWidget* w, cairo_t* cr) {
    TvSunkenFrame* frame = TV_SUNKEN_FRAME(w);
    // Painted before the parent class draws the child, so the child ends up on top.
    if (frame->band > 0 && frame->painter)
        frame->painter(frame, cr, gtk_widget_get_allocated_width(w),
                       gtk_widget_get_allocated_height(w), frame->painter_data);
    return GTK_WIDGET_CLASS(tv_sunken_frame_parent_class)->draw(w, cr);
}

static void tv_sunken_frame_class_init(TvSunkenFrameClass* klass) {
    GtkWidgetClass* wc = GTK_WIDGET_CLASS(klass);
    wc->get_preferred_width = tv_sunken_frame_get_preferred_width;
    wc->get_preferred_height = tv_sunken_frame_get_preferred_height;
    wc->size_allocate = tv_sunken_frame_size_allocate;
    wc->draw = tv_sunken_frame_draw;
}

GtkWidget* tv_sunken_frame_new(void) {
    return GTK_WIDGET(g_object_new(TV_TYPE_SUNKEN_FRAME, nullptr));
}

void tv_sunken_frame_set_band(TvSunkenFrame* frame, int width) {
    if (frame->band == width) return;
    frame->band = width;
    gtk_widget_queue_resize(GTK_WIDGET(frame));
}

int tv_sunken_frame_get_band(TvSunkenFrame* frame) {
    return frame->band;
}

// The data pointer is stored as is and never freed here, so it must stay valid while the painter
// is set. A null func stops the painting.
void tv_sunken_frame_set_painter(TvSunkenFrame* frame, TvSunkenFramePaintFunc func, gpointer data) {
    frame->painter = func;
    frame->painter_data = data;
    gtk_widget_queue_draw(GTK_WIDGET(frame));
}
