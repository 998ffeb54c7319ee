// The drawing surface of a status bar, with an accessible object that exposes each panel's
// text as a label child (the drawing alone would say nothing to assistive technologies).
#pragma once

#include <gtk/gtk.h>

G_BEGIN_DECLS

#define TV_TYPE_STATUS_AREA (tv_status_area_get_type())
G_DECLARE_FINAL_TYPE(TvStatusArea, tv_status_area, TV, STATUS_AREA, GtkDrawingArea)

GtkWidget* tv_status_area_new(void);
// Keeps the accessible children in step with the panels.
void tv_status_area_set_panel_count(TvStatusArea* area, int count);
void tv_status_area_set_panel_text(TvStatusArea* area, int index, const char* text);

G_END_DECLS
