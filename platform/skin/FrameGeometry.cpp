/*
 * Works out where a skinned frame's insets and caption buttons lie and what a point on it means,
 * from plain numbers and without any state. FrameInsetsFor is the common base: it separates the
 * frame from the client area for hit testing. PlaceCaptionButtons gives the list that HitTestFrame
 * searches, and a hit reports the index into that list, so both must be used with the same window
 * size and state.
 */
#include "FrameGeometry.h"

#include <algorithm>

namespace telvane::skin {

FrameInsets FrameInsetsFor(const Skin& skin) {
    // The active border's margins count in both states, so the client area does not shift when the
    // window gains or loses focus.
    const Margins& m = skin.border.active.margins;
    return {m.left, skin.title.height + m.top, m.right, m.bottom};
}

const char* CaptionButtonKindName(CaptionButtonKind k) {
    switch (k) {
    case CaptionButtonKind::Close:
        return "close";
    case CaptionButtonKind::Maximize:
        return "maximize";
    case CaptionButtonKind::Restore:
        return "restore";
    case CaptionButtonKind::Minimize:
        return "minimize";
    }
    return "close";
}

std::vector<PlacedCaptionButton> PlaceCaptionButtons(const Skin& skin, const CaptionButtons& shown,
                                                     bool maximized, int windowWidth) {
    // The order is fixed: close, then maximise or restore, then minimise. Callers use positions in
    // this list as button numbers.
    std::vector<PlacedCaptionButton> out;
    auto place = [&](CaptionButtonKind kind, const CaptionButton& b) {
        if (!b.present()) return;
        // The skin measures from the window's right edge: in a window 800 wide, a button 20 wide
        // with right 6 starts at x 774.
        out.push_back({kind, {windowWidth - b.right - b.width, b.top, b.width, b.height}});
    };
    if (shown.close) place(CaptionButtonKind::Close, skin.close);
    if (shown.maximize) {
        // A skin without a restore image shows its maximise button on a maximised window too.
        if (maximized && skin.restore.present())
            place(CaptionButtonKind::Restore, skin.restore);
        else
            place(CaptionButtonKind::Maximize, skin.maximize);
    }
    if (shown.minimize) place(CaptionButtonKind::Minimize, skin.minimize);
    return out;
}

bool Contains(const Rect& r, int x, int y) {
    // Left and top edges belong to the rectangle, right and bottom do not, so adjoining rectangles
    // share no pixel.
    return x >= r.x && y >= r.y && x < r.x + r.width && y < r.y + r.height;
}

HitResult HitTestFrame(const Skin& skin, const std::vector<PlacedCaptionButton>& buttons, int width,
                       int height, int x, int y, bool resizable) {
    // Buttons come first, so one that reaches into the resize grip can still be clicked.
    for (size_t i = 0; i < buttons.size(); ++i)
        if (Contains(buttons[i].rect, x, y)) return {FrameHit::CaptionButton, int(i)};
    const FrameInsets in = FrameInsetsFor(skin);
    // A point outside the window gives the default result, Client with no button, which means it
    // is not on the frame.
    if (x < 0 || y < 0 || x >= width || y >= height) return {};
    const bool inClient =
        x >= in.left && x < width - in.right && y >= in.top && y < height - in.bottom;
    if (inClient) return {};
    if (resizable) {
        // Thin frames still get a usable grip; corners reach a little along each edge.
        const int grip = std::max({in.left, in.right, in.bottom, 4});
        // With side and bottom margins of 3, 3 and 5 the grip is 5 and the corner 17, so (10, 2)
        // is TopLeft. The top inset is left out of the grip because it contains the whole title
        // bar. Client points have already returned, so a wide grip takes nothing from the client
        // area.
        const int corner = grip + 12;
        const bool left = x < grip, right = x >= width - grip;
        const bool top = y < grip, bottom = y >= height - grip;
        const bool nearLeft = x < corner, nearRight = x >= width - corner;
        const bool nearTop = y < corner, nearBottom = y >= height - corner;
        if ((top && nearLeft) || (left && nearTop)) return {FrameHit::TopLeft};
        if ((top && nearRight) || (right && nearTop)) return {FrameHit::TopRight};
        if ((bottom && nearLeft) || (left && nearBottom)) return {FrameHit::BottomLeft};
        if ((bottom && nearRight) || (right && nearBottom)) return {FrameHit::BottomRight};
        if (top) return {FrameHit::Top};
        if (left) return {FrameHit::Left};
        if (right) return {FrameHit::Right};
        if (bottom) return {FrameHit::Bottom};
    }
    // Reached by points outside the grips, or by the whole frame when resizing is off.
    if (y < in.top) return {FrameHit::Title};
    return {FrameHit::Border};
}

} // namespace telvane::skin
