#include "Application.h"
#include "WindowSystem.h"

#include "ErrorText.h"
#include "FontAlias.h"
#include "Form.h"
#include "ResourceImage.h"

#include <glib-unix.h>
#include <glib/gi18n-lib.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <utility>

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
        std::fprintf(stderr, "%s\n", _("Unknown error"));
    }
}

TApplication::TApplication(const char* appId, const char* programName) : TComponent(nullptr) {
    Application = this;
    // The Wayland app_id and the window class's first part come from it.
    g_set_prgname(programName);
    // One copy a desktop session: a second start brings the first one's window to the front.
    app_ = gtk_application_new(appId, G_APPLICATION_DEFAULT_FLAGS);
    g_object_set(app_, "register-session", TRUE, nullptr);
}

TApplication::~TApplication() {
    FinishBackgroundWork();
    if (registerSource_) g_source_remove(registerSource_);
    if (registerDeadline_) g_source_remove(registerDeadline_);
    for (guint id : signalSources_)
        g_source_remove(id);
    signals_.DisconnectAll();
    for (auto& box : notices_)
        gtk_widget_destroy(box.get());
    notices_.clear();
    sessionClient_.reset();
    // Forms go in reverse order of creation, while the toolkit still runs; then what the forms'
    // views and windows used (the engine's objects among it).
    while (!Components().empty())
        delete Components().back();
    mainForm_ = nullptr;
    DestroyStates();
    if (loop_) g_main_loop_unref(loop_);
    g_object_unref(app_);
    Application = nullptr;
}

void TApplication::DestroyStates() {
    // Each goes out of the list before it is destroyed: one that looks itself up as it goes
    // finds nothing, and one it makes meanwhile goes too.
    while (!states_.empty()) {
        std::unique_ptr<StateBase> last = std::move(states_.back());
        states_.pop_back();
        last.reset();
    }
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
        if (GdkPixbuf* p = PixbufFromResource(path, nullptr)) list = g_list_append(list, p);
    }
    g_strfreev(names);
    gtk_window_set_default_icon_list(list);
    g_list_free_full(list, g_object_unref);
}

// Reading fontconfig's configuration and caches takes the GUI thread some 8 ms; a worker does it
// while that thread opens the display and builds the forms, which ask for no font until they are
// shown. Only fontconfig: a GObject type first used on two threads at once can deadlock the type
// system (the icon's decoding here once did).
gpointer PrepareInBackground(gpointer) {
    RegisterInterfaceFonts();
    return nullptr;
}

} // namespace

void TApplication::FinishBackgroundWork() {
    if (!backgroundWork_) return;
    g_thread_join(backgroundWork_);
    backgroundWork_ = nullptr;
}

void TApplication::Initialize() {
    if (!backgroundWork_)
        backgroundWork_ = g_thread_new("telvane-prepare", PrepareInBackground, nullptr);
    if (!gtk_init_check(nullptr, nullptr))
        throw std::runtime_error(_("Cannot open the display (is DISPLAY set?)"));
    // X11's WM_CLASS as a whole the program's name: the toolkit would capitalise its second part.
    gdk_set_program_class(g_get_prgname());
    ForgiveWindowsDestroyedOutside();
    if (HandOverToRunningCopy()) {
        handedOver_ = true;
        return;
    }
    signals_.Connect<&TApplication::OnQueryEnd>(app_, "query-end", this);
    signals_.Connect<&TApplication::OnActivate>(app_, "activate", this);
    LoadMainIcon();
    // Nobody can answer a termination signal, so it ends the program as a confirmed close does.
    for (int signum : {SIGTERM, SIGINT, SIGHUP})
        signalSources_.push_back(g_unix_signal_add(signum, OnTerminationSignal, this));
}

void TApplication::SetTitle(const std::string& title) {
    title_ = title;
    g_set_application_name(title.c_str());
}

bool TApplication::HandOverToRunningCopy() {
    // Only asked of the bus first: registering makes the first copy the primary one at once,
    // with the session manager's calls that the first frame should not wait for.
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus) return false; // no desktop session: this copy runs on its own
    const char* id = g_application_get_application_id(G_APPLICATION(app_));
    GVariant* owned = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "NameHasOwner", g_variant_new("(s)", id), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE,
        2000, nullptr, nullptr);
    gboolean running = FALSE;
    if (owned) {
        g_variant_get(owned, "(b)", &running);
        g_variant_unref(owned);
    }
    g_object_unref(bus);
    if (!running) return false;
    GError* error = nullptr;
    if (!g_application_register(G_APPLICATION(app_), nullptr, &error)) {
        std::fprintf(stderr, "telvane: %s\n", error->message);
        g_error_free(error);
        return false;
    }
    // The other copy ended meanwhile: this one is the first now, registered early.
    if (!g_application_get_is_remote(G_APPLICATION(app_))) return false;
    // As a second copy's run: the running copy is activated, with this start's startup
    // notification id (X11) or activation token (Wayland) that GTK adds, which lets it take the
    // focus; the request is sent before it returns, and this copy leaves the bus.
    char* argv[] = {const_cast<char*>(g_get_prgname()), nullptr};
    g_application_run(G_APPLICATION(app_), 1, argv);
    return true;
}

void TApplication::OnActivate(GApplication*) {
    // GTK has taken the new start's startup id or activation token from the request, which the
    // window's presentation hands to the window manager or compositor.
    if (mainForm_ && !terminated_) gtk_window_present(mainForm_->Window());
}

void TApplication::RegisterWithSession() {
    if (registrationTried_) return;
    registrationTried_ = true;
    if (registerSource_) g_source_remove(registerSource_);
    if (registerDeadline_) g_source_remove(registerDeadline_);
    registerSource_ = registerDeadline_ = 0;
    GError* error = nullptr;
    if (!g_application_get_is_registered(G_APPLICATION(app_)) &&
        !g_application_register(G_APPLICATION(app_), nullptr, &error)) {
        // Without a session bus the program still works, only without session management.
        std::fprintf(stderr, "telvane: %s\n", error->message);
        g_error_free(error);
        return;
    }
    // Another copy started while this one's first frame was coming, and took the name: both run
    // on, this one without the session's management.
    if (g_application_get_is_remote(G_APPLICATION(app_))) return;
    if (mainForm_) gtk_application_add_window(app_, mainForm_->Window());
    // Joined once the session's end is heard.
    WatchSessionEnd();
}

namespace {
// The longest the session registration waits for the start-up holds after the first frame.
constexpr guint kStartupHoldLimitMs = 3000;
} // namespace

gboolean TApplication::RegisterThunk(gpointer self) {
    auto* app = static_cast<TApplication*>(self);
    app->registerSource_ = app->registerDeadline_ = 0;
    Guarded([app] { app->RegisterWithSession(); });
    return G_SOURCE_REMOVE;
}

void TApplication::RegisterWhenSettled() {
    if (registrationTried_ || !mainFormDrawn_) return;
    if (startupHolds_ == 0) {
        if (!registerSource_)
            registerSource_ =
                g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, RegisterThunk, this, nullptr);
    } else if (!registerDeadline_) {
        registerDeadline_ = g_timeout_add(kStartupHoldLimitMs, RegisterThunk, this);
    }
}

void TApplication::HoldStartup() {
    ++startupHolds_;
}

void TApplication::ReleaseStartup() {
    if (startupHolds_ > 0 && --startupHolds_ == 0) RegisterWhenSettled();
}

gboolean TApplication::OnMainFormDrawn(GtkWidget*, cairo_t*) {
    signals_.Disconnect(std::exchange(firstDrawHandler_, 0));
    mainFormDrawn_ = true;
    ShowNotices();
    RegisterWhenSettled();
    return FALSE;
}

void TApplication::Tell(const std::string& message) {
    pendingNotices_.push_back(message);
    if (mainFormDrawn_) ShowNotices();
}

void TApplication::ShowNotices() {
    if (pendingNotices_.empty() || terminated_) return;
    std::string text;
    for (const std::string& m : pendingNotices_)
        text += (text.empty() ? "" : "\n\n") + m;
    pendingNotices_.clear();
    GtkWindow* parent = mainForm_ ? mainForm_->Window() : nullptr;
    GtkWidget* box =
        gtk_message_dialog_new(parent, GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_WARNING,
                               GTK_BUTTONS_OK, "%s", text.c_str());
    gtk_window_set_title(GTK_WINDOW(box), title_.c_str());
    notices_.emplace_back(GTK_WIDGET(g_object_ref(box)));
    signals_.Connect<&TApplication::OnNoticeResponse>(box, "response", this);
    gtk_widget_show(box);
}

void TApplication::OnNoticeResponse(GtkDialog* box, int) {
    for (auto it = notices_.begin(); it != notices_.end(); ++it)
        if (it->get() == GTK_WIDGET(box)) {
            GObjectPtr<GtkWidget> gone = std::move(*it);
            notices_.erase(it);
            gtk_widget_destroy(gone.get());
            return;
        }
}

std::vector<GtkWidget*> TApplication::OpenNotices() const {
    std::vector<GtkWidget*> open;
    for (const auto& box : notices_)
        open.push_back(box.get());
    return open;
}

void TApplication::Run() {
    FinishBackgroundWork();
    // Told to end while the forms were made (a termination signal during a message).
    if (terminated_) return;
    if (mainForm_) {
        firstDrawHandler_ = signals_.Connect<&TApplication::OnMainFormDrawn>(mainForm_->Widget(),
                                                                             "draw", this, true);
        mainForm_->Show();
    } else {
        RegisterWithSession();
    }
    if (!loop_) loop_ = g_main_loop_new(nullptr, FALSE);
    while (!terminated_)
        g_main_loop_run(loop_);
    RunExitSteps();
}

namespace {
// How long the program may take to end after it was told to, for all exit steps together.
constexpr gint64 kExitStepsLimitUs = 1000 * 1000;
} // namespace

void TApplication::AddExitStep(const void* owner, ExitStep step) {
    exitSteps_.emplace_back(owner, std::move(step));
}

void TApplication::RemoveExitSteps(const void* owner) {
    std::erase_if(exitSteps_, [owner](const auto& s) { return s.first == owner; });
}

void TApplication::RunExitSteps() {
    gint64 deadline = g_get_monotonic_time() + kExitStepsLimitUs;
    // A step may remove itself or others.
    auto steps = exitSteps_;
    for (const auto& s : steps) {
        bool present = std::any_of(exitSteps_.begin(), exitSteps_.end(),
                                   [&s](const auto& other) { return other.first == s.first; });
        if (present) Guarded([&s, deadline] { s.second(deadline); });
    }
}

namespace {

// Answers every open dialog as if its window were closed. Some wait in a loop of their own
// (the error display, the older-skin message, the engine's print dialog), others for an answer
// that the program waits on (a file chooser, the page's questions); none may hold up the end.
void CloseOpenDialogs() {
    // Answering one may destroy another: hold them all first.
    GList* tops = gtk_window_list_toplevels();
    for (GList* l = tops; l; l = l->next)
        g_object_ref(l->data);
    for (GList* l = tops; l; l = l->next)
        if (GTK_IS_DIALOG(l->data) && gtk_widget_get_visible(GTK_WIDGET(l->data)))
            gtk_dialog_response(GTK_DIALOG(l->data), GTK_RESPONSE_DELETE_EVENT);
    g_list_free_full(tops, g_object_unref);
}

} // namespace

void TApplication::Terminate() {
    terminated_ = true;
    if (loop_) g_main_loop_quit(loop_);
    for (TForm* f : TForm::AllForms())
        f->WakeModalLoop();
    CloseOpenDialogs();
    for (CloseQueryListener* l : std::vector<CloseQueryListener*>(closeQueryListeners_))
        Guarded([l] { l->Terminating(); });
}

void TApplication::MainWindowLost() {
    exitStatus_ = kMainWindowLostStatus;
    std::fprintf(stderr, "telvane: %s\n",
                 _("The main window was destroyed by another program; ending."));
    Terminate();
}

void TApplication::AddCloseQueryListener(CloseQueryListener* l) {
    closeQueryListeners_.push_back(l);
}

void TApplication::RemoveCloseQueryListener(CloseQueryListener* l) {
    std::erase(closeQueryListeners_, l);
}

void TApplication::CloseQueryStarting() {
    if (closeQueries_++ > 0) return;
    for (CloseQueryListener* l : std::vector<CloseQueryListener*>(closeQueryListeners_))
        Guarded([l] { l->CloseQueryStarted(); });
}

void TApplication::CloseQueryFinished(bool agreed) {
    if (closeQueries_ == 0 || --closeQueries_ > 0) return;
    // Told to end while it asked (a termination signal): the end goes ahead whatever the answer.
    agreed = agreed || terminated_;
    for (CloseQueryListener* l : std::vector<CloseQueryListener*>(closeQueryListeners_))
        Guarded([l, agreed] { l->CloseQueryEnded(agreed); });
}

// The toolkit answers the session manager "yes" as soon as this returns; refusing is done by
// holding a logout inhibitor. A query can arrive while an earlier one still waits for the user
// (the dialog's loop dispatches it): it is refused, and the earlier answer decides in the end.
void TApplication::OnQueryEnd(GtkApplication*) {
    struct Depth {
        int& d;
        explicit Depth(int& v) : d(++v) {}
        ~Depth() { --d; }
    } depth(queryDepth_);
    // An earlier refusal must not hold up this logout too.
    if (queryDepth_ == 1) ReleaseInhibitors();
    bool agree = true;
    if (OnQueryEndSession)
        agree = OnQueryEndSession();
    else if (mainForm_)
        agree = mainForm_->CloseQuery();
    if (agree) {
        if (queryDepth_ == 1) ReleaseInhibitors();
        return;
    }
    GtkWindow* w = mainForm_ ? mainForm_->Window() : nullptr;
    if (guint cookie = gtk_application_inhibit(app_, w, GTK_APPLICATION_INHIBIT_LOGOUT,
                                               _("The user chose to keep working")))
        inhibitCookies_.push_back(cookie);
}

void TApplication::ReleaseInhibitors() {
    for (guint cookie : inhibitCookies_)
        gtk_application_uninhibit(app_, cookie);
    inhibitCookies_.clear();
}

// The toolkit answers EndSession and Stop itself but then only quits g_application_run's loop,
// which this program does not use; so it listens for them too and ends its own loop.
void TApplication::WatchSessionEnd() {
    if (sessionClient_) return;
    GDBusConnection* bus = g_application_get_dbus_connection(G_APPLICATION(app_));
    if (!bus || !g_application_get_is_registered(G_APPLICATION(app_))) return;
    sessionClient_ = std::make_unique<SessionClient>(
        bus, [this] { Terminate(); }, [this] { sessionJoined_ = true; });
}

void TApplication::ShowException(const std::string& message) {
    // Nobody would read it while the program ends, and it would hold the end up.
    if (showingException_ || terminated_) {
        std::fprintf(stderr, "%s\n", message.c_str());
        return;
    }
    showingException_ = true;
    FinishBackgroundWork();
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
        ShowException(std::string(_("Unknown error")));
    }
}

} // namespace telvane::ui
