#pragma once

#include "Control.h"
#include "GObjectPtr.h"
#include "GlyphCache.h"

#include <memory>
#include <vector>

namespace telvane::ui {

TELVANE_STORED_ENUM(TStatusPanelBevel, pbNone, pbLowered, pbRaised)
TELVANE_STORED_ENUM(TStatusPanelStyle, psText)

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
    // What a stored panel item sets.
    static const PropertyTable<TStatusPanel>& Properties();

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
    TELVANE_COMPONENT(TStatusBar)
    explicit TStatusBar(TComponent* owner);

    std::vector<std::unique_ptr<TStatusPanel>> Panels;
    // The panel's horizontal extent in the bar, [left, right).
    std::pair<int, int> PanelExtent(size_t index) const;
    bool SizeGripShown() const;

    static const PropertyTable<TComponent>& Properties();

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
