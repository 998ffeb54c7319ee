// The push button's own drawing, when no skin paints it: where image and caption go, and the face,
// frame, hot-track border, Enter mark and focus rectangle. cairo only, no toolkit.
#pragma once

#include "platform/ui/Graphics.h"

#include <cstdint>
#include <string>

typedef struct _cairo_surface cairo_surface_t;

namespace telvane::controls {

enum TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
    int Right() const { return x + width; }
    int Bottom() const { return y + height; }
    bool operator==(const Rect&) const = default;
};

// The content area is the button less this much on each side.
constexpr int kButtonContentInset = 5;
// The hot-track colour of the pack.
constexpr telvane::ui::TColor kHotTrackColor = telvane::ui::RGB(240, 155, 20);

struct BitButtonGeometry {
    Rect content, glyph, caption;
};

// Places an image of glyphWidth x glyphHeight (0 x 0: none) and a caption of the given extent.
// margin: from the content's edge to the image (-1: image and caption centred together);
// spacing: from the image to the space in which the caption is centred.
BitButtonGeometry LayOutBitButton(int width, int height, int glyphWidth, int glyphHeight,
                                  int captionWidth, int captionHeight,
                                  TButtonLayout layout = blGlyphLeft, int margin = 2,
                                  int spacing = 4);

struct ButtonFaceState {
    bool pressed = false;     // shown pressed
    bool hot = false;         // the pointer is over it (with hot tracking on)
    bool enterButton = false; // the one Enter presses
    bool focused = false;
    bool enabled = true;
    bool fewColours = false; // 256 colours or fewer: a flat face, no 2-pixel borders
};

struct ButtonColors {
    telvane::ui::TColor face = telvane::ui::clBtnFace;       // Color
    telvane::ui::TColor frame = telvane::ui::clBtnShadow;    // FrameColor
    telvane::ui::TColor background = telvane::ui::clBtnFace; // the parent's colour
    telvane::ui::TColor hotTrack = kHotTrackColor;
    telvane::ui::TColor highlight = telvane::ui::clHighlight;
};

// A colour between a and b: t = 0 gives a, 1 gives b.
telvane::ui::Rgb Blend(telvane::ui::Rgb a, telvane::ui::Rgb b, double t);

// Edge, frame, face and the 2-pixel borders, over the whole width x height.
void PaintButtonFrame(cairo_t* cr, int width, int height, const ButtonFaceState& state,
                      const ButtonColors& colors);
// The dotted rectangle 3 pixels inside the edge.
void PaintFocusRect(cairo_t* cr, int width, int height);
// Draws `cell` (an ARGB image, already transparent where it should be) at (x, y).
void PaintGlyph(cairo_t* cr, cairo_surface_t* cell, int x, int y);

// Cell `index` of an image holding `cells` cells side by side (8-bit RGB or RGBA pixels), as a
// new cairo image (caller destroys) in which the colour of the image's bottom-left pixel is
// transparent. nullptr when there is no such cell.
cairo_surface_t* GlyphCell(const std::uint8_t* pixels, int width, int height, int rowstride,
                           int channels, int cells, int index);

} // namespace telvane::controls
