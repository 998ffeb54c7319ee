// A container that places its children the way stored layouts describe them: aligned children
// (top, bottom, left, right, then client) in stacking order, unaligned ones at their bounds. It can
// reserve insets around its children for a frame that someone else paints (the skin's window
// frame) and receives the pointer events of that area.
#pragma once

#include <gtk/gtk.h>

G_BEGIN_DECLS

#define TV_TYPE_ALIGN_BOX (tv_align_box_get_type())
G_DECLARE_FINAL_TYPE(TvAlignBox, tv_align_box, TV, ALIGN_BOX, GtkContainer)

typedef enum {
    TV_ALIGN_NONE,
    TV_ALIGN_TOP,
    TV_ALIGN_BOTTOM,
    TV_ALIGN_LEFT,
    TV_ALIGN_RIGHT,
    TV_ALIGN_CLIENT
} TvAlign;

// Paints the inset area (and anything else behind the children). Coordinates are the box's own.
typedef void (*TvAlignBoxPaintFunc)(TvAlignBox* box, cairo_t* cr, gpointer data);

GtkWidget* tv_align_box_new(void);
void tv_align_box_add_child(TvAlignBox* box, GtkWidget* child, TvAlign align, int x, int y,
                            int width, int height);
void tv_align_box_set_child_layout(TvAlignBox* box, GtkWidget* child, TvAlign align, int x, int y,
                                   int width, int height);
void tv_align_box_set_insets(TvAlignBox* box, int left, int top, int right, int bottom);
void tv_align_box_get_insets(TvAlignBox* box, int* left, int* top, int* right, int* bottom);
// A box that holds a window's whole content (not a stored layout) asks for what its client
// children ask for, height-for-width included, plus the insets.
void tv_align_box_set_follows_content(TvAlignBox* box, gboolean follows);
void tv_align_box_set_background(TvAlignBox* box, const GdkRGBA* color); // NULL: none
void tv_align_box_set_painter(TvAlignBox* box, TvAlignBoxPaintFunc func, gpointer data);
// Accessible objects for what the painter draws in the inset area (a skin's caption buttons),
// listed after the children's; the box takes a reference to each. NULL or empty: none.
void tv_align_box_set_extra_accessibles(TvAlignBox* box, GPtrArray* objects);

// Where the client area (inside the insets) lies, in the box's coordinates.
void tv_align_box_get_client_rect(TvAlignBox* box, GdkRectangle* rect);

G_END_DECLS
