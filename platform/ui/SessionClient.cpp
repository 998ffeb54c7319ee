#include "SessionClient.h"

#include "GObjectPtr.h"

#include <unistd.h>

#include <utility>

namespace telvane::ui {

namespace {

constexpr const char* kGnomeManager = "org.gnome.SessionManager";
// A manager that does not answer within this does not hold the program's session watch up
// forever; the calls wait off the GUI thread meanwhile.
constexpr int kCallTimeoutMs = 2000;

// Whether the call was cancelled (its client has gone); consumes the error either way.
bool Cancelled(GError* error) {
    if (!error) return false;
    bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
    g_error_free(error);
    return cancelled;
}

} // namespace

SessionClient::SessionClient(GDBusConnection* bus, std::function<void()> onEnd,
                             std::function<void()> onListening)
    : bus_(G_DBUS_CONNECTION(g_object_ref(bus))), calls_(g_cancellable_new()),
      onEnd_(std::move(onEnd)), onListening_(std::move(onListening)) {
    // The other manager the toolkit knows lists no clients: its signals are taken from any path.
    Watch("org.xfce.SessionManager", "org.xfce.Session.Client", nullptr);
    // The GNOME manager sends them on each client's own path, which every client could hear;
    // the toolkit registered this process but keeps its path to itself, so the manager's
    // clients are asked which one is this process.
    g_dbus_connection_call(bus_, kGnomeManager, "/org/gnome/SessionManager", kGnomeManager,
                           "GetClients", nullptr, G_VARIANT_TYPE("(ao)"),
                           G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMs, calls_,
                           &SessionClient::OnClients, this);
}

SessionClient::~SessionClient() {
    g_cancellable_cancel(calls_);
    g_object_unref(calls_);
    for (guint id : watches_)
        g_dbus_connection_signal_unsubscribe(bus_, id);
    g_object_unref(bus_);
}

void SessionClient::Watch(const char* manager, const char* clientInterface, const char* path) {
    for (const char* signal : {"EndSession", "Stop"})
        watches_.push_back(g_dbus_connection_signal_subscribe(
            bus_, manager, clientInterface, signal, path, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
            &SessionClient::OnSignal, this, nullptr));
}

// A cancelled call's callback comes after its client has gone: it touches nothing.
void SessionClient::OnClients(GObject* bus, GAsyncResult* result, gpointer self) {
    GError* error = nullptr;
    GVariant* clients = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error);
    if (Cancelled(error)) return;
    auto* client = static_cast<SessionClient*>(self);
    if (clients) {
        GVariantIter* it = nullptr;
        const char* path = nullptr;
        g_variant_get(clients, "(ao)", &it);
        while (g_variant_iter_next(it, "&o", &path))
            client->clients_.emplace_back(path);
        g_variant_iter_free(it);
        g_variant_unref(clients);
    }
    Guarded([client] { client->AskNextClient(); });
}

void SessionClient::AskNextClient() {
    if (nextClient_ >= clients_.size()) {
        // None is this process (or no such manager runs).
        NowListening();
        return;
    }
    g_dbus_connection_call(bus_, kGnomeManager, clients_[nextClient_].c_str(),
                           "org.gnome.SessionManager.Client", "GetUnixProcessId", nullptr,
                           G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMs,
                           calls_, &SessionClient::OnClientPid, this);
}

void SessionClient::OnClientPid(GObject* bus, GAsyncResult* result, gpointer self) {
    GError* error = nullptr;
    GVariant* pid = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error);
    if (Cancelled(error)) return;
    auto* client = static_cast<SessionClient*>(self);
    Guarded([client, pid] {
        guint32 value = 0;
        if (pid) {
            g_variant_get(pid, "(u)", &value);
            g_variant_unref(pid);
        }
        const std::string& path = client->clients_[client->nextClient_++];
        if (pid && value == guint32(getpid())) {
            client->Watch(kGnomeManager, "org.gnome.SessionManager.ClientPrivate", path.c_str());
            client->NowListening();
            return;
        }
        client->AskNextClient();
    });
}

void SessionClient::NowListening() {
    clients_.clear();
    nextClient_ = 0;
    if (std::exchange(listening_, true)) return;
    if (onListening_) onListening_();
}

void SessionClient::OnSignal(GDBusConnection*, const char*, const char*, const char*, const char*,
                             GVariant*, gpointer self) {
    auto* client = static_cast<SessionClient*>(self);
    Guarded([client] {
        if (client->onEnd_) client->onEnd_();
    });
}

} // namespace telvane::ui
