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

// A pointer to an object that someone else owns (a widget inside a dialog, a window the toolkit
// may destroy): it reads null from the moment the object is disposed, so it never dangles.
template <class T> class WeakPtr {
public:
    WeakPtr() = default;
    explicit WeakPtr(T* p) { Reset(p); }
    WeakPtr(const WeakPtr&) = delete;
    WeakPtr& operator=(const WeakPtr&) = delete;
    ~WeakPtr() { Reset(nullptr); }

    WeakPtr& operator=(T* p) {
        Reset(p);
        return *this;
    }
    void Reset(T* p) {
        if (p == p_) return;
        if (p_) g_object_remove_weak_pointer(G_OBJECT(p_), Slot());
        p_ = p;
        if (p_) g_object_add_weak_pointer(G_OBJECT(p_), Slot());
    }
    // Forgets the object and returns it.
    T* Release() {
        T* p = p_;
        Reset(nullptr);
        return p;
    }
    T* get() const { return p_; }
    operator T*() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }

private:
    gpointer* Slot() { return reinterpret_cast<gpointer*>(&p_); }
    T* p_ = nullptr;
};

// The signal connections of one C++ object, disconnected when it goes away. An instance that is
// finalized first is skipped: the list holds it only weakly.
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
        list_.push_back(std::make_unique<Connection>(instance, id));
        return id;
    }

    // Disconnects one handler of the list and forgets it.
    void Disconnect(gulong id) {
        for (auto it = list_.begin(); it != list_.end(); ++it)
            if ((*it)->id == id) {
                list_.erase(it);
                return;
            }
    }

    void DisconnectAll() { list_.clear(); }

private:
    struct Connection {
        Connection(gpointer instance, gulong handler) : id(handler) {
            g_weak_ref_init(&object, instance);
        }
        ~Connection() {
            // A disposed instance has lost its handlers already; a finalized one is gone.
            if (gpointer o = g_weak_ref_get(&object)) {
                if (g_signal_handler_is_connected(o, id)) g_signal_handler_disconnect(o, id);
                g_object_unref(o);
            }
            g_weak_ref_clear(&object);
        }
        Connection(const Connection&) = delete;
        Connection& operator=(const Connection&) = delete;
        GWeakRef object;
        gulong id;
    };
    std::vector<std::unique_ptr<Connection>> list_;
};

} // namespace telvane::ui
