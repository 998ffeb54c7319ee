// Telvane: the desktop front end of the quality-inspection report service.
#include "forms/main/Main_Frm.h"
#include "platform/Registration.h"
#include "platform/browser/BrowserSession.h"
#include "platform/ui/Application.h"
#include "platform/ui/TextDomain.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <utility>

#ifdef TELVANE_TEST_HOOKS
#include "TestHooks.h"
#endif

namespace {
// The desktop identity: the session bus name that makes a second start bring the running copy's
// window to the front, and the desktop entry's name.
constexpr const char* kApplicationId = "example.kestrune.Telvane";
} // namespace

int main() {
    using telvane::ui::TApplication;
    telvane::ui::SetUpTextDomain();
    auto folders = telvane::browser::BrowserSession::PrepareProcess();
    telvane::RegisterComponentClasses();
#ifdef TELVANE_TEST_HOOKS
    const std::string appId = telvane::testhooks::ApplicationId(kApplicationId);
#else
    const std::string appId = kApplicationId;
#endif
    auto app = std::make_unique<TApplication>(appId.c_str(), "telvane");
    telvane::browser::BrowserSession::KeepEnvironmentCheck(std::move(folders));
#ifdef TELVANE_TEST_HOOKS
    // Its choices are the application's state.
    telvane::testhooks::Install();
#endif
    int status = 0;
    try {
        app->Initialize();
        if (app->HandedOver()) return 0; // the running copy's window has come to the front
        app->SetTitle("Telvane");
        app->CreateForm(Form_Main);
#ifdef TELVANE_TEST_HOOKS
        telvane::testhooks::Started();
#endif
        app->Run();
    } catch (const std::exception& e) {
        // The main window could not be made: say so rather than run half-built.
        std::fprintf(stderr, "telvane: %s\n", e.what());
        if (gtk_init_check(nullptr, nullptr)) app->ShowException(e);
        status = 1;
    }
    app.reset(); // the windows and the engine go before the process ends
    return status;
}
