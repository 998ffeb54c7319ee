/* Draws the application icon at the sizes the program ships, and as SVG (full colour and
 * symbolic); run once, the files are committed.
 * cc make-icons.c $(pkg-config --cflags --libs cairo) -lm && ./a.out */
#include <cairo-svg.h>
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

/* The icon on the 64-unit grid. */
static void draw(cairo_t* cr) {
    /* a report sheet on a steel-blue tile, with a tick */
    rounded(cr, 2, 2, 60, 60, 10);
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 2, 0, 62);
    cairo_pattern_add_color_stop_rgb(g, 0, 0.36, 0.55, 0.76);
    cairo_pattern_add_color_stop_rgb(g, 1, 0.16, 0.33, 0.52);
    cairo_set_source(cr, g);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(g);
    cairo_set_source_rgb(cr, 0.10, 0.22, 0.36);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    rounded(cr, 15, 10, 34, 44, 3);
    cairo_set_source_rgb(cr, 0.97, 0.98, 1.0);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.62, 0.70, 0.80);
    cairo_set_line_width(cr, 2.5);
    for (int l = 0; l < 3; ++l) {
        cairo_move_to(cr, 21, 19 + l * 7);
        cairo_line_to(cr, 43, 19 + l * 7);
    }
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, 0.13, 0.60, 0.25);
    cairo_set_line_width(cr, 5);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_move_to(cr, 24, 42);
    cairo_line_to(cr, 30, 48);
    cairo_line_to(cr, 42, 34);
    cairo_stroke(cr);
}

/* A stroke as a filled shape: symbolic icons are recoloured through their fills alone. */
static void capsule(cairo_t* cr, double x0, double y0, double x1, double y1, double r) {
    double a = atan2(y1 - y0, x1 - x0);
    cairo_new_sub_path(cr);
    cairo_arc(cr, x1, y1, r, a - M_PI / 2, a + M_PI / 2);
    cairo_arc(cr, x0, y0, r, a + M_PI / 2, a + 3 * M_PI / 2);
    cairo_close_path(cr);
}

/* The symbolic icon from the same drawing: the tile's rim and the tick, one colour, fills only. */
static void draw_symbolic(cairo_t* cr) {
    cairo_set_source_rgb(cr, 0.75, 0.75, 0.75);
    rounded(cr, 2, 2, 60, 60, 10);
    rounded(cr, 8, 8, 48, 48, 5);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_fill(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    capsule(cr, 20, 33, 29, 42, 4.5);
    capsule(cr, 29, 42, 45, 22, 4.5);
    cairo_fill(cr);
}

static void svg(const char* name, double size, void (*paint)(cairo_t*)) {
    cairo_surface_t* surf = cairo_svg_surface_create(name, size, size);
    cairo_svg_surface_set_document_unit(surf, CAIRO_SVG_UNIT_PX);
    cairo_t* cr = cairo_create(surf);
    cairo_scale(cr, size / 64.0, size / 64.0);
    paint(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(surf);
}

int main(void) {
    /* 16 to 72: the window's own icons (among the resources); 128 and 256 for the desktop. */
    const int sizes[] = {16, 32, 48, 64, 72, 128, 256};
    for (unsigned i = 0; i < sizeof sizes / sizeof *sizes; ++i) {
        int s = sizes[i];
        cairo_surface_t* surf = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, s, s);
        cairo_t* cr = cairo_create(surf);
        cairo_scale(cr, s / 64.0, s / 64.0);
        draw(cr);
        char name[32];
        snprintf(name, sizeof name, "mainicon-%d.png", s);
        cairo_surface_write_to_png(surf, name);
        cairo_destroy(cr);
        cairo_surface_destroy(surf);
    }
    svg("mainicon.svg", 64, draw);
    svg("mainicon-symbolic.svg", 16, draw_symbolic);
    return 0;
}
