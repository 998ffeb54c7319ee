#include "KeyRules.h"

#include "platform/ui/Keys.h"

namespace telvane::browser {

using namespace telvane::ui;

namespace {

// Key symbols that the virtual-key table does not cover.
constexpr unsigned kPlus = 0x2B, kEqual = 0x3D, kMinus = 0x2D, kKpAdd = 0xFFAB,
                   kKpSubtract = 0xFFAD, kKp0 = 0xFFB0, kKpInsert = 0xFF9E;

} // namespace

KeyRoute RouteKey(unsigned keyval, unsigned modifiers, bool loading) {
    using C = BrowserCommand;
    const TShiftState mods = ShiftOf(modifiers) & (ssShift | ssCtrl | ssAlt);
    const std::uint16_t vk = VirtualKeyOf(keyval);
    KeyRoute r;

    // These always go to the page as ordinary keys (text editing, form submission, caret moves).
    if (vk == VK_BACK || vk == VK_RETURN) return r;
    if ((vk == VK_LEFT || vk == VK_RIGHT) && IsExtendedKey(keyval)) {
        if (mods == ssAlt) r.ifUnhandled = vk == VK_LEFT ? C::Back : C::Forward;
        return r;
    }

    if (mods == ssAlt && (vk == VK_LEFT || vk == VK_RIGHT))
        r.accelerator = vk == VK_LEFT ? C::Back : C::Forward;
    else if (vk == VK_F5 && mods == 0)
        r.accelerator = C::Reload;
    else if (vk == VK_F5 && mods == ssCtrl)
        r.accelerator = C::ReloadBypassingCache;
    else if (vk == 'R' && mods == ssCtrl)
        r.accelerator = C::Reload;
    else if (vk == 'R' && mods == (ssCtrl | ssShift))
        r.accelerator = C::ReloadBypassingCache;
    else if (vk == 'P' && mods == ssCtrl)
        r.accelerator = C::Print;
    else if (vk == 'F' && mods == ssCtrl)
        r.accelerator = C::Find;
    else if (vk == VK_ESCAPE && mods == 0 && loading)
        r.accelerator = C::StopLoading;
    else if ((mods & ~ssShift) == ssCtrl &&
             (keyval == kPlus || keyval == kEqual || keyval == kKpAdd))
        r.accelerator = C::ZoomIn;
    else if (mods == ssCtrl && (keyval == kMinus || keyval == kKpSubtract))
        r.accelerator = C::ZoomOut;
    else if (mods == ssCtrl && (keyval == '0' || keyval == kKp0 || keyval == kKpInsert))
        r.accelerator = C::ZoomReset;
    return r;
}

} // namespace telvane::browser
