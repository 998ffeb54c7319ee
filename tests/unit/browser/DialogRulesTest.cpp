/*
 * Plays sequences of page events against DialogRules to check when a dialog offers to stop further
 * ones, when a page may print again, and when a cancelled login stays refused. Times are handed in
 * as plain numbers, so the tests need no clock and no waiting. The object carries its state from
 * call to call: the order of opens, closes and gestures decides each answer, and PageLoaded clears
 * the stop and the refused logins but not the count of dialogs still open.
 */
#include "platform/browser/DialogRules.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using telvane::browser::DialogRules;

// Times here are in microseconds, so adding 1 to a time gives the smallest step past a limit.
constexpr std::int64_t kSecond = 1'000'000;

// A dialog offers the stop if another is still open, if the last one closed less than
// kRepeatWindow ago, or if the program closed the earlier ones for the user. A click since the
// last close cancels the offer for one dialog.
TEST(DialogRules, TheStopIsOfferedFromTheSecondDialogInShortSuccession) {
    // One event in a case. Steps run in the order listed, and their times never go backwards
    // within a case.
    struct Step {
        enum { Open, Close, CloseForUser, Load, Gesture } what;
        std::int64_t at;
        bool offers; // for Open: whether that dialog offers the stop
    };
    // Two cases show a mark being used up. After CloseForUser the dialog at 100 s offers the stop
    // despite the long gap, but the one at 200 s, 99 s after an ordinary close, does not. After a
    // click at 1 s the dialog at 2 s makes no offer, but the one at 3 s does, since others are
    // open and the click is spent.
    struct Case {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"the first dialog never offers", {{Step::Open, 10 * kSecond, false}}},
        {"again within the window",
         {{Step::Open, 0, false},
          {Step::Close, 1 * kSecond, false},
          {Step::Open, 3 * kSecond, true}}},
        {"a loop keeps offering",
         {{Step::Open, 0, false},
          {Step::Close, kSecond, false},
          {Step::Open, kSecond, true},
          {Step::Close, 9 * kSecond, false},
          {Step::Open, 9 * kSecond + 1, true}}},
        {"just at the end of the window it no longer counts",
         {{Step::Open, 0, false},
          {Step::Close, kSecond, false},
          {Step::Open, kSecond + DialogRules::kRepeatWindow, false}}},
        // The user who reads slowly is not asked: the time runs from the close, not the open.
        {"a long-read dialog, then another soon after",
         {{Step::Open, 0, false},
          {Step::Close, 60 * kSecond, false},
          {Step::Open, 61 * kSecond, true}}},
        {"while another is still open",
         {{Step::Open, 0, false}, {Step::Open, 100 * kSecond, true}}},
        {"after the program closed them for the user, however late",
         {{Step::Open, 0, false},
          {Step::CloseForUser, kSecond, false},
          {Step::Close, kSecond, false},
          {Step::Open, 100 * kSecond, true},
          {Step::Close, 101 * kSecond, false},
          {Step::Open, 200 * kSecond, false}}},
        {"a new document starts afresh",
         {{Step::Open, 0, false},
          {Step::Close, kSecond, false},
          {Step::Load, kSecond, false},
          {Step::Open, 2 * kSecond, false}}},
        {"but a dialog still open across the load still counts",
         {{Step::Open, 0, false}, {Step::Load, kSecond, false}, {Step::Open, 50 * kSecond, true}}},
        // The user's own second download, clicked right after the first Save As closed.
        {"a click between two dialogs makes the second the user's",
         {{Step::Open, 0, false},
          {Step::Close, kSecond, false},
          {Step::Gesture, kSecond + 1, false},
          {Step::Open, 2 * kSecond, false}}},
        {"one click lets one dialog through, not the page's next",
         {{Step::Gesture, 0, false},
          {Step::Open, 1, false},
          {Step::Close, kSecond, false},
          {Step::Open, 2 * kSecond, true}}},
        {"a click before the last dialog closed does not count",
         {{Step::Open, 0, false},
          {Step::Gesture, kSecond, false},
          {Step::Close, 2 * kSecond, false},
          {Step::Open, 3 * kSecond, true}}},
        {"a click while one is open lets the next one through",
         {{Step::Open, 0, false},
          {Step::Gesture, kSecond, false},
          {Step::Open, 2 * kSecond, false},
          {Step::Open, 3 * kSecond, true}}},
        {"a click after the program closed them for the user",
         {{Step::Open, 0, false},
          {Step::CloseForUser, kSecond, false},
          {Step::Close, kSecond, false},
          {Step::Gesture, 5 * kSecond, false},
          {Step::Open, 6 * kSecond, false}}},
    };
    for (const Case& c : cases) {
        // A fresh object for each case, so no dialog or click of one case counts in the next.
        DialogRules r;
        int i = 0;
        for (const Step& s : c.steps) {
            switch (s.what) {
            case Step::Open:
                // Opened both records the dialog and answers whether it offers the stop, so it
                // must be called exactly once for each dialog.
                EXPECT_EQ(r.Opened(s.at), s.offers) << c.name << ", step " << i;
                break;
            case Step::Close:
                r.Closed(s.at);
                break;
            case Step::CloseForUser:
                r.ClosedForUser();
                break;
            case Step::Load:
                r.PageLoaded();
                break;
            case Step::Gesture:
                r.Gesture(s.at);
                break;
            }
            ++i;
        }
    }
}

// The stop is chosen while a dialog is open and outlasts its closing; only a new document lifts
// it. Printing is then allowed again as well, and the one open has been balanced by one close,
// leaving a count of 0.
TEST(DialogRules, StoppedUntilTheNextDocument) {
    DialogRules r;
    EXPECT_FALSE(r.Stopped());
    r.Opened(0);
    r.Stop();
    r.Closed(kSecond);
    EXPECT_TRUE(r.Stopped());
    EXPECT_FALSE(r.MayPrint(2 * kSecond)) << "print() is stopped with the rest";
    r.PageLoaded();
    EXPECT_FALSE(r.Stopped());
    EXPECT_TRUE(r.MayPrint(3 * kSecond));
    EXPECT_EQ(r.Open(), 0);
}

// The gesture has to come after the last print and be recent. The window includes its end: a click
// at 3 s still serves at exactly 3 s + kGestureWindow, but not one microsecond later. The repeat
// window of the dialogs differs, as its end no longer counts.
TEST(DialogRules, PrintAgainOnlyAfterARecentGesture) {
    struct Case {
        const char* name;
        std::vector<std::int64_t> gestures; // times of the user's clicks or keys
        std::int64_t printedAt, askAt;
        bool may;
    } cases[] = {
        {"twice in a row without the user", {}, kSecond, 2 * kSecond, false},
        {"a gesture before the first print does not count", {0}, kSecond, 2 * kSecond, false},
        {"a click after it, just now", {3 * kSecond}, kSecond, 4 * kSecond, true},
        {"a click after it, at the edge of the window",
         {3 * kSecond},
         kSecond,
         3 * kSecond + DialogRules::kGestureWindow,
         true},
        {"a click after it, too long ago",
         {3 * kSecond},
         kSecond,
         3 * kSecond + DialogRules::kGestureWindow + 1,
         false},
    };
    for (const Case& c : cases) {
        DialogRules r;
        // MayPrint only answers; the print itself is recorded by Printed, and from then on a
        // gesture is needed.
        EXPECT_TRUE(r.MayPrint(0)) << c.name << ": the first print() opens the dialog";
        r.Printed(c.printedAt);
        for (std::int64_t g : c.gestures)
            r.Gesture(g);
        EXPECT_EQ(r.MayPrint(c.askAt), c.may) << c.name;
    }
}

// A refusal is kept under the whole text of server, scheme and realm, so a change in any part
// makes it a different login. Cancelling twice does no more than cancelling once.
TEST(DialogRules, ACancelledLoginIsNotAskedAgainUntilTheNextDocument) {
    DialogRules r;
    const std::string realm = "http://127.0.0.1:8080 Basic QA";
    EXPECT_FALSE(r.LoginRefused(realm));
    r.LoginCancelled(realm);
    r.LoginCancelled(realm);
    EXPECT_TRUE(r.LoginRefused(realm));
    // Another realm of the same server, or the same words on another server, still ask.
    EXPECT_FALSE(r.LoginRefused("http://127.0.0.1:8080 Basic Archive"));
    EXPECT_FALSE(r.LoginRefused("https://127.0.0.1:8080 Basic QA"));
    r.PageLoaded();
    EXPECT_FALSE(r.LoginRefused(realm));
}

} // namespace
