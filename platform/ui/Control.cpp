/*
 * Keeps each control's stored state (bounds, alignment, font, colour, visibility) and pushes
 * changes to its GTK widget once there is one. Position and size go through the parent instead:
 * the setters store the values, then the parent reads them back and hands them to the align box
 * that holds its children's widgets. Fonts and colours travel down the tree, from a parent to
 * those children that still follow it, and stop at a control with a value of its own. The property
 * table routes stored layout values into these same setters.
 */
#include "Control.h"

#include "Form.h"

#include <algorithm>

namespace telvane::ui {

TvAlign ToTvAlign(TAlign a) {
    switch (a) {
    case alTop:
        return TV_ALIGN_TOP;
    case alBottom:
        return TV_ALIGN_BOTTOM;
    case alLeft:
        return TV_ALIGN_LEFT;
    case alRight:
        return TV_ALIGN_RIGHT;
    case alClient:
        return TV_ALIGN_CLIENT;
    default:
        return TV_ALIGN_NONE;
    }
}

TControl::TControl(TComponent* owner) : TComponent(owner) {}

// Signals are cut first so that no handler reaches a control that is being destroyed. The widget
// reference is still held in this body, so RemoveControl can take the widget out of the parent's
// box.
TControl::~TControl() {
    signals_.DisconnectAll();
    if (parent_) parent_->RemoveControl(this);
}

void TControl::SetWidget(GtkWidget* widget) {
    widget_ = RefSink(widget);
    signals_.Connect<&TControl::OnRealize>(widget, "realize", this, true);
    // Visibility may have been set before the widget existed; TForm hides itself that way before
    // it creates its window.
    gtk_widget_set_visible(widget, visible_);
}

void TControl::OnRealize(GtkWidget*) {
    ApplyCursor();
}

void TControl::ApplyCursor() {
    GtkWidget* w = Widget();
    // The GDK window exists only after realizing, so an earlier call does nothing and OnRealize
    // applies the cursor later. A widget without a window of its own is skipped, because
    // gtk_widget_get_window would return its parent's and change the cursor there too.
    if (!w || !gtk_widget_get_realized(w) || !gtk_widget_get_has_window(w)) return;
    GdkWindow* win = gtk_widget_get_window(w);
    if (cursor_ == crDefault) {
        gdk_window_set_cursor(win, nullptr);
        return;
    }
    const char* name = cursor_ == crHandPoint ? "pointer" : cursor_ == crIBeam ? "text" : "default";
    GdkCursor* c = gdk_cursor_new_from_name(gtk_widget_get_display(w), name);
    gdk_window_set_cursor(win, c);
    // The GDK window keeps its own reference to the cursor.
    if (c) g_object_unref(c);
}

// The old parent lets go before the new one takes the control, so its widget never has two
// containers. Font and colour are copied before the change hooks run, since those hooks act on the
// new values.
void TControl::SetParent(TWinControl* parent) {
    if (parent == parent_) return;
    if (parent_) parent_->RemoveControl(this);
    parent_ = parent;
    if (parent_) {
        parent_->InsertControl(this);
        if (parentFont_) font_ = parent_->Font();
        if (parentColor_) color_ = parent_->Color();
        FontChanged();
        ColorChanged();
    }
}

void TControl::SetParentComponent(TComponent* parent) {
    if (auto* w = dynamic_cast<TWinControl*>(parent)) SetParent(w);
}

// Climbs to the topmost control; the cast gives nullptr when that one is not a form. A form
// without a parent returns itself.
TForm* TControl::ParentForm() const {
    const TControl* c = this;
    while (c->parent_)
        c = c->parent_;
    return dynamic_cast<TForm*>(const_cast<TControl*>(c));
}

// The fields must be stored before the parent is told, because UpdateChildLayout reads them
// through the getters.
void TControl::SetBounds(int left, int top, int width, int height) {
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    if (parent_) parent_->UpdateChildLayout(this);
}

void TControl::SetAlign(TAlign align) {
    align_ = align;
    if (parent_) parent_->UpdateChildLayout(this);
}

void TControl::SetVisible(bool visible) {
    visible_ = visible;
    if (Widget()) gtk_widget_set_visible(Widget(), visible);
}

void TControl::SetEnabled(bool enabled) {
    enabled_ = enabled;
    if (Widget()) gtk_widget_set_sensitive(Widget(), enabled);
}

// A colour of its own ends the control's tie to its parent's, but children that follow this
// control still get the new colour.
void TControl::SetColor(TColor c) {
    color_ = c;
    parentColor_ = false;
    ColorChanged();
    if (auto* w = dynamic_cast<TWinControl*>(this)) w->NotifyChildrenColor();
}

void TControl::SetFont(const TFont& f) {
    font_ = f;
    parentFont_ = false;
    FontChanged();
    if (auto* w = dynamic_cast<TWinControl*>(this)) w->NotifyChildrenFont();
}

// Ends at once for a control with its own font, so the subtree below it is not visited either.
void TControl::ParentFontChanged() {
    if (!parentFont_ || !parent_) return;
    font_ = parent_->Font();
    FontChanged();
    if (auto* w = dynamic_cast<TWinControl*>(this)) w->NotifyChildrenFont();
}

void TControl::ParentColorChanged() {
    if (!parentColor_ || !parent_) return;
    color_ = parent_->Color();
    ColorChanged();
    if (auto* w = dynamic_cast<TWinControl*>(this)) w->NotifyChildrenColor();
}

void TControl::SetPainter(std::unique_ptr<ControlPainter> painter) {
    painter_ = std::move(painter);
    if (Widget()) gtk_widget_queue_draw(Widget());
}

void TControl::SetTabOrder(int order) {
    tabOrder_ = order;
}

// The product is formed in 64 bits to avoid overflow, and the division cuts towards zero: 75
// scaled by 120/96 gives 93 (from 93.75), and a font height of -11 gives -13. font_ is written
// directly, not through SetFont, so that parentFont_ stays as it was. d must not be zero.
void TControl::ScaleBy(int m, int d) {
    auto s = [&](int v) { return int((long long)v * m / d); };
    font_.Height = s(font_.Height);
    SetBounds(s(left_), s(top_), s(width_), s(height_));
    FontChanged();
}

const PropertyTable<TComponent>& TControl::Properties() {
    using P = Property<TControl>;
    static const PropertyTable<TComponent> table(
        TComponent::Properties(),
        {
            P::Int("Left", [](TControl& c, int v) { c.SetBounds(v, c.top_, c.width_, c.height_); }),
            P::Int("Top", [](TControl& c, int v) { c.SetBounds(c.left_, v, c.width_, c.height_); }),
            P::Int("Width", [](TControl& c, int v) { c.SetBounds(c.left_, c.top_, v, c.height_); }),
            P::Int("Height", [](TControl& c, int v) { c.SetBounds(c.left_, c.top_, c.width_, v); }),
            P::Enum<TAlign>("Align", &TControl::SetAlign),
            P::Bool("Visible", &TControl::SetVisible),
            P::Bool("Enabled", &TControl::SetEnabled),
            P::Value("Color", ParseColor, &TControl::SetColor),
            P::Bool("ParentColor",
                    [](TControl& c, bool v) {
                        c.parentColor_ = v;
                        // Switching it on takes the parent's colour at once; switching it off
                        // leaves the current colour, as the call then returns early.
                        c.ParentColorChanged();
                    }),
            P::Bool("ParentFont",
                    [](TControl& c, bool v) {
                        c.parentFont_ = v;
                        c.ParentFontChanged();
                    }),
            P::Nested("Font.", TFont::Properties(), &TControl::font_, &TControl::SetFont),
            P::Enum<TCursor>("Cursor",
                             [](TControl& c, TCursor v) {
                                 c.cursor_ = v;
                                 c.ApplyCursor();
                             }),
            P::Int("TabOrder", &TControl::SetTabOrder),
            P::Bool("TabStop", &TControl::tabStop_),
            P::String("Hint",
                      [](TControl& c, const std::string& v) {
                          if (c.Widget()) gtk_widget_set_tooltip_text(c.Widget(), v.c_str());
                      }),
            P::Bool("ShowHint", Ignore),
        });
    return table;
}

void TControl::Loaded() {
    TComponent::Loaded();
}

TWinControl::TWinControl(TComponent* owner) : TControl(owner) {}

// SetParent(nullptr) makes the child erase itself from controls_ through RemoveControl, which is
// what ends the loop.
TWinControl::~TWinControl() {
    // Children still attached lose their parent first, so that their widgets leave ours cleanly.
    while (!controls_.empty())
        controls_.back()->SetParent(nullptr);
}

void TWinControl::InsertControl(TControl* c) {
    controls_.push_back(c);
    TvAlignBox* box = ClientBox();
    // The child is listed even when there is no box or no widget yet; only the packing is left
    // out.
    if (!box || !c->Widget()) return;
    tv_align_box_add_child(box, c->Widget(), ToTvAlign(c->Align()), c->Left(), c->Top(), c->Width(),
                           c->Height());
}

void TWinControl::RemoveControl(TControl* c) {
    controls_.erase(std::remove(controls_.begin(), controls_.end(), c), controls_.end());
    // gtk_container_remove requires a direct child of this box, so a widget that was never packed
    // or has moved elsewhere is left alone.
    TvAlignBox* box = ClientBox();
    if (box && c->Widget() && gtk_widget_get_parent(c->Widget()) == GTK_WIDGET(box))
        gtk_container_remove(GTK_CONTAINER(box), c->Widget());
}

void TWinControl::UpdateChildLayout(TControl* c) {
    TvAlignBox* box = ClientBox();
    if (!box || !c->Widget()) return;
    tv_align_box_set_child_layout(box, c->Widget(), ToTvAlign(c->Align()), c->Left(), c->Top(),
                                  c->Width(), c->Height());
}

void TWinControl::NotifyChildrenFont() {
    for (TControl* c : controls_)
        c->ParentFontChanged();
}

void TWinControl::NotifyChildrenColor() {
    for (TControl* c : controls_)
        c->ParentColorChanged();
}

std::vector<TControl*> TWinControl::TabList() const {
    std::vector<TControl*> list;
    for (TControl* c : controls_)
        if (c->TabStop() && c->Visible() && c->Enabled()) list.push_back(c);
    // Stable, so controls with equal tab orders keep their insertion order: orders 2, 0, 2 give
    // the 0, then the first 2, then the second. The initial order of -1 sorts ahead of 0.
    std::stable_sort(list.begin(), list.end(),
                     [](TControl* a, TControl* b) { return a->TabOrder() < b->TabOrder(); });
    return list;
}

void TWinControl::ScaleBy(int m, int d) {
    TControl::ScaleBy(m, d);
    for (TControl* c : controls_)
        c->ScaleBy(m, d);
}

} // namespace telvane::ui
