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
};

struct KeyRoute {
    // Done instead of giving the key to the page.
    BrowserCommand accelerator = BrowserCommand::None;
    // Done when the page has had the key and left it unhandled.
    BrowserCommand ifUnhandled = BrowserCommand::None;
};

// keyval: the key symbol; modifiers: the event's modifier mask; loading: whether a page load is
// in progress (Esc stops it then, and reaches the page otherwise).
KeyRoute RouteKey(unsigned keyval, unsigned modifiers, bool loading);

} // namespace telvane::browser
