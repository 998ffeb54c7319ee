/*
 * Tests a bitmap button in three stages: the layout arithmetic, the painted face and borders, and
 * the cutting of glyph cells out of an image strip. Layout results are compared as rectangles,
 * while painting goes to a 75 x 25 Canvas through Painted and is judged by single pixels. Where
 * shading makes exact colours awkward, the tests compare brightness or colour channels instead.
 * The last test reads the stored image files themselves.
 */
#include "Fixtures.h"

#include "platform/controls/ButtonLook.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <string>

namespace telvane::controls {
// Must stand in the namespace of Rect, where the test framework looks it up by argument type; a
// failed comparison then prints coordinates.
void PrintTo(const Rect& r, std::ostream* os) {
    *os << "(" << r.x << ", " << r.y << ", " << r.width << " x " << r.height << ")";
}
} // namespace telvane::controls

namespace telvane::controls::test {
namespace {

using telvane::ui::Rgb;
using telvane::ui::RGB;

TEST(BitButtonLayout, PlacesImageAndCaptionByThePackDefaults) {
    // The dialog's buttons: 75 x 25, a 16 x 16 cell, a caption of two full-width characters.
    BitButtonGeometry g = LayOutBitButton(75, 25, 16, 16, 30, 15);
    // The content lies 5 in from each side: 75 - 10 = 65 wide and 25 - 10 = 15 high.
    EXPECT_EQ(g.content, (Rect{5, 5, 65, 15}));
    // Integer division turns -1 / 2 into 0, so the glyph stays at y = 5 although it is taller than
    // the content.
    EXPECT_EQ(g.glyph, (Rect{7, 5, 16, 16})); // 2 from the content's left, centred (15 - 16) / 2
    // Centred in the space from 23 + 4 to 70.
    EXPECT_EQ(g.caption, (Rect{33, 5, 30, 15}));
}

TEST(BitButtonLayout, CaptionAloneIsCentredInTheContent) {
    BitButtonGeometry g = LayOutBitButton(75, 25, 0, 0, 30, 15);
    // (65 - 30) / 2 is cut to 17, and the content's left adds 5.
    EXPECT_EQ(g.caption, (Rect{22, 5, 30, 15}));
}

TEST(BitButtonLayout, NegativeMarginCentresImageAndCaptionTogether) {
    BitButtonGeometry g = LayOutBitButton(75, 25, 16, 16, 30, 15, blGlyphLeft, -1, 4);
    // 16 + 4 + 30 = 50 in 65: 7 on the left.
    EXPECT_EQ(g.glyph.x, 12);
    // The caption follows the glyph and the spacing: 12 + 16 + 4.
    EXPECT_EQ(g.caption.x, 32);
}

const ButtonColors kDialogColors = [] {
    ButtonColors c;
    // Red is in the lowest byte: 244 + 244 * 256 + 240 * 65536.
    c.face = 15791348; // RGB(244, 244, 240)
    c.frame = 7617536; // RGB(0, 60, 116)
    c.background = telvane::ui::clBtnFace;
    return c;
}();

// Paints one button in the given state as it is constructed. The focus rectangle comes after the
// frame, since the face would otherwise cover it.
struct Painted {
    explicit Painted(ButtonFaceState s) : canvas(75, 25) {
        PaintButtonFrame(canvas.cr, 75, 25, s, kDialogColors);
        if (s.focused) PaintFocusRect(canvas.cr, 75, 25);
    }
    Canvas canvas;
};

// Plain channel sum from 0 to 765, good enough to order two shades but not to tell hues apart.
int Brightness(Rgb c) {
    return c.r + c.g + c.b;
}

TEST(BitButtonFace, FrameSitsInsideAnEdgeDarkerTopLeftLighterBottomRight) {
    Painted p{ButtonFaceState{}};
    const Rgb bg = telvane::ui::ColorToRGB(telvane::ui::clBtnFace);
    // The middle of each side, one pixel in from the canvas edge: columns 1 and 73, rows 1 and 23.
    for (auto [x, y] : {std::pair{1, 12}, {73, 12}, {37, 1}, {37, 23}})
        EXPECT_EQ(Hex(p.canvas.At(x, y)), Hex(RGB(0, 60, 116))) << x << "," << y;
    EXPECT_LT(Brightness(p.canvas.At(0, 12)), Brightness(bg));
    EXPECT_LT(Brightness(p.canvas.At(37, 0)), Brightness(bg));
    EXPECT_GT(Brightness(p.canvas.At(74, 12)), Brightness(bg));
    EXPECT_GT(Brightness(p.canvas.At(37, 24)), Brightness(bg));
}

TEST(BitButtonFace, GradientRunsDarkToLightWithADarkerBottomEdge) {
    Painted p{ButtonFaceState{}};
    // Row 2 is the first inside the frame and row 22 the last, so row 21 shows the gradient just
    // before the darker edge.
    int top = Brightness(p.canvas.At(37, 2)), lower = Brightness(p.canvas.At(37, 21)),
        edge = Brightness(p.canvas.At(37, 22));
    EXPECT_LT(top, lower);
    EXPECT_LT(edge, lower);
}

TEST(BitButtonFace, WithFewColoursTheFaceIsFlatInTheColour) {
    ButtonFaceState s;
    s.fewColours = true;
    Painted p{s};
    for (int y = 2; y < 23; ++y)
        EXPECT_EQ(Hex(p.canvas.At(37, y)), Hex(15791348)) << y;
}

TEST(BitButtonFace, PressedFaceIsFlatAndDarkerThanTheColour) {
    ButtonFaceState s;
    s.pressed = true;
    Painted p{s};
    // A gradient would make these two rows differ.
    EXPECT_EQ(Hex(p.canvas.At(37, 3)), Hex(p.canvas.At(37, 21)));
    EXPECT_LT(Brightness(p.canvas.At(37, 12)), Brightness(telvane::ui::ColorToRGB(15791348)));
}

// Which 2-pixel border shows inside the frame, by state.
struct BorderCase {
    const char* name;
    ButtonFaceState state;
    const char* border; // "hot", "enter" or "none"
};

class BitButtonBorder : public ::testing::TestWithParam<BorderCase> {};

TEST_P(BitButtonBorder, ShowsTheRightMark) {
    const BorderCase& c = GetParam();
    Painted p{c.state};
    // Columns 2 and 3 are the border's two pixels; column 5 is already plain face, the reference
    // for "none".
    Rgb left = p.canvas.At(2, 12), inner = p.canvas.At(3, 12), face = p.canvas.At(5, 12);
    Rgb bottom = p.canvas.At(37, 22); // the border's last row
    const std::string kind = c.border;
    if (kind == "none") {
        EXPECT_EQ(Hex(left), Hex(face));
        EXPECT_EQ(Hex(inner), Hex(face));
    } else if (kind == "hot") {
        // Orange, shading to the full hot-track colour at the bottom.
        EXPECT_EQ(Hex(bottom), Hex(kHotTrackColor));
        // Halfway down, the orange has not reached its full colour, so only a clear lead of red
        // over blue is asked for.
        EXPECT_GT(left.r, left.b + 60);
        EXPECT_EQ(Hex(left), Hex(inner));
    } else {
        // The highlight blended with the face: bluer than the face.
        EXPECT_GT(left.b, left.r + 40);
        EXPECT_GT(bottom.b, bottom.r + 80);
        EXPECT_NE(Hex(bottom), Hex(kHotTrackColor));
        EXPECT_EQ(Hex(left), Hex(inner));
    }
}

// The defaults let the table below mention enabled and fewColours only in the cases that turn on
// them.
ButtonFaceState State(bool pressed, bool hot, bool enter, bool enabled = true,
                      bool fewColours = false) {
    ButtonFaceState s;
    s.pressed = pressed;
    s.hot = hot;
    s.enterButton = enter;
    s.enabled = enabled;
    s.fewColours = fewColours;
    return s;
}

// Read together, the rows give the precedence: disabled or few colours suppress both marks, hot
// beats enter, and pressing removes the enter mark but not the hot one.
INSTANTIATE_TEST_SUITE_P(
    States, BitButtonBorder,
    ::testing::Values(BorderCase{"Plain", State(false, false, false), "none"},
                      BorderCase{"EnterButton", State(false, false, true), "enter"},
                      BorderCase{"EnterButtonPressed", State(true, false, true), "none"},
                      BorderCase{"HotWinsOverEnter", State(false, true, true), "hot"},
                      BorderCase{"HotPressed", State(true, true, false), "hot"},
                      BorderCase{"DisabledShowsNeither", State(false, true, true, false), "none"},
                      BorderCase{"FewColoursShowNeither", State(false, true, true, true, true),
                                 "none"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BitButtonFace, FocusRectangleIsDottedThreePixelsIn) {
    ButtonFaceState s;
    s.focused = true;
    Painted focused{s};
    Painted plain{ButtonFaceState{}};
    auto black = [](Rgb c) { return c.r == 0 && c.g == 0 && c.b == 0; };
    // Of the points probed on the rectangle, those with an even x + y are black: (3, 3) and (5,
    // 3), but not (4, 3).
    EXPECT_TRUE(black(focused.canvas.At(3, 3)));
    EXPECT_FALSE(black(focused.canvas.At(4, 3)));
    EXPECT_TRUE(black(focused.canvas.At(5, 3)));
    EXPECT_TRUE(black(focused.canvas.At(3, 5)));
    EXPECT_FALSE(black(focused.canvas.At(2, 5)));
    EXPECT_FALSE(black(focused.canvas.At(6, 6)));
    int dots = 0;
    for (int y = 0; y < 25; ++y)
        for (int x = 0; x < 75; ++x) {
            // The unfocused button must have no black of its own, or the count below would include
            // more than dots.
            EXPECT_FALSE(black(plain.canvas.At(x, y)));
            if (black(focused.canvas.At(x, y))) {
                ++dots;
                EXPECT_TRUE(x == 3 || x == 71 || y == 3 || y == 21) << x << "," << y;
            }
        }
    // The outline is 69 x 19, so 172 pixels around; every second one makes about 86, well over the
    // limit.
    EXPECT_GT(dots, 60);
}

TEST(GlyphCell, BottomLeftColourBecomesTransparent) {
    // Two 2 x 2 cells; the bottom-left pixel is blue, so every blue pixel goes.
    const std::uint8_t px[] = {
        255, 0, 0,   0, 0, 255, 0, 255, 0,   0, 0, 255, //
        0,   0, 255, 9, 9, 9,   0, 0,   255, 7, 7, 7,   //
    };
    // Arguments: strip of 4 x 2 pixels, 12 bytes a row, 3 bytes a pixel, 2 cells, and the cell
    // wanted, counted from 0.
    cairo_surface_t* second = GlyphCell(px, 4, 2, 12, 3, 2, 1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(cairo_image_surface_get_width(second), 2);
    cairo_surface_flush(second);
    auto at = [&](int x, int y) {
        // The stride counts bytes, so the address is worked out in bytes before the 32-bit read;
        // alpha is the top byte.
        return *reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(second) +
                                                       y * cairo_image_surface_get_stride(second) +
                                                       x * 4);
    };
    EXPECT_EQ(at(0, 0), 0xFF00FF00u); // green, opaque
    EXPECT_EQ(at(1, 0) >> 24, 0u);    // blue: transparent
    EXPECT_EQ(at(0, 1) >> 24, 0u);
    EXPECT_EQ(at(1, 1), 0xFF070707u);
    cairo_surface_destroy(second);
    // Index 2 is one past the last cell and yields null.
    EXPECT_EQ(GlyphCell(px, 4, 2, 12, 3, 2, 2), nullptr);
}

// The stored button images: two 16 x 16 cells, colours as drawn for the dialog.
TEST(ButtonImages, HoldANormalAndAGreyCellInTheirColours) {
    // Coordinates are in the whole 32 x 16 strip, so 16 + x addresses the grey cell.
    struct Probe {
        int x, y;
        Rgb colour;
    };
    struct Image {
        const char* file;
        std::vector<Probe> probes;
    };
    const Rgb bg{236, 233, 216};
    const Image images[] = {
        {"btn-ok.png",
         {{0, 15, bg},
          {12, 2, {0, 204, 0}},
          {13, 2, {0, 102, 0}},
          {3, 11, {0, 153, 0}},
          {16 + 12, 2, {178, 178, 178}},
          {16 + 3, 11, {153, 153, 153}},
          {16 + 13, 2, {128, 128, 128}},
          {16 + 0, 0, bg}}},
        {"btn-cancel.png",
         {{0, 15, bg},
          {1, 2, {255, 0, 0}},
          {2, 3, {204, 0, 0}},
          {2, 12, {153, 0, 0}},
          {16 + 1, 2, {178, 178, 178}},
          {16 + 7, 7, {153, 153, 153}},
          {16 + 5, 3, {128, 128, 128}},
          {16 + 8, 2, bg}}},
    };
    for (const Image& img : images) {
        std::string path = std::string(TELVANE_IMAGES_DIR) + "/" + img.file;
        GdkPixbuf* p = gdk_pixbuf_new_from_file(path.c_str(), nullptr);
        ASSERT_NE(p, nullptr) << path;
        EXPECT_EQ(gdk_pixbuf_get_width(p), 32);
        EXPECT_EQ(gdk_pixbuf_get_height(p), 16);
        const guint8* d = gdk_pixbuf_read_pixels(p);
        int rs = gdk_pixbuf_get_rowstride(p), n = gdk_pixbuf_get_n_channels(p);
        for (const Probe& pr : img.probes) {
            // Rows may be padded and pixels may carry alpha, hence the file's own row stride and
            // channel count.
            const guint8* q = d + pr.y * rs + pr.x * n;
            EXPECT_EQ(Hex(Rgb{q[0], q[1], q[2]}), Hex(pr.colour))
                << img.file << " at " << pr.x << "," << pr.y;
        }
        // The pixels belong to the pixbuf, so it is released only after the last probe.
        g_object_unref(p);
    }
}

} // namespace
} // namespace telvane::controls::test
