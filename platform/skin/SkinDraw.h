// A decoded skin ready to draw with cairo, and the drawing of its stretched images.
#pragma once

#include "FrameGeometry.h"
#include "platform/skin/format/Skin.h"

#include <cairo.h>

#include <memory>

namespace telvane::skin {

struct SurfaceRelease {
    void operator()(cairo_surface_t* s) const {
        if (s) cairo_surface_destroy(s);
    }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceRelease>;

// A cairo image holding a copy of the skin image (nullptr for an empty one).
Surface MakeSurface(const Image& image);

// Draws the src part of a surface stretched over dst; nothing bleeds in from beside src.
void DrawStretched(cairo_t* cr, cairo_surface_t* surface, const Rect& src, const Rect& dst);
// Corners kept, edges stretched along their length, the centre both ways.
void DrawNineSlice(cairo_t* cr, cairo_surface_t* surface, const Rect& src, const Margins& m,
                   const Rect& dst);
// Ends kept, the middle stretched across; the height stretched to dst's.
void DrawThreeSlice(cairo_t* cr, cairo_surface_t* surface, const Rect& src, int left, int right,
                    const Rect& dst);

// The skin with its images made into surfaces once, shared by everything it paints.
class LoadedSkin {
public:
    explicit LoadedSkin(Skin skin);
    const Skin& skin() const { return skin_; }

    cairo_surface_t* Title(bool active) const;
    cairo_surface_t* Border(bool active) const;
    const SlicedImage& BorderImage(bool active) const;
    cairo_surface_t* CaptionSurface(CaptionButtonKind kind) const;
    const CaptionButton& Caption(CaptionButtonKind kind) const;
    cairo_surface_t* Button() const { return button_.get(); }
    cairo_surface_t* Menu() const { return menu_.get(); }

private:
    Skin skin_;
    Surface titleActive_, titleInactive_, borderActive_, borderInactive_;
    Surface close_, maximize_, restore_, minimize_, button_, menu_;
};

void SetSourceRgb(cairo_t* cr, const Rgb& c);

} // namespace telvane::skin
