// A push button with an image: modal result, Default and Cancel, hot tracking, a frame colour, and
// an image of NumGlyphs cells (the first for enabled, the second for disabled). A skin's painter,
// when one is set, draws it instead of its own drawing; the getters below are what it needs.
#pragma once

#include "ButtonLook.h"

#include "platform/ui/Control.h"
#include "platform/ui/DialogKeys.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

namespace telvane::controls {

class TRzBitBtn : public telvane::ui::TWinControl, public telvane::ui::DialogControl {
    TELVANE_COMPONENT(TRzBitBtn)
    explicit TRzBitBtn(telvane::ui::TComponent* owner);
    ~TRzBitBtn() override;

    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& caption);
    // The whole image, all cells side by side (nullptr: none).
    GdkPixbuf* Glyph() const { return glyph_.get(); }
    void SetGlyph(GdkPixbuf* pixbuf);
    int NumGlyphs() const { return numGlyphs_; }
    TButtonLayout Layout() const { return blGlyphLeft; }
    int Margin() const { return 2; }
    int Spacing() const { return 4; }
    int ModalResult() const { return modalResult_; }
    void SetModalResult(int r) { modalResult_ = r; }
    bool Default() const { return default_; }
    void SetDefault(bool on);
    bool Cancel() const { return cancel_; }
    bool HotTrack() const { return hotTrack_; }
    telvane::ui::TColor FrameColor() const { return frameColor_; }
    telvane::ui::TColor HotTrackColor() const { return hotTrackColor_; }

    bool IsPressed() const { return press_.ShownPressed(); }
    bool IsHot() const { return hot_ && hotTrack_; }
    // A press by Space or the mouse is under way (shown pressed or not).
    bool IsTracking() const { return press_.Tracking(); }
    // Clicks so far.
    long long Clicks() const { return clicks_; }
    bool Focused() const;
    bool IsEnterButton() const override { return enterButton_; }

    // Sets the form's modal result to ModalResult, then runs OnClick.
    void Click() override;
    telvane::ui::TNotifyEvent OnClick;

    // DialogControl
    bool IsPushButton() const override { return true; }
    bool CanTakeFocus() const override;
    bool IsDefault() const override { return default_; }
    bool IsCancel() const override { return cancel_; }
    void SetEnterButton(bool on) override;

    void SetEnabled(bool enabled) override;
    static const telvane::ui::PropertyTable<telvane::ui::TComponent>& Properties();

protected:
    void FontChanged() override;
    void ColorChanged() override;

private:
    gboolean OnDraw(GtkWidget*, cairo_t* cr);
    gboolean OnButtonPress(GtkWidget*, GdkEventButton* e);
    gboolean OnButtonRelease(GtkWidget*, GdkEventButton* e);
    gboolean OnMotion(GtkWidget*, GdkEventMotion* e);
    gboolean OnEnter(GtkWidget*, GdkEventCrossing* e);
    gboolean OnLeave(GtkWidget*, GdkEventCrossing* e);
    gboolean OnKeyPress(GtkWidget*, GdkEventKey* e);
    gboolean OnKeyRelease(GtkWidget*, GdkEventKey* e);
    gboolean OnFocusIn(GtkWidget*, GdkEventFocus*);
    gboolean OnFocusOut(GtkWidget*, GdkEventFocus*);
    bool Inside(double x, double y) const;
    void Redraw();
    void PaintOwn(cairo_t* cr);
    void LoadGlyphResource(const std::string& path, const telvane::ui::LoadContext& ctx);
    void LoadGlyphData(const std::vector<std::uint8_t>& bytes, const telvane::ui::LoadContext& ctx);

    std::string caption_;
    telvane::ui::GObjectPtr<GdkPixbuf> glyph_;
    int numGlyphs_ = 1;
    int modalResult_ = 0;
    bool default_ = false;
    bool cancel_ = false;
    bool hotTrack_ = false;
    bool enterButton_ = false;
    bool hot_ = false;
    telvane::ui::TColor frameColor_ = telvane::ui::clBtnShadow;
    telvane::ui::TColor hotTrackColor_ = kHotTrackColor;
    telvane::ui::dialogkeys::ButtonPress press_;
    // The image's cells, ready to paint, with the transparent colour taken out.
    std::vector<cairo_surface_t*> cells_;
    long long clicks_ = 0;
};

} // namespace telvane::controls
