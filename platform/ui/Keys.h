// Virtual-key codes and shift states from the keyboard's key symbols. Pure: the numbers are the
// X key symbols and modifier bits, which GDK passes through unchanged.
#pragma once

#include "Component.h"

#include <cstdint>

namespace telvane::ui {

constexpr std::uint16_t VK_BACK = 8, VK_TAB = 9, VK_RETURN = 13, VK_SHIFT = 16, VK_CONTROL = 17,
                        VK_MENU = 18, VK_ESCAPE = 27, VK_SPACE = 32, VK_PRIOR = 33, VK_NEXT = 34,
                        VK_END = 35, VK_HOME = 36, VK_LEFT = 37, VK_UP = 38, VK_RIGHT = 39,
                        VK_DOWN = 40, VK_INSERT = 45, VK_DELETE = 46, VK_F1 = 112, VK_F5 = 116,
                        VK_ADD = 107, VK_SUBTRACT = 109;

// 0 when the key has no virtual-key code.
std::uint16_t VirtualKeyOf(unsigned keyval);
TShiftState ShiftOf(unsigned modifierMask);
// Keypad Enter and the extended arrows come from the extended keys.
bool IsExtendedKey(unsigned keyval);

} // namespace telvane::ui
