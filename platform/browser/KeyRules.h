// Which keys the browser control takes as its own commands before the page sees them. Pure: key
// symbols and modifier bits as GDK passes them.
#pragma once

namespace telvane::browser {

enum class BrowserCommand {
    None,
    Reload,
    ReloadBypassingCache,
    Back,
    Forward,
    Print,
    Find,
    StopLoading,
    ZoomIn,
    ZoomOut,
    ZoomReset,
    Downloads,   // the downloads window
    CloseWindow, // a window the page opened; the main window leaves it to the page
};

// The command a key stands for, or None when the key goes to the page. Backspace, Enter and the
// arrow block's Left and Right always go to the page as ordinary keys; with Alt held the key is
// a system key, which the accelerators see first like any other (Alt+Left goes back).
// keyval: the key symbol; modifiers: the event's modifier mask; loading: whether a page load is
// in progress (Esc stops it then, and reaches the page otherwise).
BrowserCommand AcceleratorFor(unsigned keyval, unsigned modifiers, bool loading);

} // namespace telvane::browser
