// Standard dialogs that take the activation from a watched window (the main window, the pane's
// own windows) get the application's icon and a caption rewritten by RetitledCaption, with the
// application title. The watched window's own handling of the change goes on unchanged.
#pragma once

#include <gtk/gtk.h>

#include <vector>

namespace telvane::browser {

class DialogRetitler {
public:
    static void Watch(GtkWindow* window);
    static void Unwatch(GtkWindow* window);
    // How many dialogs have been retitled so far (the test build's probe).
    static int RetitledCount();
};

} // namespace telvane::browser
