// Where the parts of a skinned window frame lie, and what a pointer position on it means. No
// toolkit here.
#pragma once

#include "SkinRules.h"
#include "platform/skin/format/Skin.h"

#include <vector>

namespace telvane::skin {

struct FrameInsets {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const FrameInsets&) const = default;
};

// The frame around the client area: the title bar and the border's top margin above it, the
// border's side and bottom margins elsewhere.
FrameInsets FrameInsetsFor(const Skin& skin);

enum class CaptionButtonKind { Close, Maximize, Restore, Minimize };
const char* CaptionButtonKindName(CaptionButtonKind k);

struct PlacedCaptionButton {
    CaptionButtonKind kind;
    Rect rect; // in window coordinates
};

// The caption buttons a window of this width shows, each where the skin puts it; buttons the
// skin has no image for are left out. A maximised window shows Restore in place of Maximize.
std::vector<PlacedCaptionButton> PlaceCaptionButtons(const Skin& skin, const CaptionButtons& shown,
                                                     bool maximized, int windowWidth);

enum class FrameHit {
    Client,
    Title,
    CaptionButton,
    Border, // frame that does nothing (the sides of a window that cannot be resized)
    Left,
    Right,
    Top,
    Bottom,
    TopLeft,
    TopRight,
    BottomLeft,
    BottomRight,
};

struct HitResult {
    FrameHit hit = FrameHit::Client;
    int button = -1; // index into the placed buttons for FrameHit::CaptionButton
};

// What lies under a point of a window of the given size. `resizable` false turns the edges into
// plain frame (title, for the top edge) so that nothing there resizes.
HitResult HitTestFrame(const Skin& skin, const std::vector<PlacedCaptionButton>& buttons, int width,
                       int height, int x, int y, bool resizable);

bool Contains(const Rect& r, int x, int y);

} // namespace telvane::skin
