/*
 * Draws a skin's frame in a window's align box and turns pointer events there into moves, resizes
 * and button presses. The constructor takes over colour and decorations at once; FollowUp then
 * gives child controls their painters and reserves the frame's insets. Painting, hit testing and
 * pressing each rebuild the list of caption buttons from the window's current state, and hot_ and
 * pressed_ are indexes into that list. UseSkin exchanges the skin in place, while Restore undoes
 * the takeover and gives the window back.
 */
#include "FramePainter.h"

#include "ControlPainters.h"
#include "SkinData.h"
#include "platform/ui/AccessibleArea.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/WindowSystem.h"

#include <glib/gi18n-lib.h>

#include <algorithm>
#include <cmath>

namespace telvane::skin {

namespace {

constexpr guint kHoverInterval = 250; // ms

// Meant for hits that IsEdge accepts; the default stands for the bottom-right corner and would
// also catch anything else.
GdkWindowEdge EdgeOf(FrameHit h) {
    switch (h) {
    case FrameHit::Left:
        return GDK_WINDOW_EDGE_WEST;
    case FrameHit::Right:
        return GDK_WINDOW_EDGE_EAST;
    case FrameHit::Top:
        return GDK_WINDOW_EDGE_NORTH;
    case FrameHit::Bottom:
        return GDK_WINDOW_EDGE_SOUTH;
    case FrameHit::TopLeft:
        return GDK_WINDOW_EDGE_NORTH_WEST;
    case FrameHit::TopRight:
        return GDK_WINDOW_EDGE_NORTH_EAST;
    case FrameHit::BottomLeft:
        return GDK_WINDOW_EDGE_SOUTH_WEST;
    default:
        return GDK_WINDOW_EDGE_SOUTH_EAST;
    }
}

bool IsEdge(FrameHit h) {
    return h != FrameHit::Client && h != FrameHit::Title && h != FrameHit::CaptionButton &&
           h != FrameHit::Border;
}

// Opposite directions share one return because UpdateCursor compares the pointers, not the text.
// Null stands for the ordinary cursor.
const char* CursorName(FrameHit h) {
    switch (h) {
    case FrameHit::Left:
    case FrameHit::Right:
        return "ew-resize";
    case FrameHit::Top:
    case FrameHit::Bottom:
        return "ns-resize";
    case FrameHit::TopLeft:
    case FrameHit::BottomRight:
        return "nwse-resize";
    case FrameHit::TopRight:
    case FrameHit::BottomLeft:
        return "nesw-resize";
    default:
        return nullptr;
    }
}

ui::TColor ToColor(const Rgb& c) {
    return ui::RGB(c.r, c.g, c.b);
}

} // namespace

SkinnedWindow::SkinnedWindow(std::unique_ptr<FrameSubject> subject, TSkinData* data, bool frame,
                             bool immediate)
    : subject_(std::move(subject)), data_(data), skin_(data->Skin()), frame_(frame) {
    // Done at once in either mode, so the window manager's frame is turned off before the rest
    // follows.
    TakeOver();
    if (immediate) {
        FollowUp();
        return;
    }
    // This priority runs ahead of GTK's own resize and redraw work, so the insets can be in place
    // before the window is next laid out and painted.
    followUp_ = g_idle_add_full(
        G_PRIORITY_HIGH_IDLE,
        [](gpointer self) -> gboolean {
            auto* s = static_cast<SkinnedWindow*>(self);
            // The source ends when this callback returns. Clearing its id first keeps Restore and
            // the destructor from removing a source that no longer exists.
            s->followUp_ = 0;
            ui::Guarded([s] { s->FollowUp(); });
            return G_SOURCE_REMOVE;
        },
        this, nullptr);
}

SkinnedWindow::~SkinnedWindow() {
    // Both sources and the box's painter carry a bare pointer to this object, so they must be cut
    // here. The window's colour, decorations and content are not put back by this; that is the
    // work of Restore.
    if (followUp_) g_source_remove(followUp_);
    if (hoverTimer_) g_source_remove(hoverTimer_);
    signals_.DisconnectAll();
    // The box may already have been destroyed with its window, hence the test.
    if (TvAlignBox* box = subject_->Box()) {
        tv_align_box_set_painter(box, nullptr, nullptr);
        WithdrawButtons();
    }
}

void SkinnedWindow::TakeOver() {
    GtkWindow* window = subject_->Window();
    GtkWidget* box = GTK_WIDGET(subject_->Box());
    // The colour is taken even when no frame is wanted; only the steps after the frame_ test
    // belong to the frame.
    const auto& face = skin_->skin().colours.buttonFace;
    subject_->TakeColour(face ? std::optional<ui::TColor>(ToColor(*face)) : std::nullopt);
    if (!frame_) return;
    // Remembered before it is switched off, so that Restore gives decorations back only to a
    // window that had them.
    wasDecorated_ = gtk_window_get_decorated(window);
    gtk_window_set_decorated(window, FALSE);
    ui::SetDrawsOwnFrame(window, true);
    // From here on the box calls back with this object as its data, until the painter is set to
    // null again.
    tv_align_box_set_painter(subject_->Box(), &SkinnedWindow::PaintThunk, this);
    signals_.Connect<&SkinnedWindow::OnButtonPress>(box, "button-press-event", this);
    signals_.Connect<&SkinnedWindow::OnButtonRelease>(box, "button-release-event", this);
    signals_.Connect<&SkinnedWindow::OnMotion>(box, "motion-notify-event", this);
    signals_.Connect<&SkinnedWindow::OnEnter>(box, "enter-notify-event", this);
    signals_.Connect<&SkinnedWindow::OnLeave>(box, "leave-notify-event", this);
    // Focus and title changes alter how the frame looks without any redraw of the box by
    // themselves.
    signals_.Connect<&SkinnedWindow::OnRedrawNeeded>(window, "notify::is-active", this);
    signals_.Connect<&SkinnedWindow::OnRedrawNeeded>(window, "notify::title", this);
    signals_.Connect<&SkinnedWindow::OnWindowState>(GTK_WIDGET(window), "window-state-event", this,
                                                    true);
    gtk_widget_queue_draw(GTK_WIDGET(window));
}

void SkinnedWindow::FollowUp() {
    SkinChildControls();
    ui::TWindowState state = subject_->WindowState();
    // A borderless window without a caption, such as a popup, gets its controls skinned but no
    // insets. The same goes for a window that is minimised at this moment.
    bool popupWithoutCaption = subject_->BorderStyle() == ui::bsNone && subject_->Caption().empty();
    if (!frame_) return;
    if (state != ui::wsMinimized && !popupWithoutCaption) ApplyFrame();
}

void SkinnedWindow::ApplyFrame() {
    FrameInsets in = FrameInsetsFor(skin_->skin());
    // Read before the insets change the window's size. Only a window in its normal state is
    // centred again, and only once it is realized.
    bool wasNormal = subject_->WindowState() == ui::wsNormal;
    subject_->SetFrameInsets(in.left, in.top, in.right, in.bottom);
    // Tells Restore that there are insets to take back, and UseSkin and OnWindowState that the
    // frame must be kept up to date.
    framed_ = true;
    ExposeButtons();
    if (wasNormal && gtk_widget_get_realized(GTK_WIDGET(subject_->Window())))
        subject_->KeepCentred();
}

void SkinnedWindow::SkinChildControls() {
    ui::TForm* form = subject_->Form();
    // Without a form there is no list of components, so no control gets a painter.
    if (!form) return;
    ControlSettings settings;
    settings.disableTag = data_->DisableTag();
    settings.controls = data_->SkinControls();
    settings.skin3rd = &data_->Skin3rd();
    for (ui::TComponent* c : form->Components()) {
        auto* control = dynamic_cast<ui::TControl*>(c);
        // Components that are not controls have nothing to paint and leave no record.
        if (!control) continue;
        ControlFacts facts;
        facts.className = control->ClassName();
        facts.tag = control->Tag;
        facts.hasPainter = control->Painter() != nullptr;
        facts.isStatusBar = dynamic_cast<ui::TStatusBar*>(control) != nullptr;
        // Starts as not ours. Records are kept for controls left alone as well, with the reason
        // for the decision.
        ControlRecord rec{control, control->Name(), PainterKind::None,
                          ControlDecision::Reason::NoRule, false};
        // The program's handler is asked before the skin's rules, but not for controls excluded by
        // their tag or already painted by someone else.
        if (!TagDisables(facts.tag, settings.disableTag) && !facts.hasPainter &&
            data_->OnSkinControl) {
            std::unique_ptr<ui::ControlPainter> named;
            data_->OnSkinControl(data_, data_, form, control, facts.className, named);
            if (named) {
                control->SetPainter(std::move(named));
                // The painter kind stays None here, which is how UseSkin knows to leave a painter
                // from the handler in place.
                rec.ours = true;
                controls_.push_back(rec);
                continue;
            }
        }
        ControlDecision d = DecideControl(facts, settings);
        rec.painter = d.painter;
        rec.reason = d.reason;
        if (d.painter != PainterKind::None) {
            // The rules may choose a kind that cannot be made for this control. It then keeps its
            // own drawing, and the record is not marked as ours.
            if (auto p = MakeControlPainter(d.painter, control, skin_)) {
                control->SetPainter(std::move(p));
                rec.ours = true;
            }
        }
        controls_.push_back(rec);
    }
}

void SkinnedWindow::Restore() {
    // Timers and signals go first, so that no callback runs while the frame is half taken down.
    if (followUp_) g_source_remove(followUp_);
    followUp_ = 0;
    if (hoverTimer_) g_source_remove(hoverTimer_);
    hoverTimer_ = 0;
    signals_.DisconnectAll();
    if (ui::TForm* form = subject_->Form()) {
        // A control may have been destroyed since it was recorded. Its pointer is only compared
        // with the form's current components, and used if it is still among them.
        const auto& owned = form->Components();
        for (const ControlRecord& r : controls_)
            if (r.ours && std::find(owned.begin(), owned.end(), r.control) != owned.end())
                r.control->SetPainter(nullptr);
    }
    controls_.clear();
    // The painter must go while the box still exists and before this object does, as it holds a
    // pointer to both.
    tv_align_box_set_painter(subject_->Box(), nullptr, nullptr);
    WithdrawButtons();
    // Zero insets give the content back the space of the frame; without a frame applied they were
    // never changed.
    if (framed_) subject_->SetFrameInsets(0, 0, 0, 0);
    framed_ = false;
    subject_->RestoreColour();
    if (frame_) ui::SetDrawsOwnFrame(subject_->Window(), false);
    if (frame_ && wasDecorated_) subject_->RestoreDecorations();
    // A resize cursor would otherwise stay on the box's window after the frame is gone.
    if (GdkWindow* gw = gtk_widget_get_window(GTK_WIDGET(subject_->Box())))
        gdk_window_set_cursor(gw, nullptr);
    // Comes last because it may take the box out of the window, and the steps above still need the
    // box.
    subject_->LetGo();
}

void SkinnedWindow::UseSkin(std::shared_ptr<const LoadedSkin> skin) {
    skin_ = std::move(skin);
    // The new skin may place fewer or different buttons, so old indexes would point at the wrong
    // ones.
    hot_ = pressed_ = -1;
    // The icon was scaled to the old skin's title, so it is looked up again at the next paint.
    icon_.reset();
    iconLooked_ = false;
    if (framed_) ApplyFrame();
    // Only painters made from the skin's rules are replaced. If the new skin has none for a
    // control, it receives null and draws itself again.
    for (ControlRecord& r : controls_)
        if (r.ours && r.painter != PainterKind::None)
            r.control->SetPainter(MakeControlPainter(r.painter, r.control, skin_));
    gtk_widget_queue_draw(GTK_WIDGET(subject_->Window()));
}

// The box spans the whole frame, so its size serves as the window size in painting and hit
// testing.
int SkinnedWindow::Width() const {
    return gtk_widget_get_allocated_width(GTK_WIDGET(subject_->Box()));
}

int SkinnedWindow::Height() const {
    return gtk_widget_get_allocated_height(GTK_WIDGET(subject_->Box()));
}

bool SkinnedWindow::Resizable() const {
    // Edges of a maximised window do not resize, even if the window as such allows it.
    return gtk_window_get_resizable(subject_->Window()) && subject_->WindowState() == ui::wsNormal;
}

std::vector<PlacedCaptionButton> SkinnedWindow::Buttons() const {
    // Built anew on each call, so an index stays meaningful only while the width, state and border
    // of the window stay the same.
    CaptionButtons shown = CaptionButtonsFor(subject_->BorderStyle(), subject_->BorderIcons());
    return PlaceCaptionButtons(skin_->skin(), shown, subject_->WindowState() == ui::wsMaximized,
                               Width());
}

CaptionButton::Look SkinnedWindow::LookOf(int index) const {
    // The pressed look shows only while the pointer is over the button. Dragged off, the button
    // falls back to hot, since hot_ keeps its index during a press, and the other buttons do not
    // light up meanwhile.
    if (pressed_ == index && pressedInside_) return CaptionButton::Pressed;
    if (hot_ == index && (pressed_ < 0 || pressed_ == index)) return CaptionButton::Hot;
    return CaptionButton::Normal;
}

GdkPixbuf* SkinnedWindow::Icon() {
    // The search runs once per skin. A null result is remembered too, so a window without an icon
    // is not searched at every paint.
    if (iconLooked_) return icon_.get();
    iconLooked_ = true;
    int size = skin_->skin().title.iconSize;
    if (size <= 0) return nullptr;
    GList* list = gtk_window_get_icon_list(subject_->Window());
    if (!list) list = gtk_window_get_default_icon_list();
    // The smallest image at least as large as the title's icon, else the largest there is.
    GdkPixbuf* best = nullptr;
    for (GList* l = list; l; l = l->next) {
        auto* p = GDK_PIXBUF(l->data);
        if (!best) {
            best = p;
            continue;
        }
        // For size 16 and icons of 48, 12, 24 and 32, the choice starts at 48, skips 12, moves to
        // 24 and stays there. While the best is still too small, any wider icon replaces it.
        int w = gdk_pixbuf_get_width(p), b = gdk_pixbuf_get_width(best);
        if (b < size ? w > b : (w >= size && w < b)) best = p;
    }
    // GTK gives the list without references to its images. An exact match is therefore referenced
    // and a scaled copy is new, so icon_ owns one reference either way.
    if (best)
        icon_.reset(gdk_pixbuf_get_width(best) == size && gdk_pixbuf_get_height(best) == size
                        ? GDK_PIXBUF(g_object_ref(best))
                        : gdk_pixbuf_scale_simple(best, size, size, GDK_INTERP_BILINEAR));
    // Only the list itself belongs to the caller, not the pixbufs in it.
    g_list_free(list);
    return icon_.get();
}

void SkinnedWindow::PaintThunk(TvAlignBox*, cairo_t* cr, gpointer self) {
    ui::Guarded([&] { static_cast<SkinnedWindow*>(self)->Paint(cr); });
}

void SkinnedWindow::Paint(cairo_t* cr) {
    const Skin& s = skin_->skin();
    const int w = Width(), h = Height();
    FrameInsets in = FrameInsetsFor(s);
    // Most redraws are inside the client area (the clock ticks every second): the frame's
    // parts, the caption's text layout above all, are only made where the redraw reaches.
    GdkRectangle clip{0, 0, w, h};
    // False means that the clip is empty and nothing drawn here could be seen.
    if (!gdk_cairo_get_clip_rectangle(cr, &clip)) return;
    const GdkRectangle client{in.left, in.top, w - in.left - in.right, h - in.top - in.bottom};
    // True only if the whole clip lies within the client area; a redraw that touches the frame by
    // one pixel goes on.
    const bool inClient = clip.x >= client.x && clip.y >= client.y &&
                          clip.x + clip.width <= client.x + client.width &&
                          clip.y + clip.height <= client.y + client.height;
    if (inClient) return;
    const bool active = gtk_window_is_active(subject_->Window());
    std::vector<PlacedCaptionButton> buttons = Buttons();

    // The border around the client area (its centre is the client's and stays unpainted).
    const SlicedImage& border = skin_->BorderImage(active);
    if (cairo_surface_t* b = skin_->Border(active)) {
        cairo_save(cr);
        // With the even-odd rule the inner rectangle cuts a hole in the outer one, so the clip is
        // the ring between them and the border image cannot cover the client area.
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        // The border begins below the title bar, which has its own image.
        cairo_rectangle(cr, 0, s.title.height, w, h - s.title.height);
        cairo_rectangle(cr, in.left, in.top, w - in.left - in.right, h - in.top - in.bottom);
        cairo_clip(cr);
        DrawNineSlice(cr, b, {0, 0, border.image.width, border.image.height}, border.margins,
                      {0, s.title.height, w, h - s.title.height});
        cairo_restore(cr);
    }
    // The caption's text layout is the costly part, so it is skipped when only the sides or the
    // bottom need drawing.
    if (clip.y < s.title.height) PaintTitle(cr, active, buttons);
}

void SkinnedWindow::PaintTitle(cairo_t* cr, bool active,
                               const std::vector<PlacedCaptionButton>& buttons) {
    const Skin& s = skin_->skin();
    const int w = Width();
    const TitleBar& t = s.title;
    if (cairo_surface_t* img = skin_->Title(active)) {
        // Without an inactive image the active one's size is used, to match a skin that has a
        // single title image.
        const Image& src = active || t.inactive.empty() ? t.active : t.inactive;
        DrawThreeSlice(cr, img, {0, 0, src.width, src.height}, t.marginLeft, t.marginRight,
                       {0, 0, w, t.height});
    }
    int textLeft = t.textLeft;
    if (GdkPixbuf* icon = Icon()) {
        gdk_cairo_set_source_pixbuf(cr, icon, t.iconLeft, (t.height - t.iconSize) / 2);
        cairo_paint(cr);
    } else if (t.iconSize > 0) {
        // The skin reserves room for an icon that this window lacks, so the caption moves left
        // into its place.
        textLeft = t.iconLeft;
    }
    // The caption ends 4 pixels before the leftmost button, or before the window's edge if there
    // are none. At width 400 with buttons at x 374 and 350 it ends at 346.
    int textRight = w - 4;
    for (const PlacedCaptionButton& b : buttons)
        textRight = std::min(textRight, b.rect.x - 4);
    if (textRight > textLeft && !subject_->Caption().empty()) {
        PangoLayout* layout = gtk_widget_create_pango_layout(GTK_WIDGET(subject_->Box()),
                                                             subject_->Caption().c_str());
        // The description belongs to the Pango context and must not be changed, so the bold weight
        // goes onto a copy.
        PangoFontDescription* fd = pango_font_description_copy(
            pango_context_get_font_description(pango_layout_get_context(layout)));
        pango_font_description_set_weight(fd, PANGO_WEIGHT_BOLD);
        pango_layout_set_font_description(layout, fd);
        pango_font_description_free(fd);
        // Pango counts in its own units, not pixels. Ellipsizing takes effect only with a width
        // set, and single paragraph mode keeps a title with line breaks on one line.
        pango_layout_set_width(layout, (textRight - textLeft) * PANGO_SCALE);
        pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
        pango_layout_set_single_paragraph_mode(layout, TRUE);
        int tw = 0, th = 0;
        pango_layout_get_pixel_size(layout, &tw, &th);
        // An inactive title without its own colour takes the active one. White and light grey
        // serve when the skin names neither.
        Rgb colour = active ? s.colours.titleText.value_or(Rgb{255, 255, 255})
                            : s.colours.titleTextInactive.value_or(
                                  s.colours.titleText.value_or(Rgb{224, 224, 224}));
        SetSourceRgb(cr, colour);
        cairo_move_to(cr, textLeft, (t.height - th) / 2);
        pango_cairo_show_layout(cr, layout);
        g_object_unref(layout);
    }
    for (size_t i = 0; i < buttons.size(); ++i) {
        const CaptionButton& cb = skin_->Caption(buttons[i].kind);
        cairo_surface_t* img = skin_->CaptionSurface(buttons[i].kind);
        // The position in the list is the index that LookOf compares with hot_ and pressed_, so
        // this must be the same order that hit testing used.
        Rect cell = cb.image.cell(LookOf(int(i)), CaptionButton::kCells);
        DrawStretched(cr, img, cell, buttons[i].rect);
    }
}

gboolean SkinnedWindow::OnButtonPress(GtkWidget* box, GdkEventButton* e) {
    // Events from child windows can bubble up to the box with coordinates relative to the child,
    // which would be wrong on the frame.
    if (e->window != gtk_widget_get_window(box)) return FALSE;
    std::vector<PlacedCaptionButton> buttons = Buttons();
    HitResult hit =
        HitTestFrame(skin_->skin(), buttons, Width(), Height(), int(e->x), int(e->y), Resizable());
    // A press in the client area is passed on; presses on the frame end here, even those that do
    // nothing.
    if (hit.hit == FrameHit::Client) return FALSE;
    if (e->type == GDK_2BUTTON_PRESS) {
        // GTK sends an ordinary press before the double click, and that press has armed a title
        // drag. Disarming it keeps a small movement from dragging the window just maximised.
        titlePress_ = false;
        if (hit.hit == FrameHit::Title && e->button == 1 &&
            CanMaximize(subject_->BorderStyle(), subject_->BorderIcons())) {
            if (subject_->WindowState() == ui::wsMaximized)
                gtk_window_unmaximize(subject_->Window());
            else
                gtk_window_maximize(subject_->Window());
        }
        return TRUE;
    }
    // What remains is the triple click, which is swallowed.
    if (e->type != GDK_BUTTON_PRESS) return TRUE;
    if (e->button == 3 && hit.hit == FrameHit::Title) {
        gdk_window_show_window_menu(gtk_widget_get_window(GTK_WIDGET(subject_->Window())),
                                    reinterpret_cast<GdkEvent*>(e));
        return TRUE;
    }
    if (e->button != 1) return TRUE;
    switch (hit.hit) {
    case FrameHit::CaptionButton:
        // The button acts on release, not here, so the user can still change their mind by moving
        // off it.
        pressed_ = hit.button;
        pressedInside_ = true;
        SetHot(hit.button);
        gtk_widget_queue_draw(box);
        break;
    case FrameHit::Title:
        // The move is only prepared. Starting it at once would hand the pointer to the window
        // manager and leave no chance for a double click. OnMotion begins it, with the position,
        // button and time kept here.
        titlePress_ = true;
        pressX_ = int(e->x);
        pressY_ = int(e->y);
        pressRootX_ = int(e->x_root);
        pressRootY_ = int(e->y_root);
        pressButton_ = e->button;
        pressTime_ = e->time;
        break;
    case FrameHit::Border:
        break;
    default:
        // Resizing has no double click to wait for and starts straight away.
        if (IsEdge(hit.hit))
            gtk_window_begin_resize_drag(subject_->Window(), EdgeOf(hit.hit), int(e->button),
                                         int(e->x_root), int(e->y_root), e->time);
        break;
    }
    return TRUE;
}

gboolean SkinnedWindow::OnButtonRelease(GtkWidget* box, GdkEventButton* e) {
    if (e->button != 1) return FALSE;
    // A release before the drag threshold makes the press a plain click on the title, which does
    // nothing.
    titlePress_ = false;
    if (pressed_ < 0) return FALSE;
    int index = pressed_;
    std::vector<PlacedCaptionButton> buttons = Buttons();
    // The list may have become shorter since the press, so the index is checked before use. The
    // release must also come from the box's own window, or its coordinates would not fit.
    bool inside = index < int(buttons.size()) &&
                  Contains(buttons[size_t(index)].rect, int(e->x), int(e->y)) &&
                  e->window == gtk_widget_get_window(box);
    // The press is finished before Press acts, because closing may run other code or do away with
    // this window.
    pressed_ = -1;
    pressedInside_ = false;
    gtk_widget_queue_draw(box);
    if (inside) Press(index);
    return TRUE;
}

namespace {
const char* AccessibleName(CaptionButtonKind k) {
    switch (k) {
    case CaptionButtonKind::Close:
        // TRANSLATORS: what assistive technologies call the buttons of the window's title bar.
        return C_("window button", "Close");
    case CaptionButtonKind::Maximize:
        return C_("window button", "Maximize");
    case CaptionButtonKind::Restore:
        return C_("window button", "Restore");
    case CaptionButtonKind::Minimize:
        return C_("window button", "Minimize");
    }
    return "";
}
} // namespace

void SkinnedWindow::WithdrawButtons() {
    // A press still queued must not reach what is gone.
    for (auto& b : exposed_)
        tv_accessible_button_disarm(b.get());
    // The order matters: the buttons hold pointers into presses_, so they are disarmed and
    // released before that storage is freed.
    exposed_.clear();
    presses_.clear();
    if (TvAlignBox* box = subject_->Box()) tv_align_box_set_extra_accessibles(box, nullptr);
}

void SkinnedWindow::ExposeButtons() {
    // The old set is removed first, so this can be called again whenever the skin or the window's
    // state changes.
    WithdrawButtons();
    GPtrArray* objects = g_ptr_array_new_with_free_func(g_object_unref);
    for (const PlacedCaptionButton& b : Buttons()) {
        // Each pair has its own allocation because the accessible button keeps its address, and
        // the pairs must not move when the vector grows.
        presses_.push_back(
            std::make_unique<std::pair<SkinnedWindow*, CaptionButtonKind>>(this, b.kind));
        // The array owns the new object through its free function.
        g_ptr_array_add(objects,
                        tv_accessible_button_new(
                            AccessibleName(b.kind),
                            [](gpointer d) {
                                auto* p =
                                    static_cast<std::pair<SkinnedWindow*, CaptionButtonKind>*>(d);
                                ui::Guarded([p] { p->first->PressKind(p->second); });
                            },
                            presses_.back().get()));
        // A second reference of our own, so that WithdrawButtons can still disarm the object
        // whatever happens to the array.
        exposed_.emplace_back(
            ATK_OBJECT(g_object_ref(g_ptr_array_index(objects, objects->len - 1))));
    }
    tv_align_box_set_extra_accessibles(subject_->Box(), objects);
    g_ptr_array_unref(objects);
}

void SkinnedWindow::PressKind(CaptionButtonKind kind) {
    // Looks for the kind rather than an index, since the order and number of buttons may have
    // changed since the accessible button was made. A kind no longer shown is ignored.
    std::vector<PlacedCaptionButton> buttons = Buttons();
    for (size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i].kind == kind) return Press(int(i));
}

void SkinnedWindow::Press(int index) {
    std::vector<PlacedCaptionButton> buttons = Buttons();
    // The list is rebuilt here, so an index found earlier is checked against what is shown now.
    if (index < 0 || index >= int(buttons.size())) return;
    switch (buttons[size_t(index)].kind) {
    case CaptionButtonKind::Close:
        // The form may ask its close question here; nothing of ours is touched afterwards.
        subject_->Close();
        return;
    case CaptionButtonKind::Maximize:
        gtk_window_maximize(subject_->Window());
        return;
    case CaptionButtonKind::Restore:
        gtk_window_unmaximize(subject_->Window());
        return;
    case CaptionButtonKind::Minimize:
        gtk_window_iconify(subject_->Window());
        return;
    }
}

gboolean SkinnedWindow::OnMotion(GtkWidget* box, GdkEventMotion* e) {
    if (e->window != gtk_widget_get_window(box)) {
        // Over a child window the pointer has left the frame. A button being pressed keeps its
        // light until the release.
        if (hot_ >= 0 && pressed_ < 0) SetHot(-1);
        UpdateCursor(FrameHit::Client);
        return FALSE;
    }
    if (titlePress_) {
        // Small movements still count as part of a click, until GTK's drag distance is exceeded.
        if (gtk_drag_check_threshold(box, pressX_, pressY_, int(e->x), int(e->y))) {
            // Cleared before the hand-over, because the window manager takes the pointer and the
            // release may not arrive here.
            titlePress_ = false;
            // The move starts from the point of the press, not the current one, so the window does
            // not jump by the threshold distance.
            gtk_window_begin_move_drag(subject_->Window(), int(pressButton_), pressRootX_,
                                       pressRootY_, pressTime_);
        }
        return TRUE;
    }
    return Track(box, e->x, e->y);
}

// The pointer is at (x, y) of the box: hot caption button, pressed look and cursor follow it.
// True when that is on the frame.
bool SkinnedWindow::Track(GtkWidget* box, double x, double y) {
    std::vector<PlacedCaptionButton> buttons = Buttons();
    HitResult hit =
        HitTestFrame(skin_->skin(), buttons, Width(), Height(), int(x), int(y), Resizable());
    // While a button is held, only entering or leaving that button matters. Hot button and cursor
    // stay as they are, and a redraw is asked for only when the answer changes.
    if (pressed_ >= 0) {
        bool inside = hit.hit == FrameHit::CaptionButton && hit.button == pressed_;
        if (inside != pressedInside_) {
            pressedInside_ = inside;
            gtk_widget_queue_draw(box);
        }
        return true;
    }
    SetHot(hit.hit == FrameHit::CaptionButton ? hit.button : -1);
    UpdateCursor(hit.hit);
    return hit.hit != FrameHit::Client;
}

gboolean SkinnedWindow::OnEnter(GtkWidget* box, GdkEventCrossing* e) {
    if (e->window != gtk_widget_get_window(box)) return FALSE;
    // The pointer can arrive on a button without a motion event, for instance when a window above
    // it closes.
    Track(box, e->x, e->y);
    return FALSE;
}

gboolean SkinnedWindow::OnLeave(GtkWidget* box, GdkEventCrossing* e) {
    if (e->window != gtk_widget_get_window(box)) return FALSE;
    // Leaving into a child window is no leave of the frame's buttons either way.
    if (pressed_ < 0) SetHot(-1);
    return FALSE;
}

void SkinnedWindow::SetHot(int index) {
    // Motion events come in quickly; without this test each of them would redraw the frame.
    if (hot_ == index) return;
    hot_ = index;
    // The pointer can leave a button without a leave event (into the page's own window, off
    // the screen); while one is lit, its position is looked at now and then.
    if (hot_ >= 0 && !hoverTimer_)
        hoverTimer_ = g_timeout_add(kHoverInterval, &SkinnedWindow::HoverTick, this);
    gtk_widget_queue_draw(GTK_WIDGET(subject_->Box()));
}

void SkinnedWindow::UpdateCursor(FrameHit hit) {
    // Where nothing can be resized, an edge is treated like the client area and shows the ordinary
    // cursor.
    const char* name = CursorName(Resizable() ? hit : FrameHit::Client);
    if (CursorName(cursorHit_) == name) return;
    cursorHit_ = hit;
    GdkWindow* gw = gtk_widget_get_window(GTK_WIDGET(subject_->Box()));
    if (!gw) return;
    GdkCursor* c = name ? gdk_cursor_new_from_name(gdk_window_get_display(gw), name) : nullptr;
    gdk_window_set_cursor(gw, c);
    // The window keeps its own reference to the cursor, so the one made here is released.
    if (c) g_object_unref(c);
}

gboolean SkinnedWindow::HoverTick(gpointer self) {
    auto* s = static_cast<SkinnedWindow*>(self);
    if (s->hot_ < 0) {
        // The cleared id lets SetHot start a new timer the next time a button lights up.
        s->hoverTimer_ = 0;
        return G_SOURCE_REMOVE;
    }
    // During a press the hot index must stay, as LookOf uses it to show the held button while the
    // pointer is away from it.
    if (s->pressed_ >= 0) return G_SOURCE_CONTINUE;
    GtkWidget* box = GTK_WIDGET(s->subject_->Box());
    GdkWindow* gw = gtk_widget_get_window(box);
    if (!gw) return G_SOURCE_CONTINUE;
    GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(gw));
    int x = 0, y = 0;
    // Asks for the real pointer position, relative to the box's window, instead of relying on
    // events that may not have come.
    gdk_window_get_device_position(gw, gdk_seat_get_pointer(seat), &x, &y, nullptr);
    std::vector<PlacedCaptionButton> buttons = s->Buttons();
    // The index is tested first because the list may have shrunk. After the light goes out, the
    // next tick stops the timer.
    if (s->hot_ >= int(buttons.size()) || !Contains(buttons[size_t(s->hot_)].rect, x, y))
        s->SetHot(-1);
    return G_SOURCE_CONTINUE;
}

void SkinnedWindow::OnRedrawNeeded(GObject*, GParamSpec*) {
    gtk_widget_queue_draw(GTK_WIDGET(subject_->Box()));
}

gboolean SkinnedWindow::OnWindowState(GtkWidget*, GdkEventWindowState*) {
    // The new state can change which button an index stands for, so the old light is dropped; the
    // next pointer movement sets it again.
    hot_ = -1;
    if (framed_) ExposeButtons(); // maximise and restore trade places
    gtk_widget_queue_draw(GTK_WIDGET(subject_->Box()));
    return FALSE;
}

} // namespace telvane::skin
