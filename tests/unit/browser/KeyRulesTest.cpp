#include "platform/browser/KeyRules.h"

#include <gtest/gtest.h>

using telvane::browser::BrowserCommand;
using telvane::browser::KeyRoute;
using telvane::browser::RouteKey;

namespace {

// GDK's modifier bits and the key symbols used below.
constexpr unsigned kShift = 1u << 0, kCtrl = 1u << 2, kAlt = 1u << 3, kNumLock = 1u << 4;
constexpr unsigned kBackSpace = 0xFF08, kTab = 0xFF09, kReturn = 0xFF0D, kKpEnter = 0xFF8D,
                   kEscape = 0xFF1B, kLeft = 0xFF51, kRight = 0xFF53, kUp = 0xFF52,
                   kKpLeft = 0xFF96, kKpRight = 0xFF98, kF5 = 0xFFC2, kF4 = 0xFFC1, kPlus = 0x2B,
                   kEqual = 0x3D, kMinus = 0x2D, kKpAdd = 0xFFAB, kKpSubtract = 0xFFAD;

struct Case {
    const char* what;
    unsigned keyval, modifiers;
    bool loading;
    BrowserCommand accelerator, ifUnhandled;
};

constexpr auto N = BrowserCommand::None;

class KeyRules : public testing::TestWithParam<Case> {};

TEST_P(KeyRules, Routes) {
    const Case& c = GetParam();
    KeyRoute r = RouteKey(c.keyval, c.modifiers, c.loading);
    EXPECT_EQ(int(r.accelerator), int(c.accelerator)) << c.what;
    EXPECT_EQ(int(r.ifUnhandled), int(c.ifUnhandled)) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyRules,
    testing::Values(
        // Always the page's, whatever modifiers come with them.
        Case{"Backspace", kBackSpace, 0, false, N, N},
        Case{"Alt+Backspace", kBackSpace, kAlt, false, N, N},
        Case{"Enter", kReturn, 0, false, N, N}, Case{"keypad Enter", kKpEnter, 0, false, N, N},
        Case{"Ctrl+Enter", kReturn, kCtrl, true, N, N}, Case{"Left", kLeft, 0, false, N, N},
        Case{"Shift+Right", kRight, kShift, false, N, N},
        // The arrow block's Alt+Left/Right go to the page and navigate only if it leaves them.
        Case{"Alt+Left", kLeft, kAlt, false, N, BrowserCommand::Back},
        Case{"Alt+Right", kRight, kAlt, false, N, BrowserCommand::Forward},
        Case{"Ctrl+Alt+Left", kLeft, kCtrl | kAlt, false, N, N},
        // The keypad's arrows are not the extended keys: the accelerator takes them first.
        Case{"Alt+keypad Left", kKpLeft, kAlt, false, BrowserCommand::Back, N},
        Case{"Alt+keypad Right", kKpRight, kAlt, false, BrowserCommand::Forward, N},
        Case{"keypad Left", kKpLeft, 0, false, N, N},
        // Accelerators, with Num Lock not getting in the way.
        Case{"F5", kF5, 0, false, BrowserCommand::Reload, N},
        Case{"F5 with Num Lock", kF5, kNumLock, false, BrowserCommand::Reload, N},
        Case{"Ctrl+F5", kF5, kCtrl, false, BrowserCommand::ReloadBypassingCache, N},
        Case{"Ctrl+R", 'r', kCtrl, false, BrowserCommand::Reload, N},
        Case{"Ctrl+Shift+R", 'R', kCtrl | kShift, false, BrowserCommand::ReloadBypassingCache, N},
        Case{"Ctrl+P", 'p', kCtrl, false, BrowserCommand::Print, N},
        Case{"Ctrl+F", 'f', kCtrl, false, BrowserCommand::Find, N},
        Case{"Ctrl+plus", kPlus, kCtrl | kShift, false, BrowserCommand::ZoomIn, N},
        Case{"Ctrl+=", kEqual, kCtrl, false, BrowserCommand::ZoomIn, N},
        Case{"Ctrl+keypad plus", kKpAdd, kCtrl, false, BrowserCommand::ZoomIn, N},
        Case{"Ctrl+minus", kMinus, kCtrl, false, BrowserCommand::ZoomOut, N},
        Case{"Ctrl+keypad minus", kKpSubtract, kCtrl, false, BrowserCommand::ZoomOut, N},
        Case{"Ctrl+0", '0', kCtrl, false, BrowserCommand::ZoomReset, N},
        // Esc stops a load, and is the page's when nothing loads.
        Case{"Esc while loading", kEscape, 0, true, BrowserCommand::StopLoading, N},
        Case{"Esc", kEscape, 0, false, N, N},
        // Not accelerators: they reach the page.
        Case{"plain r", 'r', 0, false, N, N}, Case{"plain p", 'p', 0, false, N, N},
        Case{"Alt+P", 'p', kAlt, false, N, N}, Case{"Ctrl+Alt+R", 'r', kCtrl | kAlt, false, N, N},
        Case{"Shift+F5", kF5, kShift, false, N, N}, Case{"F4", kF4, 0, false, N, N},
        Case{"Tab", kTab, 0, false, N, N}, Case{"Ctrl+Tab", kTab, kCtrl, false, N, N},
        Case{"Up", kUp, 0, false, N, N}, Case{"minus", kMinus, 0, false, N, N},
        Case{"plus", kPlus, kShift, false, N, N}));

} // namespace
