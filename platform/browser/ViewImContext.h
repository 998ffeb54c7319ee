// The page's input method context: GTK's own input method modules, spoken to with the view's
// top-level window as their client window. WebKit's default gives them the view's window, and
// the X input method makes that window native, where a page painted on the processor stays
// white; the top-level window is native already.
#pragma once

#include <webkit2/webkit2.h>

namespace telvane::browser {

// Gives the view a context of its own (the view keeps it).
void UseTopLevelImContext(WebKitWebView* view);
// Whether an input method that shows the engine no pre-edit text (XIM, drawing the composition
// in its own window) has a composition open, as far as the keys it kept tell.
bool ComposesOutOfSight(WebKitInputMethodContext* context);

} // namespace telvane::browser
