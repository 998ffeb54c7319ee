// Visual components: TControl draws into a GTK widget, TWinControl holds other controls.
#pragma once

#include "AlignBox.h"
#include "Component.h"
#include "GObjectPtr.h"
#include "Graphics.h"

#include <gtk/gtk.h>

#include <memory>

namespace telvane::ui {

TELVANE_STORED_ENUM(TAlign, alNone, alTop, alBottom, alLeft, alRight, alClient)

class TWinControl;
class TForm;
class TControl;

// Takes over a control's painting (the skin's painters). Paint returns false to let the control
// draw itself after all.
class ControlPainter {
public:
    virtual ~ControlPainter() = default;
    virtual bool Paint(TControl* control, cairo_t* cr) = 0;
};

class TControl : public TComponent {
public:
    explicit TControl(TComponent* owner);
    ~TControl() override;

    GtkWidget* Widget() const { return widget_.get(); }
    TWinControl* Parent() const { return parent_; }
    void SetParent(TWinControl* parent);
    void SetParentComponent(TComponent* parent) override;
    // The form this control lies on (nullptr while it has no parent).
    TForm* ParentForm() const;

    int Left() const { return left_; }
    int Top() const { return top_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    virtual void SetBounds(int left, int top, int width, int height);
    TAlign Align() const { return align_; }
    void SetAlign(TAlign align);
    bool Visible() const { return visible_; }
    virtual void SetVisible(bool visible);
    bool Enabled() const { return enabled_; }
    virtual void SetEnabled(bool enabled);

    TColor Color() const { return color_; }
    void SetColor(TColor c);
    const TFont& Font() const { return font_; }
    void SetFont(const TFont& f);
    bool ParentFont() const { return parentFont_; }
    bool ParentColor() const { return parentColor_; }
    TCursor Cursor() const { return cursor_; }
    int TabOrder() const { return tabOrder_; }
    void SetTabOrder(int order);
    bool TabStop() const { return tabStop_; }

    // A painter that draws the control instead of its own drawing (nullptr: its own).
    ControlPainter* Painter() const { return painter_.get(); }
    void SetPainter(std::unique_ptr<ControlPainter> painter);

    // Changes every stored size by m/d (screen density differing from the design's).
    virtual void ScaleBy(int m, int d);

    static const PropertyTable<TComponent>& Properties();
    void Loaded() override;

    // The parent's font or colour changed; controls that take their parent's follow it.
    virtual void ParentFontChanged();
    virtual void ParentColorChanged();

protected:
    // The control's widget, created by the subclass's constructor (a new reference is taken).
    void SetWidget(GtkWidget* widget);
    virtual void FontChanged() {}
    virtual void ColorChanged() {}
    void ApplyCursor();
    SignalConnections signals_;
    bool tabStop_ = false;

private:
    void OnRealize(GtkWidget*);
    GObjectPtr<GtkWidget> widget_;
    TWinControl* parent_ = nullptr;
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    TAlign align_ = alNone;
    bool visible_ = true, enabled_ = true;
    TColor color_ = clBtnFace;
    TFont font_;
    bool parentFont_ = true, parentColor_ = true;
    TCursor cursor_ = crDefault;
    int tabOrder_ = -1;
    std::unique_ptr<ControlPainter> painter_;
};

class TWinControl : public TControl {
public:
    explicit TWinControl(TComponent* owner);
    ~TWinControl() override;

    // The container that holds child controls; nullptr when this control holds none.
    virtual TvAlignBox* ClientBox() const { return nullptr; }
    const std::vector<TControl*>& Controls() const { return controls_; }
    // Child controls that can take the focus, in tab order.
    std::vector<TControl*> TabList() const;

    void ScaleBy(int m, int d) override;

protected:
    friend class TControl;
    void InsertControl(TControl* c);
    void RemoveControl(TControl* c);
    void UpdateChildLayout(TControl* c);
    void NotifyChildrenFont();
    void NotifyChildrenColor();

private:
    std::vector<TControl*> controls_;
};

TvAlign ToTvAlign(TAlign a);

} // namespace telvane::ui
