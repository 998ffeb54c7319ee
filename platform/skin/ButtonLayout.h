// The rules of a skinned glyph button's face, image and caption. No toolkit here.
#pragma once

#include "SkinRules.h"
#include "platform/skin/format/Skin.h"

#include <string>
#include <string_view>
#include <vector>

namespace telvane::skin {

// The caption's lines: each "||" breaks the line.
std::vector<std::string> CaptionLines(std::string_view caption);

// The glyph cell to draw for a look: with four cells the look picks one (up, disabled, down);
// with any other count the first cell, greyed by the caller when the button is disabled.
int GlyphCell(int numGlyphs, ButtonLook look);

// The skin's push-button cell for a look (cells: disabled, pressed, hot, default, normal).
int PushButtonCell(ButtonLook look);

} // namespace telvane::skin
