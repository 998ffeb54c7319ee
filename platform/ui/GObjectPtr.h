// Ownership and signal helpers for GObject-based code.
#pragma once

#include <glib-object.h>

#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace telvane::ui {

struct GObjectUnref {
    void operator()(gpointer p) const {
        if (p) g_object_unref(p);
    }
};
template <class T> using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

// Takes a new reference (sinks a floating one) and keeps it.
template <class T> GObjectPtr<T> RefSink(T* p) {
    return GObjectPtr<T>(static_cast<T*>(g_object_ref_sink(p)));
}

// Reports an exception that reached a C callback (defined by the application object).
void HandleCallbackException() noexcept;

// Runs f, reporting any exception through the default error display instead of letting it
// cross the C boundary.
template <class F> void Guarded(F&& f) noexcept {
    try {
        std::forward<F>(f)();
    } catch (...) {
        HandleCallbackException();
    }
}

namespace detail {
template <auto Method> struct SignalThunk;
template <class C, class R, class... A, R (C::*M)(A...)> struct SignalThunk<M> {
    static R Call(A... a, gpointer self) noexcept {
        try {
            return (static_cast<C*>(self)->*M)(a...);
        } catch (...) {
            HandleCallbackException();
            if constexpr (!std::is_void_v<R>) return R{};
        }
    }
};
} // namespace detail

// The signal connections of one C++ object, disconnected when it goes away. The object must
// keep the instances alive at least as long as this list (it holds references to them).
class SignalConnections {
public:
    SignalConnections() = default;
    SignalConnections(const SignalConnections&) = delete;
    SignalConnections& operator=(const SignalConnections&) = delete;
    ~SignalConnections() { DisconnectAll(); }

    // Connects a member function whose parameters are the signal's, without user data.
    template <auto Method, class C>
    gulong Connect(gpointer instance, const char* signal, C* self, bool after = false) {
        gulong id =
            g_signal_connect_data(instance, signal, G_CALLBACK((detail::SignalThunk<Method>::Call)),
                                  self, nullptr, after ? G_CONNECT_AFTER : GConnectFlags(0));
        list_.push_back({instance, id});
        return id;
    }

    void DisconnectAll() {
        for (auto& c : list_)
            if (g_signal_handler_is_connected(c.instance, c.id))
                g_signal_handler_disconnect(c.instance, c.id);
        list_.clear();
    }

private:
    struct Connection {
        gpointer instance;
        gulong id;
    };
    std::vector<Connection> list_;
};

} // namespace telvane::ui
