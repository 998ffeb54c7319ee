// This program as a client of the desktop's session manager, once the toolkit has registered it:
// hears the session's end (EndSession, Stop), which the toolkit answers but then only quits a
// main loop this program does not run. Its bus calls are asynchronous; those still out when it
// goes are cancelled.
#pragma once

#include <gio/gio.h>

#include <functional>
#include <string>
#include <vector>

namespace telvane::ui {

class SessionClient {
public:
    // onEnd: the session ends (or the manager tells the program to stop). onListening: the
    // signals are being heard (once, also when no manager could be asked).
    SessionClient(GDBusConnection* bus, std::function<void()> onEnd,
                  std::function<void()> onListening);
    ~SessionClient();
    SessionClient(const SessionClient&) = delete;
    SessionClient& operator=(const SessionClient&) = delete;

    bool Listening() const { return listening_; }

private:
    static void OnClients(GObject* bus, GAsyncResult* result, gpointer self);
    static void OnClientPid(GObject* bus, GAsyncResult* result, gpointer self);
    static void OnSignal(GDBusConnection*, const char* sender, const char* path, const char* iface,
                         const char* signal, GVariant* params, gpointer self);
    void AskNextClient();
    void Watch(const char* manager, const char* clientInterface, const char* path);
    void NowListening();

    GDBusConnection* bus_;
    GCancellable* calls_;
    std::function<void()> onEnd_, onListening_;
    std::vector<guint> watches_;
    // The manager's clients still to be asked whether they are this process.
    std::vector<std::string> clients_;
    size_t nextClient_ = 0;
    bool listening_ = false;
};

} // namespace telvane::ui
