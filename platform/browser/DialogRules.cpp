#include "DialogRules.h"

#include <algorithm>

namespace telvane::browser {

void DialogRules::PageLoaded() {
    // Dialogs still open stay counted: they are on the screen whatever the page now shows.
    int open = open_;
    *this = DialogRules();
    open_ = open;
}

bool DialogRules::Opened(std::int64_t now) {
    bool offer = !FollowsGesture() &&
                 (open_ > 0 || offerNext_ || (closedOnce_ && now - lastClosed_ < kRepeatWindow));
    offerNext_ = false;
    openedOnce_ = true;
    lastOpened_ = now;
    ++open_;
    return offer;
}

bool DialogRules::FollowsGesture() const {
    if (!gestured_) return false;
    // Each click or key lets one dialog through; what the page opens after it is its own.
    return (!openedOnce_ || lastGesture_ > lastOpened_) &&
           (!closedOnce_ || lastGesture_ > lastClosed_);
}

void DialogRules::Closed(std::int64_t now) {
    if (open_ > 0) --open_;
    closedOnce_ = true;
    lastClosed_ = now;
}

void DialogRules::Gesture(std::int64_t now) {
    gestured_ = true;
    lastGesture_ = now;
}

bool DialogRules::MayPrint(std::int64_t now) const {
    if (stopped_) return false;
    if (!printed_) return true;
    // The gesture must be later than the last print, so one gesture cannot allow two.
    return gestured_ && lastGesture_ > lastPrint_ && now - lastGesture_ <= kGestureWindow;
}

void DialogRules::Printed(std::int64_t now) {
    printed_ = true;
    lastPrint_ = now;
}

void DialogRules::LoginCancelled(std::string_view realm) {
    if (!LoginRefused(realm)) cancelledLogins_.emplace_back(realm);
}

bool DialogRules::LoginRefused(std::string_view realm) const {
    return std::find(cancelledLogins_.begin(), cancelledLogins_.end(), realm) !=
           cancelledLogins_.end();
}

} // namespace telvane::browser
