/*
 * Turns the colours and fonts a layout names into what cairo and Pango take. ParseColor makes a
 * TColor from a number or a name, and a system colour stays symbolic in it until ColorToRGB looks
 * up its value, which SetSourceColor does at each call. TFont's property table ties stored
 * property names to the members, and NewDescription builds a fresh Pango description from those
 * members.
 */
#include "Graphics.h"

#include "Component.h"

#include <cairo.h>
#include <pango/pango.h>

#include <string_view>

namespace telvane::ui {

namespace {
struct NamedColor {
    const char* name;
    TColor color;
};
// Compared exactly, case included. The literals are 0x00BBGGRR, so clRed has its set byte lowest.
constexpr NamedColor kNamed[] = {
    {"clBlack", clBlack},
    {"clNavy", clNavy},
    {"clWhite", clWhite},
    {"clMaroon", 0x000080},
    {"clGreen", 0x008000},
    {"clRed", 0x0000FF},
    {"clBlue", 0xFF0000},
    {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0},
    {"clWindow", clWindow},
    {"clWindowText", clWindowText},
    {"clHighlight", clHighlight},
    {"clHighlightText", clHighlightText},
    {"clBtnFace", clBtnFace},
    {"clBtnShadow", clBtnShadow},
    {"clGrayText", clGrayText},
    {"clBtnText", clBtnText},
    {"clBtnHighlight", clBtnHighlight},
    {"cl3DDkShadow", cl3DDkShadow},
    {"cl3DLight", cl3DLight},
};

// The classic palette of the desktop's system colours, indexed by system colour number.
Rgb SystemColor(int index) {
    // An index without a case of its own gets the last colour, among them 0, the index in
    // clScrollBar.
    switch (index) {
    case 5:
        return {255, 255, 255}; // window
    case 8:
        return {0, 0, 0}; // window text
    case 13:
        return {49, 106, 197}; // highlight
    case 14:
        return {255, 255, 255}; // highlight text
    case 15:
        return {236, 233, 216}; // button face
    case 16:                    // button shadow
    case 17:                    // grey text
        return {172, 168, 153};
    case 18:
        return {0, 0, 0}; // button text
    case 20:
        return {255, 255, 255}; // button highlight
    case 21:
        return {113, 111, 100}; // 3-D dark shadow
    case 22:
        return {241, 239, 226}; // 3-D light
    default:
        return {212, 208, 200};
    }
}
} // namespace

Rgb ColorToRGB(TColor c) {
    // A system colour has its top bit set and so is negative; the low byte is the index.
    // clBtnFace, 0x8000000F, gives 15 and so {236, 233, 216}.
    if (c < 0) return SystemColor(int(std::uint32_t(c) & 0xFF));
    // Red is the lowest byte: clNavy, 0x800000, gives {0, 0, 128}.
    return {std::uint8_t(c & 0xFF), std::uint8_t((c >> 8) & 0xFF), std::uint8_t((c >> 16) & 0xFF)};
}

void SetSourceColor(cairo_t* cr, TColor c) {
    Rgb rgb = ColorToRGB(c);
    cairo_set_source_rgb(cr, rgb.r / 255.0, rgb.g / 255.0, rgb.b / 255.0);
}

TColor ParseColor(const LayoutValue& v, const LoadContext& ctx) {
    if (v.kind == LayoutValue::Kind::Integer) {
        // Both spellings of the same 32 bits are accepted: $80000005 arrives as 2147483653 and
        // ends as the same TColor as -2147483643.
        if (v.integer < INT32_MIN || v.integer > 0xFFFFFFFFll) ctx.Fail("colour out of range");
        return TColor(std::uint32_t(v.integer));
    }
    const std::string& id = ctx.Identifier(v);
    for (const NamedColor& n : kNamed)
        if (id == n.name) return n.color;
    // Nothing is returned after this, so Fail must not return.
    ctx.Fail("unknown colour '" + id + "'");
}

// Underline, StrikeOut, Charset and Color do not enter the description; drawing code that wants
// them has to apply them itself.
PangoFontDescription* TFont::NewDescription(double scale) const {
    PangoFontDescription* d = pango_font_description_new();
    pango_font_description_set_family(d, Name.c_str());
    // An absolute size is in device units, not points, times PANGO_SCALE: Height -11 at scale 1
    // sets 11 * 1024.
    pango_font_description_set_absolute_size(d, PixelSize() * scale * PANGO_SCALE);
    pango_font_description_set_weight(d, Bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(d, Italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    return d;
}

const PropertyTable<TFont>& TFont::Properties() {
    using P = Property<TFont>;
    static const PropertyTable<TFont> table{
        P::String("Name", &TFont::Name),
        P::Int("Height", &TFont::Height),
        // A number or one of the named sets.
        P::Value(
            "Charset",
            [](const LayoutValue& v, const LoadContext& ctx) {
                return v.kind == LayoutValue::Kind::Integer ? ctx.Int(v)
                                                            : int(ctx.Enum<TFontCharset>(v));
            },
            &TFont::Charset),
        P::Value("Color", ParseColor, &TFont::Color),
        P::Set<TFontStyle>("Style", "font style",
                           [](TFont& f, const std::vector<TFontStyle>& styles) {
                               // The set replaces the earlier style, so all four flags are cleared
                               // first and an empty set leaves a plain font.
                               f.Bold = f.Italic = f.Underline = f.StrikeOut = false;
                               for (TFontStyle s : styles)
                                   (s == fsBold        ? f.Bold
                                    : s == fsItalic    ? f.Italic
                                    : s == fsUnderline ? f.Underline
                                                       : f.StrikeOut) = true;
                           }),
    };
    return table;
}

} // namespace telvane::ui
