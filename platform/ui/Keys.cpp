/*
 * Translates a key symbol into a virtual-key code and an extended-key flag, and a modifier mask
 * into a shift state. The functions keep no state and do not call each other, so their order is
 * free. Input they do not know yields 0 or false, not an error.
 */
#include "Keys.h"

namespace telvane::ui {

std::uint16_t VirtualKeyOf(unsigned k) {
    // Both cases of a letter share the capital's code: 'a' and 'A' give 65.
    if (k >= 'a' && k <= 'z') return std::uint16_t(k - 'a' + 'A');
    if ((k >= 'A' && k <= 'Z') || (k >= '0' && k <= '9')) return std::uint16_t(k);
    // The symbols are consecutive, as are the codes: F5 is 0xFFC2, so 112 + 4 gives VK_F5, 116.
    if (k >= 0xFFBE && k <= 0xFFD5) return std::uint16_t(VK_F1 + (k - 0xFFBE)); // F1..F24
    switch (k) {
    case 0xFF08:
        return VK_BACK;
    case 0xFF09:
    case 0xFE20:
        return VK_TAB; // Tab, ISO left tab (Shift+Tab)
    case 0xFF0D:
    case 0xFF8D:
        return VK_RETURN; // Return, keypad Enter
    case 0xFF1B:
        return VK_ESCAPE;
    case 0x0020:
    case 0xFF80:
        return VK_SPACE;
    // From here to Delete the second symbol of each pair is the keypad's; the code is shared, and
    // IsExtendedKey tells the two apart.
    case 0xFF55:
    case 0xFF9A:
        return VK_PRIOR;
    case 0xFF56:
    case 0xFF9B:
        return VK_NEXT;
    case 0xFF57:
    case 0xFF9C:
        return VK_END;
    case 0xFF50:
    case 0xFF95:
        return VK_HOME;
    case 0xFF51:
    case 0xFF96:
        return VK_LEFT;
    case 0xFF52:
    case 0xFF97:
        return VK_UP;
    case 0xFF53:
    case 0xFF98:
        return VK_RIGHT;
    case 0xFF54:
    case 0xFF99:
        return VK_DOWN;
    case 0xFF63:
    case 0xFF9E:
        return VK_INSERT;
    case 0xFFFF:
    case 0xFF9F:
        return VK_DELETE;
    case 0xFFE1:
    case 0xFFE2:
        return VK_SHIFT;
    case 0xFFE3:
    case 0xFFE4:
        return VK_CONTROL;
    case 0xFFE9:
    case 0xFFEA:
        return VK_MENU;
    case 0xFFAB:
        return VK_ADD;
    case 0xFFAD:
        return VK_SUBTRACT;
    default:
        return 0;
    }
}

TShiftState ShiftOf(unsigned m) {
    // Bits 8 to 10 are the mouse buttons held. Other bits, such as Caps Lock, are ignored.
    TShiftState s = 0;
    if (m & (1u << 0)) s |= ssShift;
    if (m & (1u << 2)) s |= ssCtrl;
    if (m & (1u << 3)) s |= ssAlt;
    if (m & (1u << 8)) s |= ssLeft;
    if (m & (1u << 9)) s |= ssMiddle;
    if (m & (1u << 10)) s |= ssRight;
    return s;
}

bool IsExtendedKey(unsigned k) {
    switch (k) {
    case 0xFF51:
    case 0xFF52:
    case 0xFF53:
    case 0xFF54: // the arrow block, not the keypad
    case 0xFF50:
    case 0xFF57:
    case 0xFF55:
    case 0xFF56:
    case 0xFF63:
    case 0xFFFF:
    // Keypad Enter; the main Return, 0xFF0D, has the same virtual-key code but gives false.
    case 0xFF8D:
        return true;
    default:
        return false;
    }
}

} // namespace telvane::ui
