// Colours, fonts and cursors as stored layouts name them.
#pragma once

#include "StoredEnum.h"

#include <cstdint>
#include <string>

// These repeat the libraries' own typedefs, which C++ permits, so that users of this header need
// neither Pango's nor cairo's.
typedef struct _PangoFontDescription PangoFontDescription;
typedef struct _cairo cairo_t;

namespace telvane::ui {

// Incomplete types are enough here, since the declarations below use them only by reference.
class LoadContext;
struct LayoutValue;
template <class Root> class PropertyTable;

// 0x00BBGGRR, or a system colour: 0x80000000 | index.
using TColor = std::int32_t;
constexpr TColor clBlack = 0x000000;
constexpr TColor clNavy = 0x800000;
constexpr TColor clWhite = 0xFFFFFF;
// The cast turns the unsigned literal into a negative number, and that sign is how ColorToRGB
// tells a system colour from a plain one.
constexpr TColor clScrollBar = TColor(0x80000000);
constexpr TColor clWindow = TColor(0x80000005);
constexpr TColor clWindowText = TColor(0x80000008);
constexpr TColor clHighlight = TColor(0x8000000D);
constexpr TColor clHighlightText = TColor(0x8000000E);
constexpr TColor clBtnFace = TColor(0x8000000F);
constexpr TColor clBtnShadow = TColor(0x80000010);
constexpr TColor clGrayText = TColor(0x80000011);
constexpr TColor clBtnText = TColor(0x80000012);
constexpr TColor clBtnHighlight = TColor(0x80000014);
constexpr TColor cl3DDkShadow = TColor(0x80000015);
constexpr TColor cl3DLight = TColor(0x80000016);

// Channels run from 0 to 255; SetSourceColor scales them to cairo's 0 to 1.
struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
};
// Each component must lie in 0..255, because higher bits would run into the next channel. RGB(49,
// 106, 197) is 0xC56A31.
constexpr TColor RGB(int r, int g, int b) {
    return TColor(r | (g << 8) | (b << 16));
}
Rgb ColorToRGB(TColor c);
void SetSourceColor(cairo_t* cr, TColor c);
TColor ParseColor(const LayoutValue& v, const LoadContext& ctx);

TELVANE_STORED_ENUM_OF(TFontCharset, int, ANSI_CHARSET = 0, DEFAULT_CHARSET = 1,
                       GB2312_CHARSET = 134)
TELVANE_STORED_ENUM(TFontStyle, fsBold, fsItalic, fsUnderline, fsStrikeOut)
// Text alignment (labels, status panels).
TELVANE_STORED_ENUM(TAlignment, taLeftJustify, taRightJustify, taCenter)

struct TFont {
    std::string Name = "MS Sans Serif";
    int Height = -11; // negative: character height in pixels
    int Charset = DEFAULT_CHARSET;
    TColor Color = clWindowText;
    bool Bold = false, Italic = false, Underline = false, StrikeOut = false;

    // The sign is dropped, so -11 and 11 both give 11 pixels.
    int PixelSize() const { return Height < 0 ? -Height : Height; }
    // A new description (caller frees) for drawing in this font.
    PangoFontDescription* NewDescription(double scale = 1.0) const;
    // What "Font.<name>" sets.
    static const PropertyTable<TFont>& Properties();
    // Compares the members as stored: fonts with Height -11 and 11 are unequal although their
    // PixelSize is the same.
    bool operator==(const TFont&) const = default;
};

TELVANE_STORED_ENUM_OF(TCursor, int, crDefault = 0, crArrow = -2, crHandPoint = -21, crIBeam = -4)

} // namespace telvane::ui
