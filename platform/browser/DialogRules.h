// How often a page may put a dialog in front of the user. Pure: times are microseconds of a
// monotonic clock.
//
// A page that opens a dialog while another of its dialogs is open, or soon after the last one
// closed, is offered to the user to be stopped; once stopped, its dialogs are answered at once
// until a new document loads. The program's own closing of the page's dialogs (the user asked to
// quit) makes the next one offer the stop as well. A page's print() opens the print dialog once;
// again only after the user has worked in the page (a click or a key) in the last few seconds.
// A dialog or download that follows the user's own click or key in the page (the first since
// the page's last dialog) is the user's, not the page's flood: it never offers the stop.
// A login the user cancelled is not asked again for the same realm until a new document loads.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace telvane::browser {

class DialogRules {
public:
    // A dialog opened this soon after the last one closed counts as a repeat.
    static constexpr std::int64_t kRepeatWindow = 3'000'000;
    // How recent the user's own click or key must be for another print dialog.
    static constexpr std::int64_t kGestureWindow = 5'000'000;

    // A new document in the page's main frame: it starts with a clean record.
    void PageLoaded();

    // A dialog of the page opens at now; true when it should offer to stop the page's dialogs.
    bool Opened(std::int64_t now);
    // One of them closes (answered, dismissed or closed by the program) at now.
    void Closed(std::int64_t now);
    // The program closes the page's dialogs for the user, who asked to leave.
    void ClosedForUser() { offerNext_ = true; }

    // The user chose to stop the page's dialogs.
    void Stop() { stopped_ = true; }
    bool Stopped() const { return stopped_; }

    // The user clicked or typed in the page at now.
    void Gesture(std::int64_t now);
    // Whether a dialog opening now would follow the user's own click or key: one came since the
    // page's last dialog opened or closed.
    bool FollowsGesture() const;
    // Whether the page's print() may open the print dialog at now; Printed records that it did.
    bool MayPrint(std::int64_t now) const;
    void Printed(std::int64_t now);

    int Open() const { return open_; }

    // The user cancelled the login for realm (its server, scheme and words): the page's other
    // requests for it are cancelled without asking.
    void LoginCancelled(std::string_view realm);
    bool LoginRefused(std::string_view realm) const;

private:
    std::vector<std::string> cancelledLogins_;
    int open_ = 0;
    bool stopped_ = false;
    bool offerNext_ = false;
    bool closedOnce_ = false;
    std::int64_t lastClosed_ = 0;
    bool openedOnce_ = false;
    std::int64_t lastOpened_ = 0;
    bool gestured_ = false;
    std::int64_t lastGesture_ = 0;
    bool printed_ = false;
    std::int64_t lastPrint_ = 0;
};

} // namespace telvane::browser
