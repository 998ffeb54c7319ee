#include "Timer.h"

#include "GObjectPtr.h"

namespace telvane::ui {

TTimer::~TTimer() {
    if (source_) g_source_remove(source_);
}

void TTimer::SetInterval(unsigned ms) {
    if (ms == interval_) return;
    interval_ = ms;
    UpdateTimer();
}

void TTimer::SetEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    UpdateTimer();
}

void TTimer::SetOnTimer(TNotifyEvent handler) {
    onTimer_ = std::move(handler);
    UpdateTimer();
}

void TTimer::UpdateTimer() {
    if (source_) {
        g_source_remove(source_);
        source_ = 0;
    }
    if (interval_ == 0 || !enabled_ || !onTimer_) return;
    // Whole seconds go on GLib's second timers, which all fire at the same moment of each
    // second: the status bar's clock and the memory watch (MemoryWatch) then wake the program
    // once a second together, not each at its own moment.
    if (interval_ % 1000 == 0)
        source_ = g_timeout_add_seconds(interval_ / 1000, &TTimer::Tick, this);
    else
        source_ = g_timeout_add(interval_, &TTimer::Tick, this);
}

gboolean TTimer::Tick(gpointer self) {
    auto* t = static_cast<TTimer*>(self);
    Guarded([t] {
        if (t->onTimer_) t->onTimer_(t);
    });
    return G_SOURCE_CONTINUE;
}

const PropertyTable<TComponent>& TTimer::Properties() {
    using P = Property<TTimer>;
    static const PropertyTable<TComponent> table(
        TComponent::Properties(),
        {
            P::Integer("Interval",
                       [](TTimer& t, std::int64_t v, const LoadContext& ctx) {
                           if (v < 0 || v > 0x7FFFFFFF) ctx.Fail("interval out of range");
                           t.SetInterval(unsigned(v));
                       }),
            P::Bool("Enabled", &TTimer::SetEnabled),
            P::Event<TNotifyEvent>("OnTimer", &TTimer::SetOnTimer),
        });
    return table;
}

} // namespace telvane::ui
