/*
 * Paints glyph buttons with the skin's face and lays their own image and caption over it.
 * MakeControlPainter hands out the painter when skin, kind and control class fit together, and
 * Paint then reads the button's state anew at each call. LookOf turns that state into one look,
 * which picks the face cell, the glyph cell, the caption colour and the pressed offset, so these
 * agree with each other. PainterLook uses the same function to report what is on show.
 */
#include "ControlPainters.h"

#include "ButtonLayout.h"
#include "platform/controls/RzBitBtn.h"

#include <pango/pangocairo.h>

#include <algorithm>

namespace telvane::skin {

namespace {

using controls::TRzBitBtn;

// Greys an ARGB32 image in place, keeping its alpha.
void Grey(cairo_surface_t* s) {
    // Cairo must finish pending drawing before its pixels are touched directly, and be told
    // afterwards with mark_dirty, or it may work from stale data.
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + size_t(y) * size_t(stride));
        for (int x = 0; x < w; ++x) {
            std::uint32_t p = row[x];
            std::uint32_t a = p >> 24, r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            // The weights add up to 100, so the grey cannot exceed the brightest channel. Opaque
            // pure red gives 76, and the next step lifts it a third of the way to alpha: 76 + 179
            // / 3 = 135.
            std::uint32_t l = (r * 30 + g * 59 + b * 11) / 100;
            // Lighter, as a disabled image is drawn; premultiplied, so it stays below alpha.
            l = std::min(a, l + (a - l) / 3);
            row[x] = (a << 24) | (l << 16) | (l << 8) | l;
        }
    }
    cairo_surface_mark_dirty(s);
}

// Removes single ampersands (accelerator marks); "&&" shows one.
std::string DisplayText(const std::string& caption) {
    // "&Save && Exit" becomes "Save & Exit". A single ampersand at the very end is dropped as
    // well.
    std::string out;
    for (size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] == '&') {
            if (i + 1 < caption.size() && caption[i + 1] == '&') {
                out += '&';
                ++i;
            }
            continue;
        }
        out += caption[i];
    }
    return out;
}

// The skin's face in five looks, the button's own image and caption laid over it.
class BitButtonPainter : public ui::ControlPainter {
public:
    // Sharing ownership keeps the skin's surfaces alive for as long as a control still has this
    // painter.
    explicit BitButtonPainter(std::shared_ptr<const LoadedSkin> skin) : skin_(std::move(skin)) {}

    static ButtonLook LookOf(const TRzBitBtn* b) {
        ButtonState s;
        s.enabled = b->Enabled();
        s.pressed = b->IsPressed();
        s.hovered = b->IsHot();
        s.focused = b->Focused();
        s.isDefault = b->Default();
        return ChooseButtonLook(s);
    }

    bool Paint(ui::TControl* control, cairo_t* target) override {
        auto* b = dynamic_cast<TRzBitBtn*>(control);
        const PushButton& face = skin_->skin().button;
        // These tests come before any drawing, so the target is still untouched when false is
        // returned.
        if (!b || !face.present() || !skin_->Button()) return false;
        const int w = gtk_widget_get_allocated_width(b->Widget());
        const int h = gtk_widget_get_allocated_height(b->Widget());
        // An empty button needs no drawing and counts as painted; it also keeps a surface without
        // pixels from being created.
        if (w <= 0 || h <= 0) return true;
        const ButtonLook look = LookOf(b);

        // Drawn off screen and copied in one step, so the button never shows half painted.
        cairo_surface_t* off = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        cairo_t* cr = cairo_create(off);
        // The parent's colour goes down first because it shows through wherever the face image is
        // transparent, such as at rounded corners.
        if (b->Parent()) ui::SetSourceColor(cr, b->Parent()->Color());
        cairo_paint(cr);
        Rect cell = face.image.cell(PushButtonCell(look), PushButton::kCells);
        // The face is stretched over the whole button, while its margins keep the edges and
        // corners in shape.
        DrawNineSlice(cr, skin_->Button(), cell, face.margins, {0, 0, w, h});

        cairo_surface_t* glyph = GlyphFor(b, look);
        const int gw = glyph ? cairo_image_surface_get_width(glyph) : 0;
        const int gh = glyph ? cairo_image_surface_get_height(glyph) : 0;

        PangoLayout* layout = pango_cairo_create_layout(cr);
        PangoFontDescription* fd = b->Font().NewDescription();
        pango_layout_set_font_description(layout, fd);
        pango_font_description_free(fd);
        std::string text;
        // Accelerator marks go before the caption is split. The separator is added only once there
        // is text, so leading empty lines vanish: "||Save" shows as "Save".
        for (const std::string& line : CaptionLines(DisplayText(b->Caption())))
            text += (text.empty() ? "" : "\n") + line;
        pango_layout_set_text(layout, text.c_str(), -1);
        pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
        int tw = 0, th = 0;
        // Pango reports a full line height even for empty text. Leaving both sizes at zero lets
        // the layout treat the button as image only.
        if (!text.empty()) pango_layout_get_pixel_size(layout, &tw, &th);

        controls::BitButtonGeometry g =
            controls::LayOutBitButton(w, h, gw, gh, tw, th, b->Layout(), b->Margin(), b->Spacing());
        // A pressed button moves its image and caption one pixel right and down together, while
        // the face stays where it is.
        const int shift = look == ButtonLook::Pressed ? 1 : 0;
        if (glyph) {
            cairo_set_source_surface(cr, glyph, g.glyph.x + shift, g.glyph.y + shift);
            cairo_paint(cr);
            // The context holds its own reference to the source, so the surface can be released
            // straight after painting.
            cairo_surface_destroy(glyph);
        }
        if (!text.empty()) {
            SetCaptionColour(cr, b, look);
            cairo_move_to(cr, g.caption.x + shift, g.caption.y + shift);
            pango_cairo_show_layout(cr, layout);
        }
        g_object_unref(layout);
        cairo_destroy(cr);

        cairo_save(target);
        cairo_set_source_surface(target, off, 0, 0);
        // SOURCE replaces what the target held, alpha included. Blending would let older pixels
        // show through translucent parts. The save and restore around it keep the operator from
        // leaking to the caller.
        cairo_set_operator(target, CAIRO_OPERATOR_SOURCE);
        cairo_paint(target);
        cairo_restore(target);
        cairo_surface_destroy(off);
        return true;
    }

private:
    // The cell to show, with the bottom-left pixel's colour transparent (caller destroys).
    static cairo_surface_t* GlyphFor(const TRzBitBtn* b, ButtonLook look) {
        GdkPixbuf* p = b->Glyph();
        if (!p) return nullptr;
        // A count below one is treated as a single cell, so that the image is not divided into
        // none.
        const int cells = std::max(1, b->NumGlyphs());
        cairo_surface_t* s =
            controls::GlyphCell(gdk_pixbuf_get_pixels(p), gdk_pixbuf_get_width(p),
                                gdk_pixbuf_get_height(p), gdk_pixbuf_get_rowstride(p),
                                gdk_pixbuf_get_n_channels(p), cells, GlyphCell(cells, look));
        // With four cells the image brings its own disabled cell; greying that too would fade it
        // twice.
        if (s && look == ButtonLook::Disabled && cells != 4) Grey(s);
        return s;
    }

    void SetCaptionColour(cairo_t* cr, const TRzBitBtn* b, ButtonLook look) const {
        const SkinColours& c = skin_->skin().colours;
        std::optional<Rgb> colour;
        // Each enabled look prefers its own skin colour, then the skin's normal button text, then
        // the button's font colour. A disabled button leaves this order and uses the system shadow
        // colour.
        switch (look) {
        case ButtonLook::Disabled:
            ui::SetSourceColor(cr, ui::clBtnShadow);
            return;
        case ButtonLook::Pressed:
            colour = c.buttonTextPressed ? c.buttonTextPressed : c.buttonText;
            break;
        case ButtonLook::Hot:
            colour = c.buttonTextHot ? c.buttonTextHot : c.buttonText;
            break;
        case ButtonLook::Default:
            colour = c.buttonTextDefault ? c.buttonTextDefault : c.buttonText;
            break;
        case ButtonLook::Normal:
            colour = c.buttonText;
            break;
        }
        if (colour)
            SetSourceRgb(cr, *colour);
        else
            ui::SetSourceColor(cr, b->Font().Color);
    }

    std::shared_ptr<const LoadedSkin> skin_;
};

} // namespace

std::unique_ptr<ui::ControlPainter> MakeControlPainter(PainterKind kind, ui::TControl* control,
                                                       std::shared_ptr<const LoadedSkin> skin) {
    // Checked before skin is moved into a painter, since a skin without a button face has nothing
    // to paint with.
    if (!skin || !skin->skin().button.present()) return nullptr;
    // The push-button kinds share the face; a caption-only button simply has no image.
    if ((kind == PainterKind::BitButton || kind == PainterKind::Button) &&
        dynamic_cast<TRzBitBtn*>(control))
        return std::make_unique<BitButtonPainter>(std::move(skin));
    return nullptr;
}

std::string PainterLook(const ui::TControl* control) {
    auto* b = dynamic_cast<const TRzBitBtn*>(control);
    // The painter's type is tested too, so a button painted by something else gives an empty
    // string. A null control ends here as well, because dynamic_cast passes null through.
    if (!b || !dynamic_cast<const BitButtonPainter*>(b->Painter())) return {};
    return ButtonLookName(BitButtonPainter::LookOf(b));
}

} // namespace telvane::skin
