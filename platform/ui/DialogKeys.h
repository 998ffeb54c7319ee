// How a dialog-style form treats Tab, the arrows, Enter and Esc, which button Enter presses, and
// how a push button turns Space and the mouse into a click. Pure: no toolkit, so the rules are
// tested headless; the form and the buttons apply the outcomes to real widgets.
#pragma once

#include "Component.h"

#include <cstdint>
#include <vector>

namespace telvane::ui {

// A control that takes part in dialog keys: Tab and the arrows move the focus away from it, and
// Enter and Esc are offered to it (push buttons). A form handles dialog keys only while the focus
// is on one of these; any other focused control (the web view) gets every key itself.
class DialogControl {
public:
    virtual ~DialogControl() = default;
    virtual bool IsPushButton() const = 0;
    // Visible, enabled and a tab stop.
    virtual bool CanTakeFocus() const = 0;
    virtual bool IsDefault() const = 0;
    virtual bool IsCancel() const = 0;
    virtual bool IsEnterButton() const = 0;
    virtual void SetEnterButton(bool on) = 0;
    // What a mouse click, Enter or Space does.
    virtual void Click() = 0;
};

namespace dialogkeys {

// One control as the rules see it, in the form's creation order.
struct Control {
    bool pushButton = false;
    bool canFocus = false;
    bool isDefault = false;
    bool cancel = false;
    bool enterButton = false;
};

enum class Outcome {
    None,          // not a dialog key here: it goes on to the preview and the focused control
    FocusNext,     // the key goes no further
    FocusPrevious, // the key goes no further
    Click,         // controls[control] clicks itself; the key goes no further
};

struct Decision {
    Outcome outcome = Outcome::None;
    int control = -1;
    bool operator==(const Decision&) const = default;
};

// The first stage of a key press (virtual-key code, shift state) on a dialog-style form.
Decision Decide(std::uint16_t key, TShiftState shift, const std::vector<Control>& controls);

// The Enter-button flag of every control after the focus moved to controls[focused] (-1: to a
// control that is not one of these): only a focused push button has it, otherwise every push
// button whose Default is on.
std::vector<bool> EnterFlagsAfterFocus(const std::vector<Control>& controls, int focused);

// One push button's press-and-release: Space or the left mouse button shows it pressed; releasing
// Space, or the mouse over the button, clicks it. Losing the focus drops a press unclicked.
class ButtonPress {
public:
    // Returns true when the key starts a press (Space without Alt).
    bool KeyDown(std::uint16_t key, TShiftState shift);
    // Returns true when the release clicks.
    bool KeyUp(std::uint16_t key);
    void MouseDown(bool inside);
    void MouseMove(bool inside);
    bool MouseUp(bool inside);
    void FocusLost();

    bool ShownPressed() const { return space_ || (mouse_ && inside_); }
    bool Tracking() const { return space_ || mouse_; }

private:
    bool space_ = false;
    bool mouse_ = false;
    bool inside_ = false;
};

} // namespace dialogkeys
} // namespace telvane::ui
