// Telvane: the desktop front end of the quality-inspection report service.
#include "forms/main/Main_Frm.h"
#include "platform/Registration.h"
#include "platform/browser/BrowserSession.h"
#include "platform/ui/Application.h"
#include "platform/ui/TextDomain.h"

#include <cstdio>
#include <exception>
#include <memory>

#ifdef TELVANE_TEST_HOOKS
#include "TestHooks.h"
#endif

int main() {
    using telvane::ui::TApplication;
    telvane::ui::SetUpTextDomain();
    telvane::browser::BrowserSession::PrepareProcess();
    telvane::RegisterComponentClasses();
    auto app = std::make_unique<TApplication>("example.kestrune.Telvane", "telvane");
#ifdef TELVANE_TEST_HOOKS
    // Its choices are the application's state.
    telvane::testhooks::Install();
#endif
    int status = 0;
    try {
        app->Initialize();
        app->SetTitle("Telvane");
        app->CreateForm(Form_Main);
#ifdef TELVANE_TEST_HOOKS
        telvane::testhooks::Started();
#endif
        app->Run();
        status = app->ExitStatus();
    } catch (const std::exception& e) {
        // The main window could not be made: say so rather than run half-built.
        std::fprintf(stderr, "telvane: %s\n", e.what());
        if (gtk_init_check(nullptr, nullptr)) app->ShowException(e);
        status = 1;
    }
    app.reset(); // the windows and the engine go before the process ends
    return status;
}
