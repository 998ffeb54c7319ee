#include "WakeWatch.h"

namespace telvane::browser {

WakeWatch::WakeWatch(std::function<void()> onWake)
    : onWake_(std::move(onWake)),
      monitor_(static_cast<GNetworkMonitor*>(g_object_ref(g_network_monitor_get_default()))),
      cancellable_(g_cancellable_new()) {
    signals_.Connect<&WakeWatch::OnNetworkChanged>(monitor_.get(), "network-changed", this);
    signals_.Connect<&WakeWatch::OnAvailable>(monitor_.get(), "notify::network-available", this);
    // The system bus may be slow to answer or missing (a container): asked without waiting.
    g_bus_get(G_BUS_TYPE_SYSTEM, cancellable_.get(), &WakeWatch::OnSystemBus, this);
}

WakeWatch::~WakeWatch() {
    g_cancellable_cancel(cancellable_.get());
    if (bus_ && sleepSubscription_)
        g_dbus_connection_signal_unsubscribe(bus_.get(), sleepSubscription_);
    signals_.DisconnectAll();
}

void WakeWatch::OnNetworkChanged(GNetworkMonitor*, gboolean available) {
    if (available) onWake_();
}

void WakeWatch::OnAvailable(GObject*, GParamSpec*) {
    // The network manager's monitor says so only through the property.
    if (g_network_monitor_get_network_available(monitor_.get())) onWake_();
}

void WakeWatch::OnSystemBus(GObject*, GAsyncResult* result, gpointer self) {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_finish(result, &error);
    if (!bus) {
        // Cancelled: the watch is gone. Otherwise there is no system bus to hear sleep on.
        g_error_free(error);
        return;
    }
    // Not cancelled, so the watch is still there.
    auto* w = static_cast<WakeWatch*>(self);
    w->bus_.reset(bus);
    // Only the login manager speaks for the machine's sleep; anyone else on the bus is ignored.
    w->sleepSubscription_ = g_dbus_connection_signal_subscribe(
        bus, "org.freedesktop.login1", "org.freedesktop.login1.Manager", "PrepareForSleep",
        "/org/freedesktop/login1", nullptr, G_DBUS_SIGNAL_FLAGS_NONE, &WakeWatch::OnSleep, w,
        nullptr);
}

void WakeWatch::OnSleep(GDBusConnection*, const char*, const char*, const char*, const char*,
                        GVariant* parameters, gpointer self) {
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)"))) return;
    gboolean goingToSleep = FALSE;
    g_variant_get(parameters, "(b)", &goingToSleep);
    if (!goingToSleep) telvane::ui::Guarded([&] { static_cast<WakeWatch*>(self)->onWake_(); });
}

} // namespace telvane::browser
