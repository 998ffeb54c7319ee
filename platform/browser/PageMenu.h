// The page's context menu as the program shows it: the engine's items that it keeps, each under
// a label of the program's own catalogue (the engine has none for some of the users' languages),
// and the clerk's own actions after them (print, find, zoom, downloads) with their keys.
#pragma once

#include "KeyRules.h"

#include "platform/ui/GObjectPtr.h"

#include <webkit2/webkit2.h>

#include <string>
#include <vector>

namespace telvane::browser {

class ViewHost;

class PageMenu {
public:
    explicit PageMenu(ViewHost& host);
    ~PageMenu();
    PageMenu(const PageMenu&) = delete;
    PageMenu& operator=(const PageMenu&) = delete;

    // Edits the menu the engine is about to show.
    void Edit(WebKitContextMenu* menu);

    // The items of the menu open now (none when it is closed).
    struct Shown {
        std::string label; // as drawn, without the mnemonic's underline
        std::string keys;  // the key shown beside it ("Ctrl+P"), or ""
        bool separator = false;
    };
    std::vector<Shown> Open() const;

private:
    struct Action {
        BrowserCommand command;
        telvane::ui::GObjectPtr<GSimpleAction> action;
        unsigned key;
        GdkModifierType mods;
        std::string label; // the last one given, to find its item again
    };
    void OnActivate(GSimpleAction* action, GVariant*);
    static gboolean OnMenuShown(GSignalInvocationHint*, guint n, const GValue* params,
                                gpointer self);
    void ShowKeys(GtkMenu* menu);
    void StopWatching();

    ViewHost& host_;
    std::vector<Action> actions_;
    telvane::ui::SignalConnections signals_;
    gulong showHook_ = 0;
};

} // namespace telvane::browser
