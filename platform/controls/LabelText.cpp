/*
 * Turns a caption into positioned lines of text and paints them. The constructor does the work: it
 * strips the accelerator marks, lets Pango break the text, then records each line's byte range and
 * width and works out x and y itself. The object does not change after that, so a new caption,
 * font or size needs a new object. Draw walks the recorded lines and the Pango layout by the same
 * index, so the two must stay in step.
 */
#include "LabelText.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>

namespace telvane::controls {

using telvane::ui::TColor;

namespace {

// One context for measuring and drawing, with whole-pixel advances, so that what is measured is
// what is drawn, on screen as on an image surface.
PangoContext* TextContext() {
    // Built on first use and kept for the life of the program. The fixed 96 dpi makes a 9-point
    // font 12 pixels high on whatever screen it is shown.
    static PangoContext* context = [] {
        PangoContext* c = pango_font_map_create_context(pango_cairo_font_map_get_default());
        cairo_font_options_t* o = cairo_font_options_create();
        cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_ON);
        cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_SLIGHT);
        cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_GRAY);
        pango_cairo_context_set_font_options(c, o);
        cairo_font_options_destroy(o);
        pango_cairo_context_set_resolution(c, 96);
        return c;
    }();
    return context;
}

int Pixels(int pangoUnits) {
    // Rounds to the nearest pixel: 1536 units are 1.5 pixels and give 2.
    return PANGO_PIXELS(pangoUnits);
}

// Length in bytes of the UTF-8 character that starts at s[i].
size_t CharLength(const std::string& s, size_t i) {
    // The lead byte tells the length: 0xC3 gives 2, 0xE3 gives 3. A character cut off by the end
    // of the string counts only the bytes that are left, so callers never step past the end.
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    return i + n <= s.size() ? n : s.size() - i;
}

} // namespace

// "&File" gives "File" with the underline [0, 1); "A&&B" gives "A&B" with none. An "&" at the very
// end has nothing to mark and is dropped.
AccelText StripAccelerators(const std::string& caption) {
    AccelText out;
    for (size_t i = 0; i < caption.size();) {
        if (caption[i] != '&') {
            size_t n = CharLength(caption, i);
            out.text.append(caption, i, n);
            i += n;
            continue;
        }
        ++i; // the mark itself is not shown
        if (i >= caption.size()) break;
        size_t n = CharLength(caption, i);
        if (caption[i] != '&') {
            // Taken before the append, so it is an offset in the stripped text, not in the
            // caption.
            int start = int(out.text.size());
            out.underlines.push_back({start, start + int(n)});
        }
        out.text.append(caption, i, n);
        i += n;
    }
    return out;
}

LabelText::LabelText(const std::string& caption, const LabelStyle& style)
    : plain_(style.showAccelChar ? StripAccelerators(caption) : AccelText{caption, {}}),
      style_(style) {
    const int pixel = style.font.PixelSize();
    lineHeight_ = pixel;
    // Characters sit on the baseline of a CJK em box: 0.88 of the height above it.
    baseline_ = int(std::lround(pixel * 0.88));

    layout_ = pango_layout_new(TextContext());
    PangoFontDescription* fd = style.font.NewDescription();
    pango_layout_set_font_description(layout_, fd);
    pango_font_description_free(fd);
    pango_layout_set_alignment(layout_, PANGO_ALIGN_LEFT);
    // With a width of 0, as when a caption is only measured, the text is not wrapped.
    if (style.wordWrap && style.width > 0) {
        pango_layout_set_width(layout_, style.width * PANGO_SCALE);
        pango_layout_set_wrap(layout_, PANGO_WRAP_WORD_CHAR);
    }
    // Tab stops every eight half-width characters.
    PangoTabArray* tabs =
        pango_tab_array_new_with_positions(1, TRUE, PANGO_TAB_LEFT, 8 * ((pixel + 1) / 2));
    pango_layout_set_tabs(layout_, tabs);
    pango_tab_array_free(tabs);
    PangoAttrList* attrs = pango_attr_list_new();
    if (style.font.Underline)
        pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    if (style.font.StrikeOut) pango_attr_list_insert(attrs, pango_attr_strikethrough_new(TRUE));
    // Pango too counts in half-open byte ranges, so the pairs go in unchanged. The list owns an
    // attribute once it is inserted.
    for (auto [start, end] : plain_.underlines) {
        PangoAttribute* a = pango_attr_underline_new(PANGO_UNDERLINE_SINGLE);
        a->start_index = guint(start);
        a->end_index = guint(end);
        pango_attr_list_insert(attrs, a);
    }
    pango_layout_set_attributes(layout_, attrs);
    pango_attr_list_unref(attrs);
    pango_layout_set_text(layout_, plain_.text.c_str(), int(plain_.text.size()));

    // Pango has one line even for empty text; skipping it here leaves lines_ empty and the height
    // 0.
    if (!plain_.text.empty()) {
        int count = pango_layout_get_line_count(layout_);
        for (int i = 0; i < count; ++i) {
            PangoLayoutLine* line = pango_layout_get_line_readonly(layout_, i);
            // A break that ends the text opens no further line.
            if (i == count - 1 && i > 0 && line->length == 0) break;
            PangoRectangle logical;
            pango_layout_line_get_extents(line, nullptr, &logical);
            TextLine t;
            t.width = Pixels(logical.width);
            t.start = line->start_index;
            t.length = line->length;
            // Pango's own alignment stays left and x is worked out here. In a label 65 wide, a
            // line of 40 starts at 25 when right-aligned and at 12 when centred.
            switch (style.alignment) {
            case taLeftJustify:
                t.x = 0;
                break;
            case taRightJustify:
                t.x = style.width - t.width;
                break;
            case taCenter:
                t.x = (style.width - t.width) / 2;
                break;
            }
            lines_.push_back(t);
        }
    }
    const int block = TextHeight();
    switch (style.layout) {
    case tlTop:
        top_ = 0;
        break;
    case tlCenter:
        top_ = (style.height - block) / 2;
        break;
    case tlBottom:
        top_ = style.height - block;
        break;
    }
    for (size_t i = 0; i < lines_.size(); ++i)
        lines_[i].y = top_ + int(i) * lineHeight_;
}

LabelText::~LabelText() {
    if (layout_) g_object_unref(layout_);
}

std::string LabelText::LineText(const TextLine& line) const {
    std::string s = plain_.text.substr(size_t(line.start), size_t(line.length));
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
        s.pop_back();
    return s;
}

int LabelText::TextWidth() const {
    int w = 0;
    for (const TextLine& l : lines_)
        w = std::max(w, l.width);
    return w;
}

void LabelText::Draw(cairo_t* cr, TColor color) const {
    if (lines_.empty()) return;
    cairo_save(cr);
    cairo_rectangle(cr, 0, 0, style_.width, style_.height);
    cairo_clip(cr);
    telvane::ui::SetSourceColor(cr, color);
    int count = pango_layout_get_line_count(layout_);
    for (size_t i = 0; i < lines_.size() && int(i) < count; ++i) {
        const TextLine& t = lines_[i];
        if (t.y >= style_.height || t.y + lineHeight_ <= 0) continue;
        // Pango draws from the left end of the baseline, not from the top of the line's cell.
        cairo_move_to(cr, t.x, t.y + baseline_);
        pango_cairo_show_layout_line(cr, pango_layout_get_line_readonly(layout_, int(i)));
    }
    cairo_restore(cr);
}

} // namespace telvane::controls
