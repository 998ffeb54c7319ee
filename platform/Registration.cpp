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
    RegisterComponentClass<TStatusBar>("TStatusBar");
    RegisterComponentClass<TTimer>("TTimer");
    RegisterComponentClass<browser::TWebBrowser>("TWebBrowser");
    RegisterComponentClass<browser::TEmbeddedWB>("TEmbeddedWB");
    RegisterComponentClass<controls::TRzLabel>("TRzLabel");
    RegisterComponentClass<controls::TRzBitBtn>("TRzBitBtn");
    RegisterComponentClass<skin::TSkinData>("TSkinData");
}

} // namespace telvane
