// Where the skinned frame's parts lie and what a pointer position on them means.
#include "platform/skin/FrameGeometry.h"

#include <gtest/gtest.h>

namespace telvane::skin {
namespace {

Image Blank(int w, int h) {
    Image i;
    i.width = w;
    i.height = h;
    i.pixels.assign(size_t(w) * size_t(h), 0xFF000000u);
    return i;
}

// The distance is from the frame's right edge to the button's right edge: with 6 in an 800 wide
// frame, x is 800 - 6 - 30 = 764. The image is three button widths wide, but the placed rectangle
// is one.
CaptionButton Button(int right) {
    CaptionButton b;
    b.image = Blank(90, 22);
    b.width = 30;
    b.height = 22;
    b.right = right;
    b.top = 4;
    return b;
}

// The distances 6, 38 and 70 leave two pixels between buttons 30 wide. Restore shares 38 with
// maximise because one takes the other's place.
Skin TestSkin() {
    Skin s;
    s.title.height = 30;
    s.title.active = Blank(20, 30);
    s.border.active.image = Blank(12, 12);
    s.border.active.margins = {4, 1, 5, 6};
    s.close = Button(6);
    s.maximize = Button(38);
    s.restore = Button(38);
    s.minimize = Button(70);
    return s;
}

TEST(FrameGeometry, InsetsAreTitleAndBorderMargins) {
    // The top inset is the title's height plus the border's top margin, 30 + 1 = 31; the other
    // three are the border margins alone.
    EXPECT_EQ(FrameInsetsFor(TestSkin()), (FrameInsets{4, 31, 5, 6}));
}

TEST(FrameGeometry, CaptionButtonsFromTheRightEdge) {
    Skin s = TestSkin();
    auto all = PlaceCaptionButtons(s, {true, true, true}, false, 800);
    // The result runs from the right edge inwards, and the button indexes in the hit test below
    // rely on that order.
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].kind, CaptionButtonKind::Close);
    EXPECT_EQ(all[0].rect, (Rect{800 - 6 - 30, 4, 30, 22}));
    EXPECT_EQ(all[1].kind, CaptionButtonKind::Maximize);
    EXPECT_EQ(all[1].rect, (Rect{800 - 38 - 30, 4, 30, 22}));
    EXPECT_EQ(all[2].kind, CaptionButtonKind::Minimize);
    EXPECT_EQ(all[2].rect, (Rect{800 - 70 - 30, 4, 30, 22}));

    auto maximized = PlaceCaptionButtons(s, {true, true, true}, true, 800);
    EXPECT_EQ(maximized[1].kind, CaptionButtonKind::Restore);

    // Without its own picture, restore falls back to the maximise button, so a maximised window
    // keeps a button in that place.
    s.restore = {};
    EXPECT_EQ(PlaceCaptionButtons(s, {true, true, true}, true, 800)[1].kind,
              CaptionButtonKind::Maximize);
    EXPECT_TRUE(PlaceCaptionButtons(s, {false, false, false}, false, 800).empty());
    // A button without a picture is left out even when the window asks for it.
    s.minimize = {};
    EXPECT_EQ(PlaceCaptionButtons(s, {true, true, true}, false, 800).size(), 2u);
}

TEST(FrameGeometry, HitTest) {
    Skin s = TestSkin();
    const int w = 400, h = 300;
    auto buttons = PlaceCaptionButtons(s, {true, true, true}, false, w);
    struct Case {
        int x, y;
        bool resizable;
        FrameHit hit;
        // Index into the placed buttons, or -1 when the point is on none of them.
        int button;
    };
    // In this 400 by 300 window the client area starts at (4, 31), inclusive. Minimise covers x
    // 300 to 329, so 329 hits it and 299 is title. Corners reach further along an edge than the
    // border is thick: (10, 2) is still TopLeft. A point outside the window, as in the last row,
    // answers Client.
    const Case cases[] = {
        {w - 6 - 15, 15, true, FrameHit::CaptionButton, 0},
        {w - 38 - 15, 15, true, FrameHit::CaptionButton, 1},
        {w - 70 - 1, 4, true, FrameHit::CaptionButton, 2},
        {w - 70 - 31, 15, true, FrameHit::Title, -1}, // just left of minimise
        {100, 15, true, FrameHit::Title, -1},
        {100, 100, true, FrameHit::Client, -1},
        {4, 31, true, FrameHit::Client, -1},
        {1, 150, true, FrameHit::Left, -1},
        {w - 2, 150, true, FrameHit::Right, -1},
        {200, h - 1, true, FrameHit::Bottom, -1},
        {200, 1, true, FrameHit::Top, -1},
        {1, 1, true, FrameHit::TopLeft, -1},
        {10, 2, true, FrameHit::TopLeft, -1},
        {w - 1, 1, true, FrameHit::TopRight, -1},
        {1, h - 1, true, FrameHit::BottomLeft, -1},
        {w - 1, h - 10, true, FrameHit::BottomRight, -1},
        // A window that cannot be resized has plain frame there.
        {1, 150, false, FrameHit::Border, -1},
        {200, h - 1, false, FrameHit::Border, -1},
        {200, 1, false, FrameHit::Title, -1},
        {1, 1, false, FrameHit::Title, -1},
        {-1, 10, true, FrameHit::Client, -1},
    };
    for (const Case& c : cases) {
        HitResult r = HitTestFrame(s, buttons, w, h, c.x, c.y, c.resizable);
        EXPECT_EQ(r.hit, c.hit) << c.x << "," << c.y;
        EXPECT_EQ(r.button, c.button) << c.x << "," << c.y;
    }
}

} // namespace
} // namespace telvane::skin
