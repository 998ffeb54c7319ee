/* Draws the application icon at the sizes the program ships; run once, the PNGs are committed.
 * cc make-icons.c $(pkg-config --cflags --libs cairo) -lm && ./a.out */
#include <cairo.h>
#include <math.h>
#include <stdio.h>

/* Cairo joins the four quarter arcs with straight edges by itself. The new sub-path stops it from
   also drawing a line from the previous current point to the first arc. */
static void rounded(cairo_t* cr, double x, double y, double w, double h, double r) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

int main(void) {
    const int sizes[] = {16, 32, 48, 64, 72};
    for (unsigned i = 0; i < sizeof sizes / sizeof *sizes; ++i) {
        int s = sizes[i];
        cairo_surface_t* surf = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, s, s);
        cairo_t* cr = cairo_create(surf);
        /* All coordinates below are on a 64 x 64 grid. At 16 pixels the scale is 0.25, so the
           tile's 2-unit outline comes out half a pixel wide. */
        cairo_scale(cr, s / 64.0, s / 64.0);
        /* a report sheet on a steel-blue tile, with a tick */
        rounded(cr, 2, 2, 60, 60, 10);
        cairo_pattern_t* g = cairo_pattern_create_linear(0, 2, 0, 62);
        cairo_pattern_add_color_stop_rgb(g, 0, 0.36, 0.55, 0.76);
        cairo_pattern_add_color_stop_rgb(g, 1, 0.16, 0.33, 0.52);
        cairo_set_source(cr, g);
        /* Keeps the path, so that the stroke below outlines the same tile. */
        cairo_fill_preserve(cr);
        /* The context holds its own reference to the pattern, so ours can go before the drawing
           ends. */
        cairo_pattern_destroy(g);
        cairo_set_source_rgb(cr, 0.10, 0.22, 0.36);
        cairo_set_line_width(cr, 2);
        cairo_stroke(cr);
        rounded(cr, 15, 10, 34, 44, 3);
        cairo_set_source_rgb(cr, 0.97, 0.98, 1.0);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 0.62, 0.70, 0.80);
        cairo_set_line_width(cr, 2.5);
        /* Three lines at y = 19, 26 and 33, gathered into one path and stroked together. */
        for (int l = 0; l < 3; ++l) {
            cairo_move_to(cr, 21, 19 + l * 7);
            cairo_line_to(cr, 43, 19 + l * 7);
        }
        cairo_stroke(cr);
        cairo_set_source_rgb(cr, 0.13, 0.60, 0.25);
        cairo_set_line_width(cr, 5);
        /* Round ends and joins are set only now, so the text lines above keep cairo's default
           square-cut ends. */
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_move_to(cr, 24, 42);
        cairo_line_to(cr, 30, 48);
        cairo_line_to(cr, 42, 34);
        cairo_stroke(cr);
        char name[32];
        snprintf(name, sizeof name, "mainicon-%d.png", s);
        cairo_surface_write_to_png(surf, name);
        cairo_destroy(cr);
        cairo_surface_destroy(surf);
    }
    return 0;
}
