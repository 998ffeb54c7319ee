// Popup menus of the program (GtkMenu toplevels, the browser pane's context menu among them) drawn
// on the skin's menu frame: a process-wide watch of menus as they are mapped.
#pragma once

#include "SkinDraw.h"
#include "SkinRules.h"

#include <gtk/gtk.h>

#include <functional>
#include <memory>

namespace telvane::skin {

class MenuFrameWatch {
public:
    // isSkinnedWindow tells whether a toplevel is a window the skin has taken over.
    explicit MenuFrameWatch(std::function<bool(GtkWidget* toplevel)> isSkinnedWindow);
    ~MenuFrameWatch();
    MenuFrameWatch(const MenuFrameWatch&) = delete;
    MenuFrameWatch& operator=(const MenuFrameWatch&) = delete;

    // The skin and members to frame menus with; a null skin frames none.
    void Use(std::shared_ptr<const LoadedSkin> skin, TSkinControlTypes controls);

    // Menus mapped with the skin's frame so far, and the size of the last one, for tests.
    long long Framed() const { return framed_; }
    int LastWidth() const { return lastWidth_; }
    int LastHeight() const { return lastHeight_; }

private:
    static gboolean OnMap(GSignalInvocationHint*, guint n, const GValue* params, gpointer self);
    static gboolean OnDraw(GtkWidget* menu, cairo_t* cr, gpointer);
    void Mapped(GtkMenu* menu);
    bool Wanted(GtkMenu* menu) const;
    void InstallStyle();
    void RemoveStyle();

    std::function<bool(GtkWidget*)> isSkinnedWindow_;
    std::shared_ptr<const LoadedSkin> skin_;
    TSkinControlTypes controls_;
    guint signal_ = 0;
    gulong hook_ = 0;
    GtkCssProvider* css_ = nullptr;
    long long framed_ = 0;
    int lastWidth_ = 0, lastHeight_ = 0;
};

} // namespace telvane::skin
