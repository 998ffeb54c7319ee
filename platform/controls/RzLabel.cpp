/*
 * Shows a caption on a bare accessible GTK area. The laid-out text is cached in text_: the setters
 * drop it through Changed, a resize drops it too, and Text builds it again when it is next needed.
 * Whatever Style reads must therefore drop the cache when it changes. With AutoSize on, Fit sets
 * the label's size from its text, at each change or, while properties are being loaded, once in
 * Loaded.
 */
#include "RzLabel.h"

#include "platform/ui/AccessibleArea.h"

#include "platform/ui/Component.h"

namespace telvane::controls {

using namespace telvane::ui;

TRzLabel::TRzLabel(TComponent* owner) : TControl(owner) {
    GtkWidget* area = tv_accessible_area_new(ATK_ROLE_LABEL);
    SetWidget(area);
    signals_.Connect<&TRzLabel::OnDraw>(area, "draw", this);
    TControl::SetBounds(0, 0, 65, 17);
}

TRzLabel::~TRzLabel() = default;

void TRzLabel::SetCaption(const std::string& caption) {
    caption_ = caption;
    tv_accessible_area_set_name(TV_ACCESSIBLE_AREA(Widget()), caption.c_str());
    Changed();
}

void TRzLabel::SetAlignment(TAlignment a) {
    alignment_ = a;
    Changed();
}

void TRzLabel::SetLayout(TTextLayout l) {
    layout_ = l;
    Changed();
}

void TRzLabel::SetWordWrap(bool on) {
    wordWrap_ = on;
    Changed();
}

void TRzLabel::SetAutoSize(bool on) {
    autoSize_ = on;
    Changed();
}

LabelStyle TRzLabel::Style() const {
    LabelStyle s;
    s.font = Font();
    s.alignment = alignment_;
    s.layout = layout_;
    s.wordWrap = wordWrap_;
    s.showAccelChar = showAccelChar_;
    s.width = Width();
    s.height = Height();
    return s;
}

// The reference holds only until the next change or resize, which destroys the object behind it.
const LabelText& TRzLabel::Text() const {
    if (!text_) text_ = std::make_unique<LabelText>(caption_, Style());
    return *text_;
}

void TRzLabel::Changed() {
    text_.reset();
    if (!Loading()) Fit();
    if (Widget()) gtk_widget_queue_draw(Widget());
}

// An auto-sized label takes the size of its text; a word-wrapped one keeps its width.
void TRzLabel::Fit() {
    if (!autoSize_) return;
    LabelStyle s = Style();
    // Only the extent is read from this temporary layout, so it does not matter that its lines are
    // aligned against a width of 0.
    if (!wordWrap_) s.width = 0;
    LabelText t(caption_, s);
    int w = wordWrap_ ? Width() : t.TextWidth();
    // An empty caption has no lines but still takes the height of one. Three lines at 13 pixels
    // give 39.
    int h = t.Lines().empty() ? Font().PixelSize() : t.TextHeight();
    if (w != Width() || h != Height()) {
        TControl::SetBounds(Left(), Top(), w, h);
        // Style includes the size, so a layout made for the old one no longer fits.
        text_.reset();
    }
}

void TRzLabel::SetBounds(int left, int top, int width, int height) {
    // Compared before the base class stores the new size. A mere move keeps the cached layout.
    bool resized = width != Width() || height != Height();
    TControl::SetBounds(left, top, width, height);
    if (resized) {
        text_.reset();
        if (Widget()) gtk_widget_queue_draw(Widget());
    }
}

void TRzLabel::FontChanged() {
    Changed();
}

void TRzLabel::ColorChanged() {
    // The colour is handed to Draw and is not part of the layout, so text_ stays valid.
    if (Widget()) gtk_widget_queue_draw(Widget());
}

gboolean TRzLabel::OnDraw(GtkWidget*, cairo_t* cr) {
    if (Painter() && Painter()->Paint(this, cr)) return TRUE;
    if (!transparent_) {
        SetSourceColor(cr, Color());
        cairo_paint(cr);
    }
    Text().Draw(cr, Enabled() ? Font().Color : clGrayText);
    return TRUE;
}

const PropertyTable<TComponent>& TRzLabel::Properties() {
    using P = Property<TRzLabel>;
    static const PropertyTable<TComponent> table(
        TControl::Properties(), {
                                    P::String("Caption", &TRzLabel::SetCaption),
                                    P::Enum<TAlignment>("Alignment", &TRzLabel::SetAlignment),
                                    P::Enum<TTextLayout>("Layout", &TRzLabel::SetLayout),
                                    P::Bool("WordWrap", &TRzLabel::SetWordWrap),
                                    P::Bool("AutoSize", &TRzLabel::SetAutoSize),
                                    P::Bool("Transparent",
                                            [](TRzLabel& l, bool v) {
                                                l.transparent_ = v;
                                                l.Changed();
                                            }),
                                    P::Bool("ShowAccelChar",
                                            [](TRzLabel& l, bool v) {
                                                l.showAccelChar_ = v;
                                                l.Changed();
                                            }),
                                });
    return table;
}

void TRzLabel::Loaded() {
    TControl::Loaded();
    // Caption, font and wrapping are set by now, whatever order they came in, so one fit gives the
    // final size.
    Fit();
}

} // namespace telvane::controls
