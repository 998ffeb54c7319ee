#include "platform/ui/DialogKeys.h"
#include "platform/ui/Keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace telvane::ui::dialogkeys {

// Found by the test framework next to Decision.
void PrintTo(const Decision& d, std::ostream* os) {
    const char* names[] = {"None", "FocusNext", "FocusPrevious", "Click"};
    *os << names[int(d.outcome)] << "(" << d.control << ")";
}

namespace {

// The confirmation dialog's buttons in creation order: OK (0), then Cancel (1, Default).
std::vector<Control> Buttons(bool enterOnOk, bool cancelSetting = false, bool okUsable = true) {
    Control ok{true, okUsable, false, false, enterOnOk};
    Control cancel{true, true, true, cancelSetting, !enterOnOk};
    return {ok, cancel};
}

struct KeyCase {
    const char* name;
    std::uint16_t key;
    TShiftState shift;
    std::vector<Control> controls;
    Decision expected;
};

class DialogKeyRules : public ::testing::TestWithParam<KeyCase> {};

TEST_P(DialogKeyRules, Decide) {
    const KeyCase& c = GetParam();
    EXPECT_EQ(Decide(c.key, c.shift, c.controls), c.expected);
}

const Decision kNone{Outcome::None, -1};
const Decision kNext{Outcome::FocusNext, -1};
const Decision kPrevious{Outcome::FocusPrevious, -1};
Decision Click(int i) {
    return {Outcome::Click, i};
}

INSTANTIATE_TEST_SUITE_P(
    Keys, DialogKeyRules,
    ::testing::Values(
        // Enter presses the Enter button, which follows the focus.
        KeyCase{"EnterOnCancel", VK_RETURN, 0, Buttons(false), Click(1)},
        KeyCase{"EnterOnOk", VK_RETURN, 0, Buttons(true), Click(0)},
        // With a modifier no button takes Enter: it goes on to the preview.
        KeyCase{"ShiftEnter", VK_RETURN, ssShift, Buttons(false), kNone},
        KeyCase{"CtrlEnter", VK_RETURN, ssCtrl, Buttons(false), kNone},
        KeyCase{"AltEnter", VK_RETURN, ssAlt, Buttons(true), kNone},
        // A button that cannot take the focus takes no key.
        KeyCase{"EnterOnUnusableButton", VK_RETURN, 0, Buttons(true, false, false), kNone},
        // Esc only for a button whose Cancel setting is on.
        KeyCase{"EscWithoutCancelButton", VK_ESCAPE, 0, Buttons(false), kNone},
        KeyCase{"EscWithCancelButton", VK_ESCAPE, 0, Buttons(true, true), Click(1)},
        KeyCase{"ShiftEscWithCancelButton", VK_ESCAPE, ssShift, Buttons(false, true), kNone},
        // Enter and Esc are offered in creation order: the first that takes it wins.
        KeyCase{"FirstCancelButtonTakesEsc",
                VK_ESCAPE,
                0,
                {{true, true, false, true, false}, {true, true, true, true, true}},
                Click(0)},
        KeyCase{"LabelsTakeNothing",
                VK_RETURN,
                0,
                {{false, false, false, false, true}, {true, true, true, false, true}},
                Click(1)},
        // Tab without Ctrl and Alt, the arrows without Alt, move the focus.
        KeyCase{"Tab", VK_TAB, 0, Buttons(false), kNext},
        KeyCase{"ShiftTab", VK_TAB, ssShift, Buttons(false), kPrevious},
        KeyCase{"CtrlTab", VK_TAB, ssCtrl, Buttons(false), kNone},
        KeyCase{"AltTab", VK_TAB, ssAlt, Buttons(false), kNone},
        KeyCase{"Right", VK_RIGHT, 0, Buttons(false), kNext},
        KeyCase{"Down", VK_DOWN, 0, Buttons(true), kNext},
        KeyCase{"Left", VK_LEFT, 0, Buttons(false), kPrevious},
        KeyCase{"Up", VK_UP, 0, Buttons(true), kPrevious},
        KeyCase{"ShiftRight", VK_RIGHT, ssShift, Buttons(false), kNext},
        KeyCase{"CtrlUp", VK_UP, ssCtrl, Buttons(false), kPrevious},
        KeyCase{"AltDown", VK_DOWN, ssAlt, Buttons(false), kNone},
        // Other keys are no dialog keys.
        KeyCase{"Space", VK_SPACE, 0, Buttons(false), kNone},
        KeyCase{"Letter", 'A', 0, Buttons(false), kNone}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EnterButton, FollowsTheFocus) {
    std::vector<Control> c = {{false, false, false, false, false}, // a label
                              {true, true, false, false, false},   // OK
                              {true, true, true, false, true}};    // Cancel, Default
    EXPECT_EQ(EnterFlagsAfterFocus(c, 1), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(EnterFlagsAfterFocus(c, 2), (std::vector<bool>{false, false, true}));
    // Focus on something that is not a push button: the Default buttons have it.
    EXPECT_EQ(EnterFlagsAfterFocus(c, 0), (std::vector<bool>{false, false, true}));
    EXPECT_EQ(EnterFlagsAfterFocus(c, -1), (std::vector<bool>{false, false, true}));
}

TEST(ButtonPress, SpaceShowsPressedAndItsReleaseClicks) {
    ButtonPress p;
    EXPECT_TRUE(p.KeyDown(VK_SPACE, 0));
    EXPECT_TRUE(p.ShownPressed());
    EXPECT_TRUE(p.KeyDown(VK_SPACE, 0)); // auto-repeat
    EXPECT_FALSE(p.KeyUp(VK_RETURN));
    EXPECT_TRUE(p.KeyUp(VK_SPACE));
    EXPECT_FALSE(p.ShownPressed());
    EXPECT_FALSE(p.KeyUp(VK_SPACE)); // a second release clicks nothing
}

TEST(ButtonPress, AltSpaceIsNoPress) {
    ButtonPress p;
    EXPECT_FALSE(p.KeyDown(VK_SPACE, ssAlt));
    EXPECT_FALSE(p.ShownPressed());
    EXPECT_FALSE(p.KeyUp(VK_SPACE));
}

TEST(ButtonPress, LosingTheFocusDropsASpacePress) {
    ButtonPress p;
    p.KeyDown(VK_SPACE, 0);
    p.FocusLost();
    EXPECT_FALSE(p.ShownPressed());
    EXPECT_FALSE(p.KeyUp(VK_SPACE));
}

TEST(ButtonPress, MouseClicksOnlyWhenReleasedOverTheButton) {
    ButtonPress p;
    p.MouseDown(true);
    EXPECT_TRUE(p.ShownPressed());
    p.MouseMove(false);
    EXPECT_FALSE(p.ShownPressed());
    EXPECT_TRUE(p.Tracking());
    p.MouseMove(true);
    EXPECT_TRUE(p.ShownPressed());
    EXPECT_TRUE(p.MouseUp(true));
    EXPECT_FALSE(p.Tracking());

    p.MouseDown(true);
    p.MouseMove(false);
    EXPECT_FALSE(p.MouseUp(false));
    EXPECT_FALSE(p.ShownPressed());
    // Moving over the button without a press clicks nothing either.
    p.MouseMove(true);
    EXPECT_FALSE(p.MouseUp(true));
}

} // namespace
} // namespace telvane::ui::dialogkeys
