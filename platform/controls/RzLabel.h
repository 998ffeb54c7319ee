// A label: an opaque box in its parent's colour with its caption drawn by the label text rules.
#pragma once

#include "LabelText.h"

#include "platform/ui/Control.h"

#include <memory>

namespace telvane::controls {

class TRzLabel : public telvane::ui::TControl {
    TELVANE_COMPONENT(TRzLabel)
    explicit TRzLabel(telvane::ui::TComponent* owner);
    ~TRzLabel() override;

    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& caption);
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment a);
    TTextLayout Layout() const { return layout_; }
    void SetLayout(TTextLayout l);
    bool WordWrap() const { return wordWrap_; }
    void SetWordWrap(bool on);
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool on);
    bool Transparent() const { return transparent_; }

    // The caption as laid out for the label's current size and font.
    const LabelText& Text() const;

    void SetBounds(int left, int top, int width, int height) override;
    static const telvane::ui::PropertyTable<telvane::ui::TComponent>& Properties();
    void Loaded() override;

protected:
    void FontChanged() override;
    void ColorChanged() override;

private:
    gboolean OnDraw(GtkWidget*, cairo_t* cr);
    LabelStyle Style() const;
    void Changed();
    void Fit();

    std::string caption_;
    TAlignment alignment_ = taLeftJustify;
    TTextLayout layout_ = tlTop;
    bool wordWrap_ = false;
    bool autoSize_ = true;
    bool transparent_ = false;
    bool showAccelChar_ = true;
    mutable std::unique_ptr<LabelText> text_;
};

} // namespace telvane::controls
