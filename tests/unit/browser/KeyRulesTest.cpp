/*
 * Checks which key presses the browser takes as commands of its own and which it leaves to the
 * page. Each row gives a key symbol, the modifier bits and whether a page is loading;
 * AcceleratorFor must return the expected command, or None for a key that is the page's. The
 * function is called with plain numbers, so no window or key event is needed.
 */
#include "platform/browser/KeyRules.h"

#include <gtest/gtest.h>

using telvane::browser::AcceleratorFor;
using telvane::browser::BrowserCommand;

namespace {

// GDK's modifier bits and the key symbols used below.
constexpr unsigned kShift = 1u << 0, kCtrl = 1u << 2, kAlt = 1u << 3, kNumLock = 1u << 4;
// Keypad keys have symbols of their own, apart from the main ones, hence the separate rows for
// them. Letters and digits are given as their characters.
constexpr unsigned kBackSpace = 0xFF08, kTab = 0xFF09, kReturn = 0xFF0D, kKpEnter = 0xFF8D,
                   kEscape = 0xFF1B, kLeft = 0xFF51, kRight = 0xFF53, kUp = 0xFF52,
                   kKpLeft = 0xFF96, kKpRight = 0xFF98, kF5 = 0xFFC2, kF4 = 0xFFC1, kPlus = 0x2B,
                   kEqual = 0x3D, kMinus = 0x2D, kKpAdd = 0xFFAB, kKpSubtract = 0xFFAD;

struct Case {
    // Shown when a row fails; the tests are numbered by position, and those numbers shift when a
    // row is added in between.
    const char* what;
    unsigned keyval, modifiers;
    bool loading;
    BrowserCommand expected;
};

// A short name for the most frequent result keeps the rows readable.
constexpr auto N = BrowserCommand::None;

// Empty on purpose: it only ties the tests to the parameter type.
class KeyRules : public testing::TestWithParam<Case> {};

TEST_P(KeyRules, Routes) {
    const Case& c = GetParam();
    // Compared as int so that a failure prints plain numbers.
    EXPECT_EQ(int(AcceleratorFor(c.keyval, c.modifiers, c.loading)), int(c.expected)) << c.what;
}

// The modifiers must fit as a whole: Ctrl with R reloads, but Ctrl and Alt with R give None. Num
// Lock is the exception and is ignored. With Shift held a letter arrives as its capital, so
// Ctrl+Shift+R is written 'R' with both bits. Ctrl and plus is listed with Shift, since many
// layouts need it to type a plus, and the equals sign without Shift zooms in as well.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyRules,
    testing::Values(
        // Always the page's, whatever Shift or Ctrl come with them.
        Case{"Backspace", kBackSpace, 0, false, N}, Case{"Enter", kReturn, 0, false, N},
        Case{"keypad Enter", kKpEnter, 0, false, N}, Case{"Ctrl+Enter", kReturn, kCtrl, true, N},
        Case{"Left", kLeft, 0, false, N}, Case{"Shift+Right", kRight, kShift, false, N},
        Case{"Ctrl+Left", kLeft, kCtrl, false, N},
        // With Alt they are system keys, which the accelerators see first.
        Case{"Alt+Left", kLeft, kAlt, false, BrowserCommand::Back},
        Case{"Alt+Right", kRight, kAlt, false, BrowserCommand::Forward},
        Case{"Alt+keypad Left", kKpLeft, kAlt, false, BrowserCommand::Back},
        Case{"Alt+keypad Right", kKpRight, kAlt, false, BrowserCommand::Forward},
        Case{"Alt+Backspace", kBackSpace, kAlt, false, N},
        Case{"Ctrl+Alt+Left", kLeft, kCtrl | kAlt, false, N},
        Case{"keypad Left", kKpLeft, 0, false, N},
        // Accelerators, with Num Lock not getting in the way.
        Case{"F5", kF5, 0, false, BrowserCommand::Reload},
        Case{"F5 with Num Lock", kF5, kNumLock, false, BrowserCommand::Reload},
        Case{"Ctrl+F5", kF5, kCtrl, false, BrowserCommand::ReloadBypassingCache},
        Case{"Ctrl+R", 'r', kCtrl, false, BrowserCommand::Reload},
        Case{"Ctrl+Shift+R", 'R', kCtrl | kShift, false, BrowserCommand::ReloadBypassingCache},
        Case{"Ctrl+P", 'p', kCtrl, false, BrowserCommand::Print},
        Case{"Ctrl+F", 'f', kCtrl, false, BrowserCommand::Find},
        Case{"Ctrl+J", 'j', kCtrl, false, BrowserCommand::Downloads},
        Case{"Ctrl+W", 'w', kCtrl, false, BrowserCommand::CloseWindow},
        Case{"Ctrl+Shift+W", 'W', kCtrl | kShift, false, N},
        Case{"Ctrl+plus", kPlus, kCtrl | kShift, false, BrowserCommand::ZoomIn},
        Case{"Ctrl+=", kEqual, kCtrl, false, BrowserCommand::ZoomIn},
        Case{"Ctrl+keypad plus", kKpAdd, kCtrl, false, BrowserCommand::ZoomIn},
        Case{"Ctrl+minus", kMinus, kCtrl, false, BrowserCommand::ZoomOut},
        Case{"Ctrl+keypad minus", kKpSubtract, kCtrl, false, BrowserCommand::ZoomOut},
        Case{"Ctrl+0", '0', kCtrl, false, BrowserCommand::ZoomReset},
        // Esc stops a load, and is the page's when nothing loads.
        Case{"Esc while loading", kEscape, 0, true, BrowserCommand::StopLoading},
        Case{"Esc", kEscape, 0, false, N},
        // Not accelerators: they reach the page.
        Case{"plain r", 'r', 0, false, N}, Case{"plain p", 'p', 0, false, N},
        Case{"Alt+P", 'p', kAlt, false, N}, Case{"Ctrl+Alt+R", 'r', kCtrl | kAlt, false, N},
        Case{"Shift+F5", kF5, kShift, false, N}, Case{"F4", kF4, 0, false, N},
        Case{"Tab", kTab, 0, false, N}, Case{"Ctrl+Tab", kTab, kCtrl, false, N},
        Case{"Up", kUp, 0, false, N}, Case{"minus", kMinus, 0, false, N},
        Case{"plus", kPlus, kShift, false, N}));

} // namespace
