/* Draws the flat scroll bars' four button arrows: 16 x 16 CSS pixels, drawn at four times that
 * so that they stay sharp on a high-density screen and on a zoomed page. Run once in this folder,
 * the PNGs are committed.
 * cc make-scroll-arrows.c $(pkg-config --cflags --libs cairo) && ./a.out */
#include <cairo.h>
#include <stdio.h>

int main(void) {
    static const struct {
        const char* name;
        double corners[3][2];
    } arrows[] = {
        {"up", {{4.5, 9.5}, {11.5, 9.5}, {8, 6}}},
        {"down", {{4.5, 6.5}, {11.5, 6.5}, {8, 10}}},
        {"left", {{9.5, 4.5}, {9.5, 11.5}, {6, 8}}},
        {"right", {{6.5, 4.5}, {6.5, 11.5}, {10, 8}}},
    };
    const int scale = 4;
    for (unsigned i = 0; i < sizeof arrows / sizeof *arrows; ++i) {
        cairo_surface_t* surf =
            cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 16 * scale, 16 * scale);
        cairo_t* cr = cairo_create(surf);
        cairo_scale(cr, scale, scale);
        for (int c = 0; c < 3; ++c)
            cairo_line_to(cr, arrows[i].corners[c][0], arrows[i].corners[c][1]);
        cairo_close_path(cr);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_fill(cr);
        char name[32];
        snprintf(name, sizeof name, "scroll-%s.png", arrows[i].name);
        cairo_destroy(cr);
        cairo_status_t written = cairo_surface_write_to_png(surf, name);
        cairo_surface_destroy(surf);
        if (written != CAIRO_STATUS_SUCCESS) {
            fprintf(stderr, "cannot write %s: %s\n", name, cairo_status_to_string(written));
            return 1;
        }
    }
    return 0;
}
