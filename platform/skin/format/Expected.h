// A value or a failure message, for the format's readers and writers.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace telvane::skin {

struct Error {
    std::string message;
};

template <class T> class Expected {
public:
    // Both constructors are implicit, so a function can return a plain T or an Error directly; the
    // index chosen here is what ok() tests.
    Expected(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Expected(Error error) : state_(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    // Requires ok(): std::get throws std::bad_variant_access when an Error is held, and so do the
    // operators built on this.
    T& value() & { return std::get<0>(state_); }
    const T& value() const& { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

    // Requires a failure; throws the same exception on a success.
    const std::string& message() const { return std::get<1>(state_).message; }

private:
    std::variant<T, Error> state_;
};

} // namespace telvane::skin
