/*
 * Holds the keyboard and mouse rules of dialogs as plain functions over a list of control
 * descriptions. Decide answers with an outcome and, for a click, an index into that list, so the
 * caller must keep its own list in the same order. ButtonPress instead remembers one button's
 * press between events.
 */
#include "DialogKeys.h"

#include "Keys.h"

namespace telvane::ui::dialogkeys {

Decision Decide(std::uint16_t key, TShiftState shift, const std::vector<Control>& controls) {
    const bool shiftHeld = shift & ssShift, ctrl = shift & ssCtrl, alt = shift & ssAlt;
    switch (key) {
    case VK_TAB:
        if (ctrl || alt) return {};
        return {shiftHeld ? Outcome::FocusPrevious : Outcome::FocusNext, -1};
    case VK_RIGHT:
    case VK_DOWN:
        if (alt) return {};
        return {Outcome::FocusNext, -1};
    case VK_LEFT:
    case VK_UP:
        if (alt) return {};
        return {Outcome::FocusPrevious, -1};
    case VK_RETURN:
    case VK_ESCAPE:
        if (shiftHeld || ctrl || alt) return {};
        // The first match in list order wins, and a button that cannot take the focus is passed
        // over.
        for (size_t i = 0; i < controls.size(); ++i) {
            const Control& c = controls[i];
            if (!c.pushButton || !c.canFocus) continue;
            if (key == VK_RETURN ? c.enterButton : c.cancel) return {Outcome::Click, int(i)};
        }
        return {};
    default:
        return {};
    }
}

std::vector<bool> EnterFlagsAfterFocus(const std::vector<Control>& controls, int focused) {
    std::vector<bool> flags(controls.size(), false);
    // An index of -1, one out of range or a control that is not a push button all fall back to the
    // isDefault flags.
    bool toButton =
        focused >= 0 && size_t(focused) < controls.size() && controls[size_t(focused)].pushButton;
    for (size_t i = 0; i < controls.size(); ++i) {
        if (!controls[i].pushButton) continue;
        flags[i] = toButton ? int(i) == focused : controls[i].isDefault;
    }
    return flags;
}

bool ButtonPress::KeyDown(std::uint16_t key, TShiftState shift) {
    if (key != VK_SPACE || (shift & ssAlt)) return false;
    space_ = true;
    return true;
}

bool ButtonPress::KeyUp(std::uint16_t key) {
    // A release without a press begun here, or after FocusLost, does not click.
    if (key != VK_SPACE || !space_) return false;
    space_ = false;
    return true;
}

void ButtonPress::MouseDown(bool inside) {
    mouse_ = true;
    inside_ = inside;
}

void ButtonPress::MouseMove(bool inside) {
    inside_ = inside;
}

bool ButtonPress::MouseUp(bool inside) {
    // Both are needed: the press began on this button and the pointer is over it at release.
    bool click = mouse_ && inside;
    mouse_ = false;
    inside_ = inside;
    return click;
}

void ButtonPress::FocusLost() {
    space_ = false;
}

} // namespace telvane::ui::dialogkeys
