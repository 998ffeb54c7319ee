// A line of text that changes often but keeps to a few characters (the status bar's clock),
// drawn from glyphs shaped once instead of shaping the whole line at every change.
#pragma once

#include <pango/pangocairo.h>

#include <string_view>
#include <utility>
#include <vector>

namespace telvane::ui {

// One line as a layout would set it, composed from the cache's glyphs.
struct ComposedLine {
    unsigned generation = 0;   // of the cache that composed it; 0: nothing composed
    PangoFont* font = nullptr; // the cache's, valid while its generation is
    std::vector<PangoGlyphInfo> glyphs;
    int width = 0, height = 0, baseline = 0; // Pango units
};

class GlyphCache {
public:
    GlyphCache() = default;
    GlyphCache(const GlyphCache&) = delete;
    GlyphCache& operator=(const GlyphCache&) = delete;
    ~GlyphCache();

    // Composes `text` as `layout` (its context and font description; its text is replaced) would
    // lay it out. The glyphs come from one shaping of every pair of the line's characters and the
    // digits; a changed context (font options, fonts installed) or font starts a new cache. False
    // when the line cannot be composed exactly (a character shaped with its neighbours, more
    // than one font or run, a glyph missing): the caller lays it out then. After a few such
    // lines, or one whose whole layout differs from its composition, every later call is false
    // until the font or context changes.
    bool Compose(PangoLayout* layout, std::string_view text, ComposedLine& out);

    // Draws a composed line with its top-left corner at the current point, pixel for pixel as
    // pango_cairo_show_layout draws the line's layout there.
    static void Draw(cairo_t* cr, const ComposedLine& line);

    // The extent in Pango units, from the line's origin, that differs between two lines that
    // this cache composed as it is now: the ink and advance of every glyph from the first that
    // differs on; empty when they are the same. Unbounded (kWhole) when either line is of
    // another generation, since then its glyphs are not comparable.
    std::pair<int, int> ChangedSpan(const ComposedLine& before, const ComposedLine& after) const;
    static constexpr std::pair<int, int> kWhole = {G_MININT / 2, G_MAXINT / 2};

    unsigned Generation() const { return generation_; }
    // Whether a line this cache composed still draws as `layout` would now: same generation,
    // same context and font.
    bool Holds(PangoLayout* layout, const ComposedLine& line) const {
        return line.generation != 0 && line.generation == generation_ && Matches(layout);
    }

private:
    bool Matches(PangoLayout* layout) const;
    void Reset(PangoLayout* layout);
    bool Shape(PangoLayout* layout);
    bool Verify(PangoLayout* layout, std::string_view text, const ComposedLine& line) const;

    PangoContext* context_ = nullptr; // held
    guint serial_ = 0;
    PangoFontDescription* description_ = nullptr;
    PangoFont* font_ = nullptr;
    unsigned generation_ = 0;
    bool usable_ = false;
    bool verifyNext_ = false;
    int refusals_ = 0;
    std::vector<gunichar> scratch_;
    std::vector<gunichar> chars_;
    std::vector<PangoGlyphInfo> cells_; // by chars_' index
    int height_ = 0, baseline_ = 0;
};

} // namespace telvane::ui
