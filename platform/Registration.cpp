#include "Registration.h"

#include "platform/browser/EmbeddedWB.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/Timer.h"

namespace telvane {

void RegisterComponentClasses() {
    using namespace telvane::ui;
    RegisterComponentClass<TStatusBar>("TStatusBar");
    RegisterComponentClass<TTimer>("TTimer");
    RegisterComponentClass<browser::TWebBrowser>("TWebBrowser");
    RegisterComponentClass<browser::TEmbeddedWB>("TEmbeddedWB");
}

} // namespace telvane
