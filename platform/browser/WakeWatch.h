// Hears when loading a page again is worth a try before its time: the network became available
// or the machine woke from sleep. Made by whoever waits to try again and gone with it.
#pragma once

#include "platform/ui/GObjectPtr.h"

#include <gio/gio.h>

#include <functional>

namespace telvane::browser {

class WakeWatch {
public:
    explicit WakeWatch(std::function<void()> onWake);
    ~WakeWatch();
    WakeWatch(const WakeWatch&) = delete;
    WakeWatch& operator=(const WakeWatch&) = delete;

private:
    void OnNetworkChanged(GNetworkMonitor*, gboolean available);
    void OnAvailable(GObject*, GParamSpec*);
    static void OnSystemBus(GObject*, GAsyncResult* result, gpointer self);
    static void OnSleep(GDBusConnection*, const char*, const char*, const char*, const char*,
                        GVariant* parameters, gpointer self);

    std::function<void()> onWake_;
    telvane::ui::GObjectPtr<GNetworkMonitor> monitor_;
    telvane::ui::SignalConnections signals_;
    telvane::ui::GObjectPtr<GCancellable> cancellable_;
    telvane::ui::GObjectPtr<GDBusConnection> bus_;
    guint sleepSubscription_ = 0;
};

} // namespace telvane::browser
