/*
 * Paints a row of text panels and keeps repaints small when one text changes. The property tables
 * at the end load the panels; later changes come through SetText, which has InvalidatePanel update
 * the accessible text, compose the new glyphs and queue only the strip that differs. OnDraw paints
 * from those glyphs, or through the Pango layout for texts unchanged since loading. Both take
 * panel positions from PanelExtent and the text indent from the same constant, so a change to
 * either must suit both.
 */
#include "StatusBar.h"

#include "StatusArea.h"

#include <algorithm>
#include <utility>

namespace telvane::ui {

namespace {
constexpr int kPanelTop = 2;
constexpr int kPanelGap = 2;
constexpr int kTextIndent = 3;
constexpr int kGripSize = 12;
} // namespace

void TStatusPanel::SetText(const std::string& text) {
    // Setting the same text again costs no repaint and leaves changing_ as it was.
    if (text == text_) return;
    text_ = text;
    // Set before the bar is told and not cleared here: from the first change on, OnDraw tries
    // composed glyphs before the layout.
    changing_ = true;
    if (bar_)
        bar_->InvalidatePanel(this);
    else
        composed_ = ComposedLine{};
}

TStatusBar::TStatusBar(TComponent* owner) : TWinControl(owner) {
    GtkWidget* area = tv_status_area_new();
    // A drawing area does not receive button presses unless it asks for them; the grip needs them.
    gtk_widget_add_events(area, GDK_BUTTON_PRESS_MASK);
    SetWidget(area);
    signals_.Connect<&TStatusBar::OnDraw>(area, "draw", this);
    signals_.Connect<&TStatusBar::OnButtonPress>(area, "button-press-event", this);
    signals_.Connect<&TStatusBar::OnHierarchyChanged>(area, "hierarchy-changed", this);
    SetAlign(alBottom);
    SetBounds(0, 0, 0, 19);
}

std::pair<int, int> TStatusBar::PanelExtent(size_t index) const {
    int left = 0;
    for (size_t i = 0; i < index && i < Panels.size(); ++i)
        left += Panels[i]->Width;
    int right = left + (index < Panels.size() ? Panels[index]->Width : 0);
    // The last panel ignores its own Width and runs to the bar's end. With widths 100, 50, 50 in a
    // bar 400 wide, index 1 gives [100, 150) and index 2 gives [150, 400).
    if (index + 1 == Panels.size()) right = gtk_widget_get_allocated_width(Widget());
    // In a bar narrower than the panels before the last, the right end would fall left of the
    // start; the extent is then empty, which callers test for.
    return {left, right < left ? left : right};
}

bool TStatusBar::SizeGripShown() const {
    if (!sizeGrip_) return false;
    GtkWidget* top = gtk_widget_get_toplevel(Widget());
    if (!GTK_IS_WINDOW(top) || !gtk_window_get_resizable(GTK_WINDOW(top))) return false;
    // An unrealized toplevel has no GdkWindow whose state could be read.
    if (gtk_widget_get_realized(top)) {
        GdkWindowState s = gdk_window_get_state(gtk_widget_get_window(top));
        if (s & (GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN)) return false;
    }
    // Only when the bar's bottom-right corner is the window's.
    GtkAllocation a;
    gtk_widget_get_allocation(Widget(), &a);
    int x = 0, y = 0;
    gtk_widget_translate_coordinates(Widget(), top, a.width, a.height, &x, &y);
    // Up to 8 pixels short still counts as the corner: in a window 400 wide, the bar's right end
    // must reach 392.
    return x >= gtk_widget_get_allocated_width(top) - 8 &&
           y >= gtk_widget_get_allocated_height(top) - 8;
}

void TStatusBar::InvalidatePanel(const TStatusPanel* panel) {
    for (size_t i = 0; i < Panels.size(); ++i) {
        if (Panels[i].get() != panel) continue;
        // Done before the extent is looked at, so a panel squeezed out of view still reports its
        // text.
        tv_status_area_set_panel_text(TV_STATUS_AREA(Widget()), int(i), panel->Text().c_str());
        auto [l, r] = PanelExtent(i);
        TStatusPanel& p = *Panels[i];
        if (r <= l) {
            p.composed_ = ComposedLine{};
            return;
        }
        // A left-justified text that keeps its glyphs up to some point redraws from there on:
        // the clock's seconds, not the whole panel.
        ComposedLine next;
        // Only left-justified text can be compared this way, since centred or right-justified
        // glyphs all shift when the width changes. Before the first layout exists, the whole panel
        // is redrawn instead.
        if (layout_ && p.Alignment == taLeftJustify && glyphs_.Compose(Layout(), p.Text(), next)) {
            auto [from, to] = glyphs_.ChangedSpan(p.composed_, next);
            p.composed_ = std::move(next);
            // Nothing visible differs, so no redraw is queued; the new glyphs are already stored
            // for the next comparison.
            if (from >= to) return;
            // A pixel more each side for the edges' antialiasing.
            int origin = l + kTextIndent;
            // The span is in Pango units, 1024 to a pixel. With l = 100 the text starts at 103; a
            // span of 20480 to 35840 is pixels 20 to 35, so 122 to 139 is redrawn, cut to the
            // panel.
            l = std::max(l, origin + PANGO_PIXELS_FLOOR(from) - 1);
            r = std::min(r, origin + PANGO_PIXELS_CEIL(to) + 1);
        } else
            p.composed_ = ComposedLine{};
        if (r > l)
            gtk_widget_queue_draw_area(Widget(), l, 0, r - l,
                                       gtk_widget_get_allocated_height(Widget()));
        return;
    }
}

gboolean TStatusBar::OnDraw(GtkWidget* w, cairo_t* cr) {
    int width = gtk_widget_get_allocated_width(w), height = gtk_widget_get_allocated_height(w);
    SetSourceColor(cr, Color());
    cairo_paint(cr);
    PangoLayout* layout = Layout();
    cairo_set_line_width(cr, 1.0);
    GdkRectangle clip;
    bool haveClip = gdk_cairo_get_clip_rectangle(cr, &clip);
    for (size_t i = 0; i < Panels.size(); ++i) {
        auto [l, r] = PanelExtent(i);
        // The gap comes out of the panel's own width: a panel of 50 is drawn 48 wide, the last one
        // in full.
        int pw = r - l - (i + 1 == Panels.size() ? 0 : kPanelGap);
        if (pw <= 0) continue;
        // A partial redraw, as InvalidatePanel queues, skips the panels outside its clip.
        if (haveClip && (l >= clip.x + clip.width || r <= clip.x)) continue;
        const TStatusPanel& p = *Panels[i];
        // Half-pixel coordinates make one-pixel lines fill whole pixels instead of blurring over
        // two.
        double x0 = l + 0.5, y0 = kPanelTop + 0.5, x1 = l + pw - 0.5, y1 = height - 0.5;
        if (p.Bevel != pbNone) {
            bool lowered = p.Bevel == pbLowered;
            SetSourceColor(cr, lowered ? clBtnShadow : clBtnHighlight);
            cairo_move_to(cr, x0, y1);
            cairo_line_to(cr, x0, y0);
            cairo_line_to(cr, x1, y0);
            cairo_stroke(cr);
            SetSourceColor(cr, lowered ? clBtnHighlight : clBtnShadow);
            cairo_move_to(cr, x1, y0);
            cairo_line_to(cr, x1, y1);
            cairo_line_to(cr, x0, y1);
            cairo_stroke(cr);
        }
        if (p.Text().empty()) continue;
        // A changing text was composed as it was set, unless the font has changed since.
        ComposedLine line;
        const ComposedLine* composed = nullptr;
        if (p.changing_) {
            // Falls from the stored glyphs to freshly composed ones, and then to the plain layout
            // if composing fails.
            if (glyphs_.Holds(layout, p.composed_))
                composed = &p.composed_;
            else if (glyphs_.Compose(layout, p.Text(), line))
                composed = &line;
        }
        int tw = 0, th = 0;
        if (composed) {
            // Composed sizes are in Pango units and are rounded outward, so 20992 (20.5 pixels)
            // counts as 21.
            PangoRectangle size{0, 0, composed->width, composed->height};
            pango_extents_to_pixels(&size, nullptr);
            tw = size.width;
            th = size.height;
        } else {
            pango_layout_set_text(layout, p.Text().c_str(), -1);
            pango_layout_get_pixel_size(layout, &tw, &th);
        }
        int tx = l + kTextIndent;
        // With l = 100, pw = 48 and a text 20 wide, centred text starts at 114 and right-justified
        // text at 125.
        if (p.Alignment == taCenter)
            tx = l + (pw - tw) / 2;
        else if (p.Alignment == taRightJustify)
            tx = l + pw - kTextIndent - tw;
        cairo_save(cr);
        // Keeps long text off the bevel: at height 19 the clip covers rows 3 to 17, between the
        // lines on rows 2 and 18.
        cairo_rectangle(cr, l + 1, kPanelTop + 1, pw - 2, height - kPanelTop - 2);
        cairo_clip(cr);
        SetSourceColor(cr, useSystemFont_ ? clBtnText : Font().Color);
        cairo_move_to(cr, tx, kPanelTop + (height - kPanelTop - th) / 2);
        if (composed)
            GlyphCache::Draw(cr, *composed);
        else
            pango_cairo_show_layout(cr, layout);
        cairo_restore(cr);
    }
    if (SizeGripShown()) {
        // Three pairs of diagonal ridges, as size grips are drawn.
        for (int k = 0; k < 3; ++k) {
            // Offsets 3, 7 and 11 from the corner, which stays within the kGripSize square that
            // OnButtonPress accepts.
            int off = 3 + k * 4;
            SetSourceColor(cr, clBtnHighlight);
            cairo_move_to(cr, width - off - 0.5 + 1, height);
            cairo_line_to(cr, width, height - off - 0.5 + 1);
            cairo_stroke(cr);
            SetSourceColor(cr, clBtnShadow);
            cairo_move_to(cr, width - off + 0.5 - 1, height);
            cairo_line_to(cr, width, height - off + 0.5 - 1);
            cairo_move_to(cr, width - off + 0.5, height);
            cairo_line_to(cr, width, height - off + 0.5);
            cairo_stroke(cr);
        }
    }
    return TRUE;
}

gboolean TStatusBar::OnButtonPress(GtkWidget* w, GdkEventButton* e) {
    if (e->button != 1 || !SizeGripShown()) return FALSE;
    int width = gtk_widget_get_allocated_width(w), height = gtk_widget_get_allocated_height(w);
    // Other presses return FALSE and go on to further handlers. In a bar 400 wide, the grip starts
    // at x = 388.
    if (e->x < width - kGripSize || e->y < height - kGripSize) return FALSE;
    gtk_window_begin_resize_drag(GTK_WINDOW(gtk_widget_get_toplevel(w)), GDK_WINDOW_EDGE_SOUTH_EAST,
                                 int(e->button), int(e->x_root), int(e->y_root), e->time);
    return TRUE;
}

gboolean TStatusBar::OnToplevelState(GtkWidget*, GdkEventWindowState*) {
    // Maximizing or going fullscreen hides the grip and restoring shows it, so the bar must be
    // repainted.
    gtk_widget_queue_draw(Widget());
    return FALSE;
}

void TStatusBar::OnHierarchyChanged(GtkWidget* w, GtkWidget*) {
    GtkWidget* top = gtk_widget_get_toplevel(w);
    // The same toplevel keeps its handler; connecting again would make it run twice.
    if (top == watchedToplevel_.get()) return;
    signals_.Disconnect(std::exchange(toplevelHandler_, 0));
    watchedToplevel_ = nullptr;
    // A widget outside a window gets its topmost ancestor, possibly itself, as toplevel; that is
    // not watched.
    if (GTK_IS_WINDOW(top)) {
        watchedToplevel_ = top;
        toplevelHandler_ =
            signals_.Connect<&TStatusBar::OnToplevelState>(top, "window-state-event", this, true);
    }
}

PangoLayout* TStatusBar::Layout() {
    // With the system font in use, Font() has no effect on the layout, so a difference there does
    // not force a new one.
    if (layout_ && layoutSystemFont_ == useSystemFont_ && (useSystemFont_ || layoutFont_ == Font()))
        return layout_.get();
    layout_.reset(gtk_widget_create_pango_layout(Widget(), nullptr));
    if (!useSystemFont_) {
        PangoFontDescription* fd = Font().NewDescription();
        pango_layout_set_font_description(layout_.get(), fd);
        pango_font_description_free(fd);
    }
    layoutFont_ = Font();
    layoutSystemFont_ = useSystemFont_;
    return layout_.get();
}

void TStatusBar::FontChanged() {
    // The layout is left alone here; Layout() notices the new font at the next draw.
    gtk_widget_queue_draw(Widget());
}
void TStatusBar::ColorChanged() {
    gtk_widget_queue_draw(Widget());
}

const PropertyTable<TStatusPanel>& TStatusPanel::Properties() {
    using P = Property<TStatusPanel>;
    // Text goes straight into text_, not through SetText, so a loaded panel keeps changing_ false
    // and queues no redraw of its own.
    static const PropertyTable<TStatusPanel> table{
        P::Int("Width", &TStatusPanel::Width),
        P::String("Text", &TStatusPanel::text_),
        P::Enum<TAlignment>("Alignment", &TStatusPanel::Alignment),
        P::Enum<TStatusPanelBevel>("Bevel", &TStatusPanel::Bevel),
        P::Enum<TStatusPanelStyle>("Style", Ignore),
    };
    return table;
}

const PropertyTable<TComponent>& TStatusBar::Properties() {
    using P = Property<TStatusBar>;
    static const PropertyTable<TComponent> table(
        TWinControl::Properties(),
        {
            P::Collection<TStatusPanel>(
                "Panels", "panels", "a status panel",
                [](TStatusBar& b) { return std::make_unique<TStatusPanel>(&b); },
                [](TStatusBar& b, std::vector<std::unique_ptr<TStatusPanel>> panels) {
                    // Replaces the whole set and destroys the previous panels, so pointers to them
                    // do not outlive a reload.
                    b.Panels = std::move(panels);
                    GtkWidget* w = b.Widget();
                    // The count comes first, because texts for children that do not exist yet are
                    // ignored.
                    tv_status_area_set_panel_count(TV_STATUS_AREA(w), int(b.Panels.size()));
                    for (size_t i = 0; i < b.Panels.size(); ++i)
                        tv_status_area_set_panel_text(TV_STATUS_AREA(w), int(i),
                                                      b.Panels[i]->Text().c_str());
                    gtk_widget_queue_draw(w);
                }),
            P::Bool("UseSystemFont",
                    [](TStatusBar& b, bool v) {
                        b.useSystemFont_ = v;
                        gtk_widget_queue_draw(b.Widget());
                    }),
            P::Bool("SizeGrip", &TStatusBar::sizeGrip_),
            P::Bool("SimplePanel", &TStatusBar::simplePanel_),
        });
    return table;
}

} // namespace telvane::ui
