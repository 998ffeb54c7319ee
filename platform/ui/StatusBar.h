#pragma once

#include "Control.h"
#include "GObjectPtr.h"
#include "GlyphCache.h"

#include <memory>
#include <vector>

namespace telvane::ui {

enum TAlignment { taLeftJustify, taRightJustify, taCenter };
enum TStatusPanelBevel { pbNone, pbLowered, pbRaised };

class TStatusBar;

class TStatusPanel {
public:
    explicit TStatusPanel(TStatusBar* bar) : bar_(bar) {}
    const std::string& Text() const { return text_; }
    // Redraws the panel, and only it, when the text changes.
    void SetText(const std::string& text);
    int Width = 50;
    TAlignment Alignment = taLeftJustify;
    TStatusPanelBevel Bevel = pbLowered;

private:
    friend class TStatusBar;
    TStatusBar* bar_;
    std::string text_;
    // Set once the text has changed after loading (the clock): drawn from the bar's glyphs.
    bool changing_ = false;
    // The text as last composed, to redraw only what differs from it.
    ComposedLine composed_;
};

// A bar of fixed-width panels with lowered bevels, the last reaching the right end, and a size
// grip at the bottom-right corner of a sizeable window.
class TStatusBar : public TWinControl {
public:
    explicit TStatusBar(TComponent* owner);
    const char* ClassName() const override { return "TStatusBar"; }

    std::vector<std::unique_ptr<TStatusPanel>> Panels;
    // The panel's horizontal extent in the bar, [left, right).
    std::pair<int, int> PanelExtent(size_t index) const;
    bool SizeGripShown() const;

    bool SetProperty(const std::string& name, const LayoutValue& value, LoadContext& ctx) override;
    void Describe(ProbeWriter& w) const override;

private:
    friend class TStatusPanel;
    void InvalidatePanel(const TStatusPanel* panel);
    gboolean OnDraw(GtkWidget*, cairo_t* cr);
    gboolean OnButtonPress(GtkWidget*, GdkEventButton* e);
    gboolean OnToplevelState(GtkWidget*, GdkEventWindowState*);
    void OnHierarchyChanged(GtkWidget*, GtkWidget*);
    void FontChanged() override;
    void ColorChanged() override;
    // The bar's layout, in its font; made again when the font changed.
    PangoLayout* Layout();
    GObjectPtr<PangoLayout> layout_;
    TFont layoutFont_;
    bool layoutSystemFont_ = true;
    GlyphCache glyphs_;
    bool sizeGrip_ = true;
    bool useSystemFont_ = true;
    bool simplePanel_ = false;
    WeakPtr<GtkWidget> watchedToplevel_;
    gulong toplevelHandler_ = 0;
};

} // namespace telvane::ui
