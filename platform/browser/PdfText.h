// The text layer of the PDFs the engine prints. No toolkit.
//
// The engine's PDF writer finds the characters of a glyph by reading the font's character map
// backwards. Chinese fonts (Noto Sans CJK among them) draw a character and the radical it looks
// like with one glyph, and the backward reading gives the radical, the lower code point: 页 is
// stored as ⻚ (U+2EDA), 水 as ⽔ (U+2F54). The page shows right, but searching the saved report
// for "第 3 页" or copying text out of it fails. The fonts' ToUnicode maps are rewritten here
// to the unified ideographs the radicals stand for.
#pragma once

#include <string>

namespace telvane::browser {

// The unified ideograph a Kangxi radical (U+2F00-U+2FD5) or a CJK radical supplement form
// (U+2E80-U+2EF3) looks like; 0 for any other code point and for radicals without one.
char32_t IdeographForRadical(char32_t c);

// The ToUnicode CMap text with every radical it maps to replaced by its ideograph; the same
// text when there is none.
std::string CMapWithIdeographs(const std::string& cmap);

// pdf with its ToUnicode maps rewritten so (Flate streams in a file with one classic cross-
// reference table, as the engine writes); anything else, or a file that does not parse so, is
// returned as it is.
std::string PdfWithIdeographs(const std::string& pdf);

} // namespace telvane::browser
