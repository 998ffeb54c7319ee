/*
 * Maps one key press to a browser command through a run of tests, the first match winning. The key
 * symbol becomes a virtual key for these tests, while the zoom tests read the raw symbol. No state
 * is kept, so the caller passes in whether a page is loading.
 */
#include "KeyRules.h"

#include "platform/ui/Keys.h"

namespace telvane::browser {

using namespace telvane::ui;

namespace {

// Key symbols that the virtual-key table does not cover.
constexpr unsigned kPlus = 0x2B, kEqual = 0x3D, kMinus = 0x2D, kKpAdd = 0xFFAB,
                   kKpSubtract = 0xFFAD, kKp0 = 0xFFB0, kKpInsert = 0xFF9E;

} // namespace

BrowserCommand AcceleratorFor(unsigned keyval, unsigned modifiers, bool loading) {
    using C = BrowserCommand;
    // Other modifier bits are dropped here, since the exact comparisons below would fail on them.
    const TShiftState mods = ShiftOf(modifiers) & (ssShift | ssCtrl | ssAlt);
    const std::uint16_t vk = VirtualKeyOf(keyval);

    // Text editing, form submission and caret moves.
    if (!(mods & ssAlt)) {
        if (vk == VK_BACK || vk == VK_RETURN) return C::None;
        if ((vk == VK_LEFT || vk == VK_RIGHT) && IsExtendedKey(keyval)) return C::None;
    }

    if (mods == ssAlt && vk == VK_LEFT) return C::Back;
    if (mods == ssAlt && vk == VK_RIGHT) return C::Forward;
    if (vk == VK_F5 && mods == 0) return C::Reload;
    if (vk == VK_F5 && mods == ssCtrl) return C::ReloadBypassingCache;
    if (vk == 'R' && mods == ssCtrl) return C::Reload;
    if (vk == 'R' && mods == (ssCtrl | ssShift)) return C::ReloadBypassingCache;
    if (vk == 'P' && mods == ssCtrl) return C::Print;
    if (vk == 'F' && mods == ssCtrl) return C::Find;
    if (vk == 'J' && mods == ssCtrl) return C::Downloads;
    if (vk == 'W' && mods == ssCtrl) return C::CloseWindow;
    if (vk == VK_ESCAPE && mods == 0 && loading) return C::StopLoading;
    // Shift is ignored because many layouts need it to type a plus: Ctrl+Shift with kPlus leaves
    // ssCtrl after the mask and zooms in.
    if ((mods & ~ssShift) == ssCtrl && (keyval == kPlus || keyval == kEqual || keyval == kKpAdd))
        return C::ZoomIn;
    if (mods == ssCtrl && (keyval == kMinus || keyval == kKpSubtract)) return C::ZoomOut;
    // With Num Lock off, the keypad's 0 key arrives as kKpInsert.
    if (mods == ssCtrl && (keyval == '0' || keyval == kKp0 || keyval == kKpInsert))
        return C::ZoomReset;
    return C::None;
}

} // namespace telvane::browser
