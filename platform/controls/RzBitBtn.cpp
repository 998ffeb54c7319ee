/*
 * Runs a push button on a bare accessible GTK area. Signal handlers feed mouse, key and focus
 * events into press_ and repaint from what it then reports; when a release completes a press, the
 * handler calls Click, which is also where an accessibility action ends up. Drawing reads the same
 * state: a skin's painter is asked first, and PaintOwn steps in when there is none or it declines.
 * Both image loaders end in SetGlyph, which cuts the image into the cells PaintOwn picks from.
 */
#include "RzBitBtn.h"

#include "LabelText.h"

#include "platform/ui/AccessibleArea.h"
#include "platform/ui/Form.h"
#include "platform/ui/Keys.h"
#include "platform/ui/ResourceImage.h"

#include <stdexcept>

namespace telvane::controls {

using namespace telvane::ui;

TRzBitBtn::TRzBitBtn(TComponent* owner) : TWinControl(owner) {
    GtkWidget* area = tv_accessible_area_new(ATK_ROLE_PUSH_BUTTON);
    tv_accessible_area_set_action(
        TV_ACCESSIBLE_AREA(area),
        [](gpointer self) { Guarded([self] { static_cast<TRzBitBtn*>(self)->Click(); }); }, this);
    gtk_widget_set_can_focus(area, TRUE);
    // The widget is sent these events only if it asks for them. Motion is among them so that a
    // drag out of the button and back can be followed.
    gtk_widget_add_events(area, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK |
                                    GDK_POINTER_MOTION_MASK | GDK_ENTER_NOTIFY_MASK |
                                    GDK_LEAVE_NOTIFY_MASK | GDK_KEY_PRESS_MASK |
                                    GDK_KEY_RELEASE_MASK | GDK_FOCUS_CHANGE_MASK);
    SetWidget(area);
    signals_.Connect<&TRzBitBtn::OnDraw>(area, "draw", this);
    signals_.Connect<&TRzBitBtn::OnButtonPress>(area, "button-press-event", this);
    signals_.Connect<&TRzBitBtn::OnButtonRelease>(area, "button-release-event", this);
    signals_.Connect<&TRzBitBtn::OnMotion>(area, "motion-notify-event", this);
    signals_.Connect<&TRzBitBtn::OnEnter>(area, "enter-notify-event", this);
    signals_.Connect<&TRzBitBtn::OnLeave>(area, "leave-notify-event", this);
    signals_.Connect<&TRzBitBtn::OnKeyPress>(area, "key-press-event", this);
    signals_.Connect<&TRzBitBtn::OnKeyRelease>(area, "key-release-event", this);
    signals_.Connect<&TRzBitBtn::OnFocusIn>(area, "focus-in-event", this);
    signals_.Connect<&TRzBitBtn::OnFocusOut>(area, "focus-out-event", this);
    tabStop_ = true;
    TControl::SetBounds(0, 0, 75, 25);
}

TRzBitBtn::~TRzBitBtn() {
    // A click already asked for through accessibility may still be on its way to this button.
    if (Widget()) tv_accessible_area_set_action(TV_ACCESSIBLE_AREA(Widget()), nullptr, nullptr);
    for (cairo_surface_t* s : cells_)
        cairo_surface_destroy(s);
}

void TRzBitBtn::SetCaption(const std::string& caption) {
    caption_ = caption;
    tv_accessible_area_set_name(TV_ACCESSIBLE_AREA(Widget()), caption.c_str());
    Redraw();
}

void TRzBitBtn::SetGlyph(GdkPixbuf* pixbuf) {
    for (cairo_surface_t* s : cells_)
        cairo_surface_destroy(s);
    cells_.clear();
    // The new reference is taken before the old one is dropped, so passing in the image already
    // held, as the NumGlyphs property does, keeps it alive. The caller keeps its own reference.
    glyph_.reset(pixbuf ? static_cast<GdkPixbuf*>(g_object_ref(pixbuf)) : nullptr);
    // An image in another format is kept in glyph_ but gets no cells, so PaintOwn draws no image
    // for it.
    if (glyph_ && gdk_pixbuf_get_bits_per_sample(pixbuf) == 8 &&
        gdk_pixbuf_get_colorspace(pixbuf) == GDK_COLORSPACE_RGB) {
        int cells = numGlyphs_ > 0 ? numGlyphs_ : 1;
        for (int i = 0; i < cells; ++i)
            cells_.push_back(GlyphCell(gdk_pixbuf_read_pixels(pixbuf), gdk_pixbuf_get_width(pixbuf),
                                       gdk_pixbuf_get_height(pixbuf),
                                       gdk_pixbuf_get_rowstride(pixbuf),
                                       gdk_pixbuf_get_n_channels(pixbuf), cells, i));
    }
    Redraw();
}

void TRzBitBtn::SetDefault(bool on) {
    default_ = on;
    // Until the focus first moves, the Enter button is the default one.
    enterButton_ = on;
    Redraw();
}

void TRzBitBtn::SetEnterButton(bool on) {
    if (on == enterButton_) return;
    enterButton_ = on;
    Redraw();
}

bool TRzBitBtn::Focused() const {
    return Widget() && gtk_widget_has_focus(Widget());
}

bool TRzBitBtn::CanTakeFocus() const {
    // The GTK checks take in the ancestors, so a button on a hidden page or in an insensitive
    // panel refuses the focus although its own flags are set.
    return Visible() && Enabled() && TabStop() && Widget() && gtk_widget_is_visible(Widget()) &&
           gtk_widget_is_sensitive(Widget());
}

void TRzBitBtn::Click() {
    ++clicks_;
    // The form has the result before OnClick runs, so a handler can still replace it. Each click
    // writes it, even when it is 0.
    if (TForm* form = ParentForm()) form->SetModalResult(modalResult_);
    if (OnClick) OnClick(this);
}

void TRzBitBtn::SetEnabled(bool enabled) {
    TWinControl::SetEnabled(enabled);
    if (!enabled) {
        // Forgets a press under way, so that enabling the button again does not resume it.
        press_ = {};
        hot_ = false;
    }
    Redraw();
}

void TRzBitBtn::FontChanged() {
    Redraw();
}

void TRzBitBtn::ColorChanged() {
    Redraw();
}

void TRzBitBtn::Redraw() {
    if (Widget()) gtk_widget_queue_draw(Widget());
}

bool TRzBitBtn::Inside(double x, double y) const {
    int w = gtk_widget_get_allocated_width(Widget()), h = gtk_widget_get_allocated_height(Widget());
    // The right and bottom edges are outside: at width 75, x = 74.9 is in and 75 is out. Negative
    // values do occur, since a drag is still reported beyond the widget.
    return x >= 0 && y >= 0 && x < w && y < h;
}

gboolean TRzBitBtn::OnButtonPress(GtkWidget*, GdkEventButton* e) {
    // On a double click GDK sends a GDK_2BUTTON_PRESS besides the second ordinary press; the type
    // test leaves it out, so each press counts once.
    if (e->button != GDK_BUTTON_PRIMARY || e->type != GDK_BUTTON_PRESS) return FALSE;
    if (CanTakeFocus() && !Focused()) gtk_widget_grab_focus(Widget());
    press_.MouseDown(Inside(e->x, e->y));
    Redraw();
    return TRUE;
}

gboolean TRzBitBtn::OnButtonRelease(GtkWidget*, GdkEventButton* e) {
    if (e->button != GDK_BUTTON_PRIMARY) return FALSE;
    bool inside = Inside(e->x, e->y);
    bool click = press_.MouseUp(inside);
    hot_ = inside;
    Redraw();
    // Click runs last, with the release recorded and the redraw queued, so OnClick finds the press
    // already finished.
    if (click) Click();
    return TRUE;
}

gboolean TRzBitBtn::OnMotion(GtkWidget*, GdkEventMotion* e) {
    bool inside = Inside(e->x, e->y);
    bool wasPressed = IsPressed(), wasHot = hot_;
    press_.MouseMove(inside);
    // While the mouse button is held the pointer is grabbed: crossing events may not come.
    hot_ = inside;
    if (wasPressed != IsPressed() || wasHot != hot_) Redraw();
    return FALSE;
}

gboolean TRzBitBtn::OnEnter(GtkWidget*, GdkEventCrossing* e) {
    // The pointer only moved to or from a child window of this one, so it is still over the
    // button.
    if (e->detail == GDK_NOTIFY_INFERIOR) return FALSE;
    hot_ = true;
    press_.MouseMove(true);
    Redraw();
    return FALSE;
}

gboolean TRzBitBtn::OnLeave(GtkWidget*, GdkEventCrossing* e) {
    if (e->detail == GDK_NOTIFY_INFERIOR) return FALSE;
    hot_ = false;
    press_.MouseMove(false);
    Redraw();
    return FALSE;
}

gboolean TRzBitBtn::OnKeyPress(GtkWidget*, GdkEventKey* e) {
    // A key that press_ does not take is passed on for other handlers to act on. The click itself
    // waits for the key release.
    if (press_.KeyDown(VirtualKeyOf(e->keyval), ShiftOf(e->state))) {
        Redraw();
        return TRUE;
    }
    return FALSE;
}

gboolean TRzBitBtn::OnKeyRelease(GtkWidget*, GdkEventKey* e) {
    if (!press_.KeyUp(VirtualKeyOf(e->keyval))) return FALSE;
    Redraw();
    Click();
    return TRUE;
}

gboolean TRzBitBtn::OnFocusIn(GtkWidget*, GdkEventFocus*) {
    Redraw();
    return FALSE;
}

gboolean TRzBitBtn::OnFocusOut(GtkWidget*, GdkEventFocus*) {
    // From here on a key release goes to another widget, so a press begun with a key could not end
    // here.
    press_.FocusLost();
    Redraw();
    return FALSE;
}

gboolean TRzBitBtn::OnDraw(GtkWidget*, cairo_t* cr) {
    if (Painter() && Painter()->Paint(this, cr)) return TRUE;
    PaintOwn(cr);
    return TRUE;
}

void TRzBitBtn::PaintOwn(cairo_t* cr) {
    const int w = gtk_widget_get_allocated_width(Widget());
    const int h = gtk_widget_get_allocated_height(Widget());
    ButtonFaceState state;
    state.pressed = IsPressed();
    state.hot = IsHot();
    state.enterButton = enterButton_;
    state.focused = Focused();
    state.enabled = Enabled();
    GdkVisual* visual = gtk_widget_get_visual(Widget());
    state.fewColours = visual && gdk_visual_get_depth(visual) <= 8;
    ButtonColors colors;
    colors.face = Color();
    colors.frame = frameColor_;
    colors.background = Parent() ? Parent()->Color() : clBtnFace;
    colors.hotTrack = hotTrackColor_;
    SetSourceColor(cr, colors.background);
    cairo_paint(cr);
    PaintButtonFrame(cr, w, h, state, colors);

    cairo_surface_t* cell = nullptr;
    // Cell 1 serves a disabled button when there is one, otherwise cell 0 is used. With NumGlyphs
    // 2 a disabled button shows the second cell; with 1 it shows the same image as an enabled one.
    if (!cells_.empty()) cell = cells_[!Enabled() && cells_.size() > 1 ? 1 : 0];
    int gw = cell ? cairo_image_surface_get_width(cell) : 0;
    int gh = cell ? cairo_image_surface_get_height(cell) : 0;
    LabelStyle style;
    style.font = Font();
    // Made with width and height 0, only to measure. The caption's rectangle depends on this
    // extent and on the image, so a second LabelText, given that rectangle's size, does the
    // drawing and clips to it.
    LabelText caption(caption_, style);
    BitButtonGeometry g = LayOutBitButton(w, h, gw, gh, caption.TextWidth(), caption.TextHeight(),
                                          Layout(), Margin(), Spacing());
    PaintGlyph(cr, cell, g.glyph.x, g.glyph.y);
    if (!caption_.empty()) {
        style.width = g.caption.width;
        style.height = g.caption.height;
        LabelText placed(caption_, style);
        cairo_save(cr);
        cairo_translate(cr, g.caption.x, g.caption.y);
        placed.Draw(cr, Enabled() ? Font().Color : clGrayText);
        cairo_restore(cr);
    }
    if (state.focused) PaintFocusRect(cr, w, h);
}

void TRzBitBtn::LoadGlyphResource(const std::string& path, const LoadContext& ctx) {
    GError* error = nullptr;
    GdkPixbuf* p = PixbufFromResource(path, &error);
    if (!p) {
        // The text is copied out before the error is freed, and the error is freed before Fail is
        // called, so it is released even if Fail does not return.
        std::string msg = "cannot read the image " + path + ": " + error->message;
        g_error_free(error);
        ctx.Fail(msg);
    }
    SetGlyph(p);
    // SetGlyph took its own reference; this gives up the loader's.
    g_object_unref(p);
}

void TRzBitBtn::LoadGlyphData(const std::vector<std::uint8_t>& bytes, const LoadContext& ctx) {
    GError* error = nullptr;
    GdkPixbuf* p = PixbufFromData(bytes.data(), bytes.size(), {}, &error);
    if (!p) {
        std::string msg = std::string("cannot read the image: ") + error->message;
        g_error_free(error);
        ctx.Fail(msg);
    }
    SetGlyph(p);
    g_object_unref(p);
}

const PropertyTable<TComponent>& TRzBitBtn::Properties() {
    using P = Property<TRzBitBtn>;
    // Built once, on the first call. An entry that names a setter runs it; one that names a field
    // only stores the value and asks for no redraw.
    static const PropertyTable<TComponent> table(
        TWinControl::Properties(),
        {
            P::String("Caption", &TRzBitBtn::SetCaption),
            P::Int("ModalResult", &TRzBitBtn::modalResult_),
            P::Bool("Default", &TRzBitBtn::SetDefault),
            P::Bool("Cancel", &TRzBitBtn::cancel_),
            P::Bool("HotTrack", &TRzBitBtn::hotTrack_),
            P::Value("HotTrackColor", ParseColor, &TRzBitBtn::hotTrackColor_),
            P::Value("FrameColor", ParseColor, &TRzBitBtn::frameColor_),
            P::Int("NumGlyphs",
                   [](TRzBitBtn& b, int v, const LoadContext& ctx) {
                       if (v < 1 || v > 4) ctx.Fail("must be 1 to 4");
                       b.numGlyphs_ = v;
                       // Cuts the image again if it was loaded first, so the image and NumGlyphs
                       // may come in either order: going from 1 to 2 turns one cell 32 pixels wide
                       // into two of 16.
                       if (b.glyph_) b.SetGlyph(b.glyph_.get());
                   }),
            P::String("Glyph.Resource", &TRzBitBtn::LoadGlyphResource),
            P::Binary("Glyph.Data", &TRzBitBtn::LoadGlyphData),
            P::Event<TNotifyEvent>("OnClick", &TRzBitBtn::OnClick),
        });
    return table;
}

} // namespace telvane::controls
