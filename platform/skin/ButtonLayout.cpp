/*
 * Splits captions at their break marks and maps a button's look to cell numbers in the glyph and
 * face images, all as pure calculations without state.
 */
#include "ButtonLayout.h"

namespace telvane::skin {

// The result has at least one line: "A||B" gives "A" and "B", "A||" gives "A" and an empty line,
// and an empty caption gives one empty line.
std::vector<std::string> CaptionLines(std::string_view caption) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (true) {
        size_t bar = caption.find("||", start);
        if (bar == std::string_view::npos) {
            lines.emplace_back(caption.substr(start));
            return lines;
        }
        lines.emplace_back(caption.substr(start, bar - start));
        start = bar + 2;
    }
}

int GlyphCell(int numGlyphs, ButtonLook look) {
    if (numGlyphs != 4) return 0;
    switch (look) {
    case ButtonLook::Disabled:
        return 1;
    case ButtonLook::Pressed:
        return 2;
    // Hot and default buttons share the first cell with the normal look.
    default:
        return 0;
    }
}

int PushButtonCell(ButtonLook look) {
    switch (look) {
    case ButtonLook::Disabled:
        return PushButton::Disabled;
    case ButtonLook::Pressed:
        return PushButton::Pressed;
    case ButtonLook::Hot:
        return PushButton::Hot;
    case ButtonLook::Default:
        return PushButton::Default;
    case ButtonLook::Normal:
        return PushButton::Normal;
    }
    return PushButton::Normal;
}

} // namespace telvane::skin
