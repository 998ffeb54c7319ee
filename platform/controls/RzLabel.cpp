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
    if (!wordWrap_) s.width = 0;
    LabelText t(caption_, s);
    int w = wordWrap_ ? Width() : t.TextWidth();
    int h = t.Lines().empty() ? Font().PixelSize() : t.TextHeight();
    if (w != Width() || h != Height()) {
        TControl::SetBounds(Left(), Top(), w, h);
        text_.reset();
    }
}

void TRzLabel::SetBounds(int left, int top, int width, int height) {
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

bool TRzLabel::SetProperty(const std::string& name, const LayoutValue& v, LoadContext& ctx) {
    if (name == "Caption")
        SetCaption(ctx.String(v));
    else if (name == "Alignment")
        SetAlignment(TAlignment(ctx.Enum(v, {"taLeftJustify", "taRightJustify", "taCenter"})));
    else if (name == "Layout")
        SetLayout(TTextLayout(ctx.Enum(v, {"tlTop", "tlCenter", "tlBottom"})));
    else if (name == "WordWrap")
        SetWordWrap(ctx.Bool(v));
    else if (name == "AutoSize")
        SetAutoSize(ctx.Bool(v));
    else if (name == "Transparent") {
        transparent_ = ctx.Bool(v);
        Changed();
    } else if (name == "ShowAccelChar") {
        showAccelChar_ = ctx.Bool(v);
        Changed();
    } else
        return TControl::SetProperty(name, v, ctx);
    return true;
}

void TRzLabel::Loaded() {
    TControl::Loaded();
    Fit();
}

} // namespace telvane::controls
