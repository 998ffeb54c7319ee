// Telvane: the desktop front end of the quality-inspection report service.
#include "forms/main/Main_Frm.h"
#include "platform/Registration.h"
#include "platform/browser/BrowserSession.h"
#include "platform/browser/EngineSettings.h"
#include "platform/ui/Application.h"
#include "platform/ui/TextDomain.h"

#include <glib/gi18n-lib.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <utility>

#ifdef TELVANE_TEST_HOOKS
#include "TestHooks.h"
#endif

namespace {

// What the build is and where it keeps the user's data, for --version and --help.
void PrintAbout() {
    const std::string data = std::string(g_get_user_data_dir()) + "/telvane";
    const std::string cache = std::string(g_get_user_cache_dir()) + "/telvane";
    std::printf("Telvane %s\n", TELVANE_VERSION);
    std::printf(_("Report host: %s\n"), TELVANE_REPORT_HOST);
    std::printf(_("Web data: %s (cache: %s)\n"), data.c_str(), cache.c_str());
}

// --version and --help answer on the terminal and end the program; any other argument (a file
// or address the desktop passes) changes nothing.
bool AnswerOptions(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            PrintAbout();
            return true;
        }
        if (std::strcmp(argv[i], "--help") == 0) {
            std::printf(_("Usage: %s [--version | --help]\n"), "telvane");
            std::printf("%s\n", _("Opens the report service in a window of its own; other "
                                  "arguments are ignored."));
            PrintAbout();
            return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    using telvane::ui::TApplication;
#ifndef TELVANE_TEST_HOOKS
    // The test build keeps them, for a developer's look at a test's page.
    telvane_engine_clear_debug_switches();
#endif
    telvane::ui::SetUpTextDomain();
    if (AnswerOptions(argc, argv)) return std::fflush(stdout) == 0 ? 0 : 1;
    auto folders = telvane::browser::BrowserSession::PrepareProcess();
    telvane::RegisterComponentClasses();
    // The desktop identity: the session bus name that makes a second start bring the running
    // copy's window to the front, the desktop entry's name, the Wayland app_id and WM_CLASS.
#ifdef TELVANE_TEST_HOOKS
    const std::string appId = telvane::testhooks::ApplicationId(TELVANE_APP_ID);
#else
    const std::string appId = TELVANE_APP_ID;
#endif
    auto app = std::make_unique<TApplication>(appId.c_str(), TELVANE_APP_ID);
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
