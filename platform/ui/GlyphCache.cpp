#include "GlyphCache.h"

#include <algorithm>
#include <string>

namespace telvane::ui {

namespace {

// Beyond this many distinct characters the pairs' shaping costs more than it saves.
constexpr size_t kMaxChars = 24;
// Clock-like lines change their digits: they are shaped from the start, so that the next
// second's digit finds its glyph.
constexpr std::string_view kDigits = "0123456789";
// Lines that would not compose before a font is given up on.
constexpr int kMaxRefusals = 3;

bool SameGlyph(const PangoGlyphInfo& a, const PangoGlyphInfo& b) {
    return a.glyph == b.glyph && a.geometry.width == b.geometry.width &&
           a.geometry.x_offset == b.geometry.x_offset &&
           a.geometry.y_offset == b.geometry.y_offset &&
           a.attr.is_cluster_start == b.attr.is_cluster_start && a.attr.is_color == b.attr.is_color;
}

bool Decode(std::string_view text, std::vector<gunichar>& out) {
    out.clear();
    if (!g_utf8_validate(text.data(), gssize(text.size()), nullptr)) return false;
    for (const char* p = text.data(); p < text.data() + text.size(); p = g_utf8_next_char(p))
        out.push_back(g_utf8_get_char(p));
    return true;
}

// Every ordered pair of the characters once, a character repeated included (a de Bruijn
// sequence of order 2): each glyph is then seen after and before every other character.
std::string EveryPair(const std::vector<gunichar>& chars) {
    const size_t k = chars.size();
    std::vector<size_t> order;
    // Lyndon words of length 1 and 2 in order: a, then a b for every b > a.
    for (size_t a = 0; a < k; ++a) {
        order.push_back(a);
        for (size_t b = a + 1; b < k; ++b) {
            order.push_back(a);
            order.push_back(b);
        }
    }
    if (!order.empty()) order.push_back(order.front());
    std::string text;
    for (size_t i : order) {
        char buf[8];
        text.append(buf, size_t(g_unichar_to_utf8(chars[i], buf)));
    }
    return text;
}

// The one run of a layout's one line, when that is what it has.
PangoGlyphItem* OnlyRun(PangoLayout* layout) {
    if (pango_layout_get_line_count(layout) != 1) return nullptr;
    PangoLayoutLine* line = pango_layout_get_line_readonly(layout, 0);
    if (!line || !line->runs || line->runs->next) return nullptr;
    auto* run = static_cast<PangoGlyphItem*>(line->runs->data);
    if (!run->item->analysis.font || (run->item->analysis.level & 1)) return nullptr;
    return run;
}

// Whether the run has one glyph a character, in order.
bool OneGlyphEach(const PangoGlyphItem* run, const char* text) {
    const PangoGlyphString* g = run->glyphs;
    if (g->num_glyphs != run->item->num_chars) return false;
    const char* start = text + run->item->offset;
    const char* p = start;
    for (int i = 0; i < g->num_glyphs; ++i, p = g_utf8_next_char(p)) {
        if (g->log_clusters[i] != int(p - start)) return false;
        PangoGlyph glyph = g->glyphs[i].glyph;
        if (glyph == PANGO_GLYPH_EMPTY || (glyph & PANGO_GLYPH_UNKNOWN_FLAG)) return false;
    }
    return true;
}

} // namespace

GlyphCache::~GlyphCache() {
    if (font_) g_object_unref(font_);
    if (description_) pango_font_description_free(description_);
    if (context_) g_object_unref(context_);
}

bool GlyphCache::Matches(PangoLayout* layout) const {
    PangoContext* context = pango_layout_get_context(layout);
    if (context != context_ || pango_context_get_serial(context) != serial_) return false;
    const PangoFontDescription* d = pango_layout_get_font_description(layout);
    if (!d || !description_) return !d && !description_;
    return pango_font_description_equal(d, description_) != FALSE;
}

void GlyphCache::Reset(PangoLayout* layout) {
    PangoContext* context = pango_layout_get_context(layout);
    g_object_ref(context);
    if (context_) g_object_unref(context_);
    context_ = context;
    serial_ = pango_context_get_serial(context);
    if (description_) pango_font_description_free(description_);
    const PangoFontDescription* d = pango_layout_get_font_description(layout);
    description_ = d ? pango_font_description_copy(d) : nullptr;
    if (font_) g_object_unref(std::exchange(font_, nullptr));
    chars_.clear();
    cells_.clear();
    usable_ = true;
    refusals_ = 0;
    ++generation_;
}

bool GlyphCache::Shape(PangoLayout* layout) {
    std::string text = EveryPair(chars_);
    pango_layout_set_text(layout, text.c_str(), int(text.size()));
    PangoGlyphItem* run = OnlyRun(layout);
    if (!run || !OneGlyphEach(run, text.c_str())) return false;
    if (font_) g_object_unref(font_);
    font_ = PANGO_FONT(g_object_ref(run->item->analysis.font));
    cells_.assign(chars_.size(), PangoGlyphInfo{});
    std::vector<bool> seen(chars_.size(), false);
    const char* p = text.c_str();
    for (int i = 0; i < run->glyphs->num_glyphs; ++i, p = g_utf8_next_char(p)) {
        size_t c =
            size_t(std::find(chars_.begin(), chars_.end(), g_utf8_get_char(p)) - chars_.begin());
        const PangoGlyphInfo& g = run->glyphs->glyphs[i];
        if (!seen[c]) {
            cells_[c] = g;
            seen[c] = true;
        } else if (!SameGlyph(cells_[c], g))
            return false; // shaped with its neighbours: kerning, a contextual form
    }
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    if (logical.x != 0 || logical.y != 0) return false;
    height_ = logical.height;
    baseline_ = pango_layout_get_baseline(layout);
    ++generation_;
    return true;
}

bool GlyphCache::Verify(PangoLayout* layout, std::string_view text,
                        const ComposedLine& line) const {
    pango_layout_set_text(layout, text.data(), int(text.size()));
    PangoGlyphItem* run = OnlyRun(layout);
    if (!run || run->item->analysis.font != font_) return false;
    const PangoGlyphString* g = run->glyphs;
    if (size_t(g->num_glyphs) != line.glyphs.size()) return false;
    for (int i = 0; i < g->num_glyphs; ++i)
        if (!SameGlyph(g->glyphs[i], line.glyphs[size_t(i)])) return false;
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    return logical.x == 0 && logical.y == 0 && logical.width == line.width &&
           logical.height == line.height && pango_layout_get_baseline(layout) == line.baseline;
}

bool GlyphCache::Compose(PangoLayout* layout, std::string_view text, ComposedLine& out) {
    if (!Matches(layout)) Reset(layout);
    if (!usable_ || !Decode(text, scratch_)) return false;
    auto known = [&](gunichar c) {
        return std::find(chars_.begin(), chars_.end(), c) != chars_.end();
    };
    if (!std::all_of(scratch_.begin(), scratch_.end(), known)) {
        std::vector<gunichar> grown = chars_;
        for (char d : kDigits)
            scratch_.push_back(gunichar(d));
        for (gunichar c : scratch_)
            if (std::find(grown.begin(), grown.end(), c) == grown.end()) grown.push_back(c);
        if (grown.size() > kMaxChars) return false; // this line is laid out; the cache stays
        std::swap(chars_, grown);
        if (!Shape(layout)) {
            // A character of this line will not compose; the ones before still do, until
            // lines like it have cost a few shapings more.
            std::swap(chars_, grown);
            usable_ = ++refusals_ < kMaxRefusals && (chars_.empty() || Shape(layout));
            return false;
        }
        verifyNext_ = true;
        Decode(text, scratch_);
    }
    out.generation = generation_;
    out.font = font_;
    out.height = height_;
    out.baseline = baseline_;
    out.width = 0;
    out.glyphs.clear();
    for (gunichar c : scratch_) {
        const PangoGlyphInfo& g =
            cells_[size_t(std::find(chars_.begin(), chars_.end(), c) - chars_.begin())];
        out.glyphs.push_back(g);
        out.width += g.geometry.width;
    }
    if (verifyNext_) {
        // The first line of new glyphs is laid out once more, whole, to prove them.
        if (!Verify(layout, text, out)) {
            usable_ = false;
            return false;
        }
        verifyNext_ = false;
    }
    return true;
}

void GlyphCache::Draw(cairo_t* cr, const ComposedLine& line) {
    if (line.glyphs.empty()) return;
    PangoGlyphString* g = pango_glyph_string_new();
    pango_glyph_string_set_size(g, int(line.glyphs.size()));
    for (size_t i = 0; i < line.glyphs.size(); ++i) {
        g->glyphs[i] = line.glyphs[i];
        // A layout draws its line at the baseline below the current point; the glyphs' own
        // offsets carry it here, so that every position is the same sum of the same numbers.
        g->glyphs[i].geometry.y_offset += line.baseline;
        g->log_clusters[i] = int(i);
    }
    pango_cairo_show_glyph_string(cr, line.font, g);
    pango_glyph_string_free(g);
}

std::pair<int, int> GlyphCache::ChangedSpan(const ComposedLine& before,
                                            const ComposedLine& after) const {
    if (before.generation != generation_ || after.generation != generation_ || !font_)
        return kWhole;
    size_t first = 0;
    int x = 0;
    while (first < before.glyphs.size() && first < after.glyphs.size() &&
           SameGlyph(before.glyphs[first], after.glyphs[first])) {
        x += before.glyphs[first].geometry.width;
        ++first;
    }
    if (first == before.glyphs.size() && first == after.glyphs.size()) return {0, 0};
    int left = x, right = std::max(before.width, after.width);
    for (const ComposedLine* line : {&before, &after}) {
        if (first >= line->glyphs.size()) continue;
        PangoGlyphString g{};
        g.num_glyphs = int(line->glyphs.size());
        g.glyphs = const_cast<PangoGlyphInfo*>(line->glyphs.data());
        PangoRectangle ink;
        pango_glyph_string_extents_range(&g, int(first), g.num_glyphs, font_, &ink, nullptr);
        left = std::min(left, x + ink.x);
        right = std::max(right, x + ink.x + ink.width);
    }
    return {left, right};
}

} // namespace telvane::ui
