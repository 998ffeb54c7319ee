// The status bar's clock is drawn from glyphs shaped once: it must come out pixel for pixel as
// its layout would draw it, follow a changed font or context, refuse what it cannot compose,
// and name every pixel that changes between two lines.
#include "Fixtures.h"

#include "platform/ui/GlyphCache.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace telvane::controls::test {
namespace {

using telvane::ui::ComposedLine;
using telvane::ui::GlyphCache;

[[maybe_unused]] auto* const kFonts = ::testing::AddGlobalTestEnvironment(new FontEnvironment);

std::string Clock(int year, int month, int day, int h, int m, int s) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%d\u5E74%d\u6708%d\u65E5 %02d:%02d:%02d", year, month, day, h,
                  m, s);
    return buf;
}

// A day's change, a month's and a year's, and a minute of seconds.
std::vector<std::string> ClockTexts() {
    std::vector<std::string> t;
    for (int s = 0; s < 60; ++s)
        t.push_back(Clock(2026, 12, 19, 6, 33, s));
    t.push_back(Clock(2026, 12, 9, 23, 59, 59));
    t.push_back(Clock(2026, 12, 10, 0, 0, 0));
    t.push_back(Clock(2026, 9, 30, 23, 59, 59));
    t.push_back(Clock(2026, 10, 1, 0, 0, 0));
    t.push_back(Clock(2026, 12, 31, 23, 59, 59));
    t.push_back(Clock(2027, 1, 1, 0, 0, 0));
    t.push_back(Clock(2027, 8, 17, 14, 28, 47));
    return t;
}

struct Text {
    Text() {
        context = pango_font_map_create_context(pango_cairo_font_map_get_default());
        layout = pango_layout_new(context);
        SetFont(-13);
    }
    ~Text() {
        g_object_unref(layout);
        g_object_unref(context);
    }
    void SetFont(int height, bool italic = false) {
        telvane::ui::TFont f;
        f.Name = "\u5B8B\u4F53";
        f.Height = height;
        f.Italic = italic;
        PangoFontDescription* d = f.NewDescription();
        pango_layout_set_font_description(layout, d);
        pango_font_description_free(d);
    }
    void SetFamily(const char* family) {
        PangoFontDescription* d = pango_font_description_from_string(family);
        pango_font_description_set_absolute_size(d, 13 * PANGO_SCALE);
        pango_layout_set_font_description(layout, d);
        pango_font_description_free(d);
    }
    PangoContext* context;
    PangoLayout* layout;
};

struct Image {
    explicit Image(double scale = 1) {
        surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, int(300 * scale), int(40 * scale));
        cairo_surface_set_device_scale(surface, scale, scale);
        cr = cairo_create(surface);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_move_to(cr, 3, 5);
    }
    ~Image() {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    std::vector<unsigned char> Pixels() {
        cairo_surface_flush(surface);
        const unsigned char* d = cairo_image_surface_get_data(surface);
        return {d, d + size_t(cairo_image_surface_get_stride(surface)) *
                           size_t(cairo_image_surface_get_height(surface))};
    }
    cairo_surface_t* surface;
    cairo_t* cr;
};

std::vector<unsigned char> ByLayout(Text& t, const std::string& s, double scale = 1) {
    Image img(scale);
    pango_layout_set_text(t.layout, s.c_str(), -1);
    pango_cairo_show_layout(img.cr, t.layout);
    return img.Pixels();
}

std::vector<unsigned char> Composed(GlyphCache& cache, Text& t, const std::string& s,
                                    double scale = 1) {
    ComposedLine line;
    EXPECT_TRUE(cache.Compose(t.layout, s, line)) << s;
    Image img(scale);
    GlyphCache::Draw(img.cr, line);
    return img.Pixels();
}

void ExpectSameAsLayout(GlyphCache& cache, Text& t, double scale = 1) {
    for (const std::string& s : ClockTexts()) {
        std::vector<unsigned char> composed = Composed(cache, t, s, scale);
        ASSERT_EQ(composed, ByLayout(t, s, scale)) << s << " at scale " << scale;
    }
}

struct Setting {
    const char* name;
    const char* language;
    cairo_hint_metrics_t metrics;
    double scale;
};

class GlyphCacheLook : public ::testing::TestWithParam<Setting> {};

TEST_P(GlyphCacheLook, DrawsTheClockAsItsLayout) {
    const Setting& s = GetParam();
    Text t;
    pango_context_set_language(t.context, pango_language_from_string(s.language));
    cairo_font_options_t* o = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(o, s.metrics);
    pango_cairo_context_set_font_options(t.context, o);
    cairo_font_options_destroy(o);
    GlyphCache cache;
    ExpectSameAsLayout(cache, t, s.scale);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, GlyphCacheLook,
    ::testing::Values(Setting{"Chinese", "zh-cn", CAIRO_HINT_METRICS_ON, 1},
                      Setting{"C", "c", CAIRO_HINT_METRICS_ON, 1},
                      Setting{"FractionalMetrics", "zh-cn", CAIRO_HINT_METRICS_OFF, 1},
                      Setting{"DoubleDensity", "zh-tw", CAIRO_HINT_METRICS_ON, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GlyphCache, FollowsAChangedFontAndContext) {
    Text t;
    GlyphCache cache;
    ExpectSameAsLayout(cache, t);
    unsigned before = cache.Generation();

    t.SetFont(-16);
    ExpectSameAsLayout(cache, t);
    EXPECT_NE(cache.Generation(), before);

    // The toolkit's font options (here: fractional advances) change the glyphs' places.
    before = cache.Generation();
    cairo_font_options_t* o = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(t.context, o);
    cairo_font_options_destroy(o);
    ExpectSameAsLayout(cache, t);
    EXPECT_NE(cache.Generation(), before);
}

TEST(GlyphCache, RefusesWhatItCannotCompose) {
    Text t;
    GlyphCache cache;
    ComposedLine line;
    // One glyph for two characters, and a run of another font.
    EXPECT_FALSE(cache.Compose(t.layout, "e\u0301 12:00", line));
    EXPECT_FALSE(cache.Compose(t.layout, "\U0001F600 12:00", line));
    // Too many characters to shape in pairs: laid out, and the cache still serves the clock.
    EXPECT_FALSE(cache.Compose(t.layout, "abcdefghijklmnopqrstuvwxyz", line));
    EXPECT_TRUE(cache.Compose(t.layout, Clock(2026, 12, 19, 6, 33, 0), line));

    // A kerning pair: the glyph's advance depends on its neighbour. That line is laid out; one
    // without the pair is still composed, as its layout draws it.
    Text latin;
    latin.SetFamily("DejaVu Sans");
    GlyphCache kerned;
    EXPECT_FALSE(kerned.Compose(latin.layout, "AVA 12:00", line));
    EXPECT_EQ(Composed(kerned, latin, "12:01"), ByLayout(latin, "12:01"));
    // After a few such lines the font is given up on: laid out, each line costs no more than
    // its layout.
    EXPECT_FALSE(kerned.Compose(latin.layout, "AVA 12:02", line));
    EXPECT_FALSE(kerned.Compose(latin.layout, "AVA 12:03", line));
    EXPECT_FALSE(kerned.Compose(latin.layout, "12:04", line));
}

// Every pixel that differs between two clock texts lies within the span (and its pixel of
// margin each side, as the status bar redraws it); slanted glyphs reach past their advance.
class GlyphCacheSpan : public ::testing::TestWithParam<bool> {};

TEST_P(GlyphCacheSpan, HoldsEveryChangedPixel) {
    Text t;
    t.SetFont(-13, GetParam());
    GlyphCache cache;
    const std::vector<std::pair<std::string, std::string>> changes = {
        {Clock(2026, 12, 19, 6, 33, 15), Clock(2026, 12, 19, 6, 33, 16)},
        {Clock(2026, 12, 19, 6, 33, 59), Clock(2026, 12, 19, 6, 34, 0)},
        {Clock(2026, 12, 19, 9, 59, 59), Clock(2026, 12, 19, 10, 0, 0)},
        {Clock(2026, 12, 9, 23, 59, 59), Clock(2026, 12, 10, 0, 0, 0)},
        {Clock(2026, 12, 10, 0, 0, 0), Clock(2026, 12, 9, 23, 59, 59)},
        {Clock(2026, 12, 31, 23, 59, 59), Clock(2027, 1, 1, 0, 0, 0)},
    };
    for (const auto& [from, to] : changes) {
        ComposedLine a, b;
        ASSERT_TRUE(cache.Compose(t.layout, from, a));
        ASSERT_TRUE(cache.Compose(t.layout, to, b));
        auto [left, right] = cache.ChangedSpan(a, b);
        ASSERT_LT(left, right) << to;
        int x0 = 3 + PANGO_PIXELS_FLOOR(left) - 1, x1 = 3 + PANGO_PIXELS_CEIL(right) + 1;
        Image ia, ib;
        GlyphCache::Draw(ia.cr, a);
        GlyphCache::Draw(ib.cr, b);
        std::vector<unsigned char> pa = ia.Pixels(), pb = ib.Pixels();
        int stride = cairo_image_surface_get_stride(ia.surface), changed = 0, outside = 0;
        for (size_t i = 0; i < pa.size(); i += 4) {
            if (std::memcmp(&pa[i], &pb[i], 4) == 0) continue;
            int x = int(i % size_t(stride)) / 4;
            ++changed;
            if (x < x0 || x >= x1) ++outside;
        }
        EXPECT_GT(changed, 0) << to;
        EXPECT_EQ(outside, 0) << from << " -> " << to << ": span " << x0 << ".." << x1;
        // The seconds' change leaves the date and the minutes alone.
        if (from.substr(0, from.size() - 1) == to.substr(0, to.size() - 1)) {
            EXPECT_GT(x0, 3 + PANGO_PIXELS(b.width) * 3 / 4) << to;
        }
    }
    ComposedLine a, b;
    ASSERT_TRUE(cache.Compose(t.layout, Clock(2026, 12, 19, 6, 33, 15), a));
    ASSERT_TRUE(cache.Compose(t.layout, Clock(2026, 12, 19, 6, 33, 15), b));
    EXPECT_EQ(cache.ChangedSpan(a, b), std::make_pair(0, 0));
    // A line of an earlier font is not compared glyph by glyph.
    t.SetFont(-16);
    ASSERT_TRUE(cache.Compose(t.layout, Clock(2026, 12, 19, 6, 33, 16), b));
    EXPECT_EQ(cache.ChangedSpan(a, b), GlyphCache::kWhole);
}

INSTANTIATE_TEST_SUITE_P(Fonts, GlyphCacheSpan, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Italic" : "Upright"; });

} // namespace
} // namespace telvane::controls::test
