// A drawing surface for controls that paint themselves, with an accessible object that says
// what the control is: its role, its name and, for buttons, a "click" action.
#pragma once

#include <gtk/gtk.h>

G_BEGIN_DECLS

#define TV_TYPE_ACCESSIBLE_AREA (tv_accessible_area_get_type())
G_DECLARE_FINAL_TYPE(TvAccessibleArea, tv_accessible_area, TV, ACCESSIBLE_AREA, GtkDrawingArea)

typedef void (*TvAccessibleAction)(gpointer data);

GtkWidget* tv_accessible_area_new(AtkRole role);
void tv_accessible_area_set_name(TvAccessibleArea* area, const char* name);
// The action that assistive technologies can perform on the control ("click").
void tv_accessible_area_set_action(TvAccessibleArea* area, TvAccessibleAction action,
                                   gpointer data);

// A push button that exists only as drawing (a skin's caption button): its name and its press.
AtkObject* tv_accessible_button_new(const char* name, TvAccessibleAction action, gpointer data);
// From now on its press does nothing (what it pressed is gone).
void tv_accessible_button_disarm(AtkObject* button);

G_END_DECLS
