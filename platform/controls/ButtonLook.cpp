/*
 * Works out where a button's image and caption go, and paints its frame, face, focus dots and
 * image with cairo. Nothing is kept between calls: sizes, state and colours come in as arguments,
 * and the public painters restore the cairo context they change. GlyphCell cuts one image out of a
 * strip as a surface that PaintGlyph can draw at the position LayOutBitButton gives.
 * PaintButtonFrame covers the whole button, so it has to run before the image and the focus dots.
 */
#include "ButtonLook.h"

#include <cairo.h>

#include <cmath>

namespace telvane::controls {

using telvane::ui::ColorToRGB;
using telvane::ui::Rgb;

// A negative margin centres image and caption as one block; otherwise the margin is the image's
// distance from its edge. With content 60 wide, image 16, spacing 4, caption 20 and margin 4 on
// the left, the image starts at 4, the remaining space at 24, and the caption at 24 + (36 - 20) /
// 2 = 32, all relative to the content.
BitButtonGeometry LayOutBitButton(int width, int height, int glyphWidth, int glyphHeight,
                                  int captionWidth, int captionHeight, TButtonLayout layout,
                                  int margin, int spacing) {
    BitButtonGeometry g;
    const int in = kButtonContentInset;
    g.content = {in, in, width - 2 * in, height - 2 * in};
    const Rect& c = g.content;
    const bool hasGlyph = glyphWidth > 0 && glyphHeight > 0;
    if (!hasGlyph) {
        g.caption = {c.x + (c.width - captionWidth) / 2, c.y + (c.height - captionHeight) / 2,
                     captionWidth, captionHeight};
        return g;
    }
    const bool horizontal = layout == blGlyphLeft || layout == blGlyphRight;
    // Centred together, the caption follows the image at `spacing`; otherwise it is centred in
    // the space that begins there.
    const bool together = margin < 0;
    auto place = [together](int start, int space, int extent) {
        return together ? start : start + (space - extent) / 2;
    };
    // From here margin holds a computed distance, which is why `together` was taken from it
    // earlier. A block too big for the room gets a negative margin and overhangs both sides: room
    // 40 and total 50 give -5.
    if (margin < 0) {
        // Image and caption centred as one block.
        int total = horizontal ? glyphWidth + spacing + captionWidth
                               : glyphHeight + spacing + captionHeight;
        int room = horizontal ? c.width : c.height;
        margin = (room - total) / 2;
    }
    if (horizontal) {
        int gy = c.y + (c.height - glyphHeight) / 2;
        int cy = c.y + (c.height - captionHeight) / 2;
        if (layout == blGlyphLeft) {
            g.glyph = {c.x + margin, gy, glyphWidth, glyphHeight};
            int spaceLeft = g.glyph.Right() + spacing;
            int space = c.Right() - spaceLeft;
            g.caption = {place(spaceLeft, space, captionWidth), cy, captionWidth, captionHeight};
        } else {
            g.glyph = {c.Right() - margin - glyphWidth, gy, glyphWidth, glyphHeight};
            int spaceRight = g.glyph.x - spacing;
            int space = spaceRight - c.x;
            // The space is measured back from the image here, so a caption that follows the image
            // must end at spaceRight, which `place` cannot express.
            g.caption = {together ? spaceRight - captionWidth : c.x + (space - captionWidth) / 2,
                         cy, captionWidth, captionHeight};
        }
    } else {
        int gx = c.x + (c.width - glyphWidth) / 2;
        int cx = c.x + (c.width - captionWidth) / 2;
        if (layout == blGlyphTop) {
            g.glyph = {gx, c.y + margin, glyphWidth, glyphHeight};
            int spaceTop = g.glyph.Bottom() + spacing;
            int space = c.Bottom() - spaceTop;
            g.caption = {cx, place(spaceTop, space, captionHeight), captionWidth, captionHeight};
        } else {
            g.glyph = {gx, c.Bottom() - margin - glyphHeight, glyphWidth, glyphHeight};
            int spaceBottom = g.glyph.y - spacing;
            int space = spaceBottom - c.y;
            g.caption = {cx,
                         together ? spaceBottom - captionHeight : c.y + (space - captionHeight) / 2,
                         captionWidth, captionHeight};
        }
    }
    return g;
}

// Moves each channel from a towards b by t, rounded: 200 towards 0 at 0.2 gives 160. Keep t within
// 0 to 1, or the result may not fit a byte.
Rgb Blend(Rgb a, Rgb b, double t) {
    auto mix = [t](int x, int y) { return std::uint8_t(std::lround(x + (y - x) * t)); };
    return {mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b)};
}

namespace {

constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kWhite{255, 255, 255};

void Source(cairo_t* cr, Rgb c) {
    cairo_set_source_rgb(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0);
}

void Fill(cairo_t* cr, int x, int y, int w, int h, Rgb c) {
    // Insets make these sizes negative on a tiny button, and cairo would draw a negative width to
    // the other side of x.
    if (w <= 0 || h <= 0) return;
    Source(cr, c);
    cairo_rectangle(cr, x, y, w, h);
    cairo_fill(cr);
}

// A vertical gradient from `top` on the first row to `bottom` on the last.
void FillVertical(cairo_t* cr, int x, int y, int w, int h, Rgb top, Rgb bottom) {
    if (w <= 0 || h <= 0) return;
    // Dividing by h - 1 lets the last row reach `bottom` exactly: five rows use 0, 0.25, 0.5, 0.75
    // and 1. A single row would divide by zero, so it takes `top`.
    for (int row = 0; row < h; ++row)
        Fill(cr, x, y + row, w, 1, Blend(top, bottom, h > 1 ? double(row) / (h - 1) : 0.0));
}

// A border `thick` pixels wide around (x, y, w, h), shading from `top` to `bottom`.
void Border(cairo_t* cr, int x, int y, int w, int h, int thick, Rgb top, Rgb bottom) {
    for (int row = 0; row < h; ++row) {
        Rgb c = Blend(top, bottom, h > 1 ? double(row) / (h - 1) : 0.0);
        if (row < thick || row >= h - thick) {
            Fill(cr, x, y + row, w, 1, c);
        } else {
            Fill(cr, x, y + row, thick, 1, c);
            Fill(cr, x + w - thick, y + row, thick, 1, c);
        }
    }
}

} // namespace

void PaintButtonFrame(cairo_t* cr, int w, int h, const ButtonFaceState& s, const ButtonColors& k) {
    cairo_save(cr);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    const Rgb bg = ColorToRGB(k.background), face = ColorToRGB(k.face);
    // Outer edge: darker at the top and left, lighter at the bottom and right.
    const Rgb dark = Blend(bg, kBlack, 0.2), light = Blend(bg, kWhite, 0.7);
    Fill(cr, 0, 0, w, 1, dark);
    Fill(cr, 0, 0, 1, h, dark);
    // Drawn after the dark lines, so the bottom-left corner ends up light; the right line starts
    // at row 1 to leave the top-right corner dark.
    Fill(cr, 0, h - 1, w, 1, light);
    Fill(cr, w - 1, 1, 1, h - 1, light);
    // The frame.
    const Rgb frame = ColorToRGB(k.frame);
    Border(cr, 1, 1, w - 2, h - 2, 1, frame, frame);
    // The face.
    const int fx = 2, fy = 2, fw = w - 4, fh = h - 4;
    if (s.pressed) {
        Fill(cr, fx, fy, fw, fh, Blend(face, kBlack, 0.1));
    } else if (s.fewColours) {
        Fill(cr, fx, fy, fw, fh, face);
    } else {
        FillVertical(cr, fx, fy, fw, fh - 1, Blend(face, kBlack, 0.06), Blend(face, kWhite, 0.6));
        Fill(cr, fx, fy + fh - 1, fw, 1, Blend(face, kBlack, 0.2));
    }
    // The order decides: few colours suppress both inner borders, and hot wins over the enter
    // button's. Only the latter disappears while pressed.
    if (s.fewColours) {
        // Shades would only dither.
    } else if (s.hot && s.enabled) {
        const Rgb hot = ColorToRGB(k.hotTrack);
        Border(cr, fx, fy, fw, fh, 2, Blend(hot, kWhite, 0.6), hot);
    } else if (s.enterButton && !s.pressed && s.enabled) {
        const Rgb hl = ColorToRGB(k.highlight);
        Border(cr, fx, fy, fw, fh, 2, Blend(face, hl, 0.35), Blend(face, hl, 0.7));
    }
    cairo_restore(cr);
}

void PaintFocusRect(cairo_t* cr, int w, int h) {
    const int x0 = 3, y0 = 3, x1 = w - 4, y1 = h - 4;
    if (x1 <= x0 || y1 <= y0) return;
    cairo_save(cr);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_source_rgb(cr, 0, 0, 0);
    // Every other pixel along the rectangle, counted from its top-left corner.
    for (int x = x0; x <= x1; ++x) {
        // A pixel is set when its steps right plus down from the top-left corner are even, which
        // keeps the dots alternating around the corners.
        if ((x - x0) % 2 == 0) cairo_rectangle(cr, x, y0, 1, 1);
        if ((x - x0 + (y1 - y0)) % 2 == 0) cairo_rectangle(cr, x, y1, 1, 1);
    }
    for (int y = y0 + 1; y < y1; ++y) {
        if ((y - y0) % 2 == 0) cairo_rectangle(cr, x0, y, 1, 1);
        if ((y - y0 + (x1 - x0)) % 2 == 0) cairo_rectangle(cr, x1, y, 1, 1);
    }
    cairo_fill(cr);
    cairo_restore(cr);
}

void PaintGlyph(cairo_t* cr, cairo_surface_t* cell, int x, int y) {
    if (!cell) return;
    cairo_save(cr);
    cairo_set_source_surface(cr, cell, x, y);
    cairo_paint(cr);
    cairo_restore(cr);
}

// Cells lie side by side, and leftover columns are ignored: width 50 with 3 cells gives 16 each,
// so index 2 starts at column 32. Returns null for unusable input, which PaintGlyph accepts;
// otherwise the caller owns the new surface.
cairo_surface_t* GlyphCell(const std::uint8_t* pixels, int width, int height, int rowstride,
                           int channels, int cells, int index) {
    if (!pixels || cells < 1 || index < 0 || index >= cells || width < cells || height < 1 ||
        channels < 3)
        return nullptr;
    const int cellWidth = width / cells;
    // The bottom-left pixel of the whole strip, not of the chosen cell, sets the transparent
    // colour.
    const std::uint8_t* key = pixels + size_t(height - 1) * size_t(rowstride);
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, cellWidth, height);
    cairo_surface_flush(s);
    unsigned char* out = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(out + size_t(y) * size_t(stride));
        for (int x = 0; x < cellWidth; ++x) {
            const std::uint8_t* p =
                pixels + size_t(y) * size_t(rowstride) + size_t(index * cellWidth + x) * channels;
            unsigned a = channels == 4 ? p[3] : 255;
            if (p[0] == key[0] && p[1] == key[1] && p[2] == key[2]) a = 0;
            // Premultiplied, as cairo keeps it.
            unsigned r = p[0] * a / 255, g = p[1] * a / 255, b = p[2] * a / 255;
            row[x] = (a << 24) | (r << 16) | (g << 8) | b;
        }
    }
    // Cairo must be told that the pixels were written directly, or it may go on using stale
    // contents.
    cairo_surface_mark_dirty(s);
    return s;
}

} // namespace telvane::controls
