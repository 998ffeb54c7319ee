/*
 * Registers the component types by class, so that a form's stored layout can create them; it has
 * to run before the first form is built, and a new component type needs its line here.
 */
#include "Registration.h"

#include "platform/browser/EmbeddedWB.h"
#include "platform/controls/RzBitBtn.h"
#include "platform/controls/RzLabel.h"
#include "platform/skin/SkinData.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/Timer.h"

namespace telvane {

void RegisterComponentClasses() {
    using namespace telvane::ui;
    RegisterComponentClass<TStatusBar>();
    RegisterComponentClass<TTimer>();
    RegisterComponentClass<browser::TWebBrowser>();
    RegisterComponentClass<browser::TEmbeddedWB>();
    RegisterComponentClass<controls::TRzLabel>();
    RegisterComponentClass<controls::TRzBitBtn>();
    RegisterComponentClass<skin::TSkinData>();
}

} // namespace telvane
