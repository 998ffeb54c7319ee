// Whether an object is still there after a nested wait: a wait runs the program's events, and
// one of them may destroy what the wait belongs to (a window the user closed meanwhile).
#pragma once

#include <memory>
#include <utility>

namespace telvane::ui {

// Reads gone from the moment the object it watches has been destroyed.
class LifeWatch {
public:
    bool Alive() const { return !token_.expired(); }

private:
    friend class Liveness;
    explicit LifeWatch(std::weak_ptr<const char> token) : token_(std::move(token)) {}
    std::weak_ptr<const char> token_;
};

// A member of the object watched.
class Liveness {
public:
    Liveness() = default;
    Liveness(const Liveness&) = delete;
    Liveness& operator=(const Liveness&) = delete;

    LifeWatch Watch() const { return LifeWatch(token_); }

private:
    std::shared_ptr<const char> token_ = std::make_shared<const char>('\0');
};

} // namespace telvane::ui
