/*
 * Copies decoded skin images into cairo surfaces once and paints them at whatever size a window
 * needs. LoadedSkin builds the surfaces in its constructor and lends out raw pointers, which are
 * valid as long as it lives. Drawing narrows down step by step: a three-slice is a nine-slice
 * without top and bottom margins, and each slice goes through DrawStretched. That function ignores
 * null surfaces and empty rectangles, so an image missing from the skin simply paints nothing.
 */
#include "SkinDraw.h"

#include <algorithm>
#include <cstring>

namespace telvane::skin {

Surface MakeSurface(const Image& image) {
    if (image.empty()) return nullptr;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image.width, image.height);
    // Cairo requires a flush before its pixels are written directly and mark_dirty afterwards, or
    // it may work from stale contents.
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    const size_t row = size_t(image.width) * 4;
    // Rows are copied unconverted, so the image must already hold cairo's ARGB32 layout:
    // native-endian 32-bit pixels with premultiplied alpha. Cairo chooses the stride, hence the
    // separate step for each side.
    for (int y = 0; y < image.height; ++y)
        std::memcpy(data + size_t(y) * size_t(stride),
                    &image.pixels[size_t(y) * size_t(image.width)], row);
    cairo_surface_mark_dirty(s);
    return Surface(s);
}

void DrawStretched(cairo_t* cr, cairo_surface_t* surface, const Rect& src, const Rect& dst) {
    if (!surface || src.width <= 0 || src.height <= 0 || dst.width <= 0 || dst.height <= 0) return;
    // A surface of just this part, together with the pad extend below, makes filtering at the
    // edges repeat the part's own border pixels instead of mixing in its neighbours.
    cairo_surface_t* part =
        cairo_surface_create_for_rectangle(surface, src.x, src.y, src.width, src.height);
    cairo_save(cr);
    // The paint below fills the whole clip, and padding has no end, so the clip is what stops it
    // at dst.
    cairo_rectangle(cr, dst.x, dst.y, dst.width, dst.height);
    cairo_clip(cr);
    cairo_translate(cr, dst.x, dst.y);
    cairo_scale(cr, double(dst.width) / src.width, double(dst.height) / src.height);
    cairo_set_source_surface(cr, part, 0, 0);
    cairo_pattern_t* p = cairo_get_source(cr);
    cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
    // At 1:1 the pixels are copied unchanged; bilinear filtering is kept for real scaling.
    bool exact = dst.width == src.width && dst.height == src.height;
    cairo_pattern_set_filter(p, exact ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_BILINEAR);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_surface_destroy(part);
}

void DrawNineSlice(cairo_t* cr, cairo_surface_t* surface, const Rect& src, const Margins& m,
                   const Rect& dst) {
    // Where the destination is smaller than the fixed parts, they share what there is.
    auto fit = [](int a, int b, int room) -> std::pair<int, int> {
        // With margins 6 and 2 in a room of 4, the first gets 4 * 6 / 8 = 3 and the second the
        // remaining 1. Giving the second the remainder keeps the sum exact despite integer
        // division.
        if (a + b <= room) return {a, b};
        int fa = a + b > 0 ? room * a / (a + b) : 0;
        return {fa, room - fa};
    };
    auto [l, r] = fit(m.left, m.right, dst.width);
    auto [t, b] = fit(m.top, m.bottom, dst.height);
    // Source cuts use the full margins and destination cuts the fitted ones. A 20 wide source with
    // margins of 5 is cut at 0, 5, 15, 20; drawn 50 wide at x 100 it lands on 100, 105, 145, 150,
    // so only the middle grows, from 10 to 40.
    const int sx[4] = {src.x, src.x + m.left, src.x + src.width - m.right, src.x + src.width};
    const int sy[4] = {src.y, src.y + m.top, src.y + src.height - m.bottom, src.y + src.height};
    const int dx[4] = {dst.x, dst.x + l, dst.x + dst.width - r, dst.x + dst.width};
    const int dy[4] = {dst.y, dst.y + t, dst.y + dst.height - b, dst.y + dst.height};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
            DrawStretched(cr, surface, {sx[i], sy[j], sx[i + 1] - sx[i], sy[j + 1] - sy[j]},
                          {dx[i], dy[j], dx[i + 1] - dx[i], dy[j + 1] - dy[j]});
}

void DrawThreeSlice(cairo_t* cr, cairo_surface_t* surface, const Rect& src, int left, int right,
                    const Rect& dst) {
    // Zero margins give the outer rows no height, so they are skipped and the middle row covers
    // all of dst.
    DrawNineSlice(cr, surface, src, {left, 0, right, 0}, dst);
}

LoadedSkin::LoadedSkin(Skin skin) : skin_(std::move(skin)) {
    titleActive_ = MakeSurface(skin_.title.active);
    titleInactive_ = MakeSurface(skin_.title.inactive);
    borderActive_ = MakeSurface(skin_.border.active.image);
    borderInactive_ = MakeSurface(skin_.border.inactive.image);
    close_ = MakeSurface(skin_.close.image);
    maximize_ = MakeSurface(skin_.maximize.image);
    restore_ = MakeSurface(skin_.restore.image);
    minimize_ = MakeSurface(skin_.minimize.image);
    button_ = MakeSurface(skin_.button.image);
    menu_ = MakeSurface(skin_.menu.frame.image);
}

cairo_surface_t* LoadedSkin::Title(bool active) const {
    // Reads as (active || no inactive image) ? active : inactive. A skin without an inactive image
    // uses the active one for both states.
    return active || !titleInactive_ ? titleActive_.get() : titleInactive_.get();
}

cairo_surface_t* LoadedSkin::Border(bool active) const {
    return active || !borderInactive_ ? borderActive_.get() : borderInactive_.get();
}

const SlicedImage& LoadedSkin::BorderImage(bool active) const {
    // Tests the same emptiness that makes Border() fall back, so the margins returned here belong
    // to the surface returned there.
    return active || skin_.border.inactive.image.empty() ? skin_.border.active
                                                         : skin_.border.inactive;
}

cairo_surface_t* LoadedSkin::CaptionSurface(CaptionButtonKind kind) const {
    switch (kind) {
    case CaptionButtonKind::Close:
        return close_.get();
    case CaptionButtonKind::Maximize:
        return maximize_.get();
    case CaptionButtonKind::Restore:
        return restore_.get();
    case CaptionButtonKind::Minimize:
        return minimize_.get();
    }
    return nullptr;
}

const CaptionButton& LoadedSkin::Caption(CaptionButtonKind kind) const {
    switch (kind) {
    case CaptionButtonKind::Close:
        return skin_.close;
    case CaptionButtonKind::Maximize:
        return skin_.maximize;
    case CaptionButtonKind::Restore:
        return skin_.restore;
    case CaptionButtonKind::Minimize:
        return skin_.minimize;
    }
    // A reference has to refer to something, so a value outside the enum gets the close button,
    // where CaptionSurface can return null.
    return skin_.close;
}

void SetSourceRgb(cairo_t* cr, const Rgb& c) {
    cairo_set_source_rgb(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0);
}

} // namespace telvane::skin
