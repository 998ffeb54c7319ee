/*
 * A GLib timeout owned by a component: the setters store a value and rebuild the timeout through
 * UpdateTimer, so one exists only while the interval is non-zero, the timer is enabled and a
 * handler is set.
 */
#pragma once

#include "Component.h"

#include <glib.h>

namespace telvane::ui {

// Calls OnTimer every Interval milliseconds on the GUI thread while enabled.
class TTimer : public TComponent {
    TELVANE_COMPONENT(TTimer)
    explicit TTimer(TComponent* owner) : TComponent(owner) {}
    ~TTimer() override;

    unsigned Interval() const { return interval_; }
    void SetInterval(unsigned ms);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    void SetOnTimer(TNotifyEvent handler);

    static const PropertyTable<TComponent>& Properties();

private:
    void UpdateTimer();
    static gboolean Tick(gpointer self);
    unsigned interval_ = 1000;
    bool enabled_ = true;
    TNotifyEvent onTimer_;
    // GLib's id of the installed timeout; 0 means none.
    guint source_ = 0;
};

} // namespace telvane::ui
