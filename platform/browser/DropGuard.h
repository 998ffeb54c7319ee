// What the engine does with a drop that the page does not take: it loads the dropped address
// or file in place of the page (a dropped HTML file runs its script). The guard leaves the
// page's own drops alone (a file into a file field, plain text into a text field, a page that
// takes drops itself) and turns every other drop into nothing.
#pragma once

#include <webkit2/webkit2.h>

namespace telvane::browser {

// Every page of the view and of the views that share its content (the windows it opens).
void GuardDrops(WebKitWebView* view);

} // namespace telvane::browser
