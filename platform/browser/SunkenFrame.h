// A container of one child that keeps a band of a given width free around it, in its own
// allocation, and lets its owner paint that band (the pane's 3-D border).
#pragma once

#include <gtk/gtk.h>

G_BEGIN_DECLS

#define TV_TYPE_SUNKEN_FRAME (tv_sunken_frame_get_type())
G_DECLARE_FINAL_TYPE(TvSunkenFrame, tv_sunken_frame, TV, SUNKEN_FRAME, GtkBin)

// Paints the band; coordinates are the frame's own, width and height its allocation.
typedef void (*TvSunkenFramePaintFunc)(TvSunkenFrame* frame, cairo_t* cr, int width, int height,
                                       gpointer data);

GtkWidget* tv_sunken_frame_new(void);
void tv_sunken_frame_set_band(TvSunkenFrame* frame, int width);
int tv_sunken_frame_get_band(TvSunkenFrame* frame);
void tv_sunken_frame_set_painter(TvSunkenFrame* frame, TvSunkenFramePaintFunc func, gpointer data);

G_END_DECLS
