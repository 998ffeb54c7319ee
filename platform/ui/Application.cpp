#include "Application.h"

#include "ErrorText.h"
#include "FontAlias.h"
#include "Form.h"

#include <glib-unix.h>

#include <cstdio>
#include <stdexcept>

namespace telvane::ui {

TApplication* Application = nullptr;

void HandleCallbackException() noexcept {
    if (Application) {
        Application->HandleException();
        return;
    }
    try {
        throw;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "Unknown error\n");
    }
}

TApplication::TApplication(const char* appId, const char* programName) : TComponent(nullptr) {
    Application = this;
    g_set_prgname(programName);
    // Several copies may run at once; each keeps its own windows.
    app_ = gtk_application_new(appId, G_APPLICATION_NON_UNIQUE);
    g_object_set(app_, "register-session", TRUE, nullptr);
}

TApplication::~TApplication() {
    signals_.DisconnectAll();
    // Forms go in reverse order of creation, while the toolkit still runs.
    while (!Components().empty())
        delete Components().back();
    mainForm_ = nullptr;
    if (loop_) g_main_loop_unref(loop_);
    g_object_unref(app_);
    Application = nullptr;
}

static gboolean OnTerminationSignal(gpointer data) {
    static_cast<TApplication*>(data)->Terminate();
    return G_SOURCE_CONTINUE;
}

namespace {

// The interface font of the stored layouts, served by a Song-style CJK serif.
void RegisterInterfaceFonts() {
    RegisterFontAlias("\u5B8B\u4F53", {"Noto Serif CJK SC", "Noto Serif CJK", "AR PL UMing CN",
                                       "Noto Sans CJK SC", "WenQuanYi Zen Hei"});
}

// The program's icon, resource MAINICON: one image a size.
void LoadMainIcon() {
    char** names =
        g_resources_enumerate_children("/app/MAINICON/", G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
    if (!names) return;
    GList* list = nullptr;
    for (char** n = names; *n; ++n) {
        std::string path = std::string("/app/MAINICON/") + *n;
        if (GdkPixbuf* p = gdk_pixbuf_new_from_resource(path.c_str(), nullptr))
            list = g_list_append(list, p);
    }
    g_strfreev(names);
    gtk_window_set_default_icon_list(list);
    g_list_free_full(list, g_object_unref);
}

} // namespace

void TApplication::Initialize() {
    RegisterInterfaceFonts();
    if (!gtk_init_check(nullptr, nullptr))
        throw std::runtime_error("Cannot open the display (is DISPLAY set?)");
    GError* error = nullptr;
    if (!g_application_register(G_APPLICATION(app_), nullptr, &error)) {
        // Without a session bus the program still works, only without session management.
        std::fprintf(stderr, "telvane: %s\n", error->message);
        g_error_free(error);
    }
    signals_.Connect<&TApplication::OnQueryEnd>(app_, "query-end", this);
    LoadMainIcon();
    // Nobody can answer a termination signal, so it ends the program as a confirmed close does.
    g_unix_signal_add(SIGTERM, OnTerminationSignal, this);
    g_unix_signal_add(SIGINT, OnTerminationSignal, this);
    g_unix_signal_add(SIGHUP, OnTerminationSignal, this);
}

void TApplication::SetTitle(const std::string& title) {
    title_ = title;
    g_set_application_name(title.c_str());
}

void TApplication::Run() {
    if (mainForm_) {
        gtk_application_add_window(app_, mainForm_->Window());
        mainForm_->Show();
    }
    if (!loop_) loop_ = g_main_loop_new(nullptr, FALSE);
    while (!terminated_)
        g_main_loop_run(loop_);
}

void TApplication::Terminate() {
    terminated_ = true;
    if (loop_) g_main_loop_quit(loop_);
    for (TForm* f : TForm::AllForms())
        f->WakeModalLoop();
}

void TApplication::OnQueryEnd(GtkApplication*) {
    if (OnQueryEndSession && !OnQueryEndSession()) {
        GtkWindow* w = mainForm_ ? mainForm_->Window() : nullptr;
        gtk_application_inhibit(app_, w, GTK_APPLICATION_INHIBIT_LOGOUT,
                                "The user chose to keep working");
    }
}

void TApplication::ShowException(const std::string& message) {
    if (showingException_) {
        std::fprintf(stderr, "%s\n", message.c_str());
        return;
    }
    showingException_ = true;
    GtkWindow* parent = nullptr;
    for (TForm* f : TForm::AllForms())
        if (gtk_widget_get_visible(f->Widget())) parent = f->Window();
    std::string text = ErrorDisplayText(message);
    GtkWidget* dlg = gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR,
                                            GTK_BUTTONS_OK, "%s", text.c_str());
    gtk_window_set_title(GTK_WINDOW(dlg), title_.c_str());
    gtk_dialog_run(GTK_DIALOG(dlg));
    gtk_widget_destroy(dlg);
    showingException_ = false;
}

void TApplication::ShowException(const std::exception& e) {
    ShowException(std::string(e.what()));
}

void TApplication::HandleException() {
    try {
        throw;
    } catch (const std::exception& e) {
        ShowException(e);
    } catch (...) {
        ShowException(std::string("Unknown error"));
    }
}

} // namespace telvane::ui
