#pragma once

#include "Component.h"

#include <glib.h>

namespace telvane::ui {

// Calls OnTimer every Interval milliseconds on the GUI thread while enabled.
class TTimer : public TComponent {
public:
    explicit TTimer(TComponent* owner) : TComponent(owner) {}
    ~TTimer() override;
    const char* ClassName() const override { return "TTimer"; }

    unsigned Interval() const { return interval_; }
    void SetInterval(unsigned ms);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    void SetOnTimer(TNotifyEvent handler);

    bool SetProperty(const std::string& name, const LayoutValue& value, LoadContext& ctx) override;

private:
    void UpdateTimer();
    static gboolean Tick(gpointer self);
    unsigned interval_ = 1000;
    bool enabled_ = true;
    TNotifyEvent onTimer_;
    guint source_ = 0;
};

} // namespace telvane::ui
