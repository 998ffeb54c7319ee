// The application object: title, forms, the event loop and its end.
#pragma once

#include "Component.h"
#include "GObjectPtr.h"
#include "SessionClient.h"

#include <exception>
#include <functional>
#include <gtk/gtk.h>
#include <memory>
#include <typeindex>
#include <utility>
#include <vector>

namespace telvane::ui {

class TForm;

class TApplication : public TComponent {
    TELVANE_COMPONENT(TApplication)
    // appId: the desktop identity (D-Bus name, desktop entry); programName: the windows' class
    // and Wayland app_id, the same as appId for the desktop to match the windows to the entry.
    TApplication(const char* appId, const char* programName);
    ~TApplication() override;

    // Prepares the toolkit and registers with the desktop (session manager included). When a
    // copy of the program already runs in the desktop session, asks it to bring its window to
    // the front (with this start's startup notification or activation token) instead; then
    // HandedOver is true, and the caller ends without making a form.
    void Initialize();
    bool HandedOver() const { return handedOver_; }
    const std::string& Title() const { return title_; }
    void SetTitle(const std::string& title);

    // Creates a form owned by the application; the first one becomes the main form.
    template <class T> void CreateForm(T*& ref) {
        T* form = new T(this);
        ref = form;
        if (!mainForm_) mainForm_ = form;
    }
    TForm* MainForm() const { return mainForm_; }

    // Shows the main form and runs the event loop until Terminate.
    void Run();
    void Terminate();
    bool Terminated() const { return terminated_; }
    // The main form's window was destroyed from outside: the program ends as terminated, and
    // its exit status says so.
    void MainWindowLost();
    static constexpr int kMainWindowLostStatus = 3;
    // 0, or why the program ends otherwise than asked.
    int ExitStatus() const { return exitStatus_; }

    // The default error display: a modal message box with an error icon and OK, captioned with
    // the title; the message gets a full stop by the usual rule.
    void ShowException(const std::exception& e);
    void ShowException(const std::string& message);
    // Shows the exception being handled (call from a catch block).
    void HandleException();
    // Tells the user something that is no failure of what they did (a folder that could not be
    // used, a saved login found damaged): a warning box over the main form, not modal, once the
    // main form is on screen. Messages told before then share one box.
    void Tell(const std::string& message);
    // The boxes of Tell still open (the test build's probe reads them).
    std::vector<GtkWidget*> OpenNotices() const;

    GtkApplication* Handle() const { return app_; }

    // Start-up work that joining the desktop session should not compete with, such as the first
    // page: the registration waits until every hold is released (at most a few seconds after
    // the main form's first frame), since its bus calls block and may start desktop services.
    void HoldStartup();
    void ReleaseStartup();
    // Registered with the desktop session and listening for its end (which takes a few bus
    // calls' answers after the registration).
    bool SessionJoined() const { return sessionJoined_; }

    // Work to finish after the event loop has ended and before the forms go, such as letting a
    // page save what it must; each step gets the deadline (g_get_monotonic_time) it must keep.
    using ExitStep = std::function<void(gint64 deadline)>;
    void AddExitStep(const void* owner, ExitStep step);
    void RemoveExitSteps(const void* owner);

    // Told as the main form's close query begins and when it has been answered, whatever asked
    // it (a close of the window, the session's end): what stands between the user and the
    // question gets out of the way first, and waits while the question is open. Told also when
    // the program is told to end, after the open dialogs have been answered: what still waits
    // for the user must not hold the end up.
    class CloseQueryListener {
    public:
        virtual ~CloseQueryListener() = default;
        virtual void CloseQueryStarted() = 0;
        virtual void CloseQueryEnded(bool agreed) = 0;
        virtual void Terminating() = 0;
    };
    void AddCloseQueryListener(CloseQueryListener* l);
    void RemoveCloseQueryListener(CloseQueryListener* l);
    // Whether the main form's close query is waiting for its answer.
    bool CloseQueryOpen() const { return closeQueries_ > 0; }
    // The main form calls these around its close query (nested ones count once).
    void CloseQueryStarting();
    void CloseQueryFinished(bool agreed);

    // Hook for code that must run when the session manager asks whether the session may end.
    // Returns true when this program agrees. Unset, the main form's close query answers.
    std::function<bool()> OnQueryEndSession;

    // Program-wide state of the layers above (the browser session, the skin manager, the
    // watches and registries of windows): made on first use, destroyed with the application
    // once the forms have gone, the latest made first, so that a state made by another's
    // constructor outlives it. A second application starts with none.
    template <class T> T& State() {
        if (T* found = FindState<T>()) return *found;
        auto holder = std::make_unique<StateOf<T>>();
        T& value = holder->value;
        states_.push_back(std::move(holder));
        return value;
    }
    // Null when not made, or already destroyed.
    template <class T> T* FindState() const {
        for (const auto& s : states_)
            if (s->type == typeid(T)) return &static_cast<StateOf<T>*>(s.get())->value;
        return nullptr;
    }
    // Destroys a state early (its last user went); made again on the next State.
    template <class T> void DropState() {
        for (auto it = states_.begin(); it != states_.end(); ++it)
            if ((*it)->type == typeid(T)) {
                std::unique_ptr<StateBase> gone = std::move(*it);
                states_.erase(it);
                return; // destroyed here, out of the list, should it look itself up
            }
    }

private:
    struct StateBase {
        explicit StateBase(std::type_index t) : type(t) {}
        virtual ~StateBase() = default;
        std::type_index type;
    };
    template <class T> struct StateOf final : StateBase {
        StateOf() : StateBase(typeid(T)) {}
        T value;
    };
    void DestroyStates();
    std::vector<std::unique_ptr<StateBase>> states_;

    void RunExitSteps();
    void OnQueryEnd(GtkApplication*);
    // The session manager's announcement that the session ends (or its order to stop).
    void WatchSessionEnd();
    // Joins the desktop session; waits until the main form has drawn its first frame and the
    // start-up holds are released, since nothing of it is needed before and its bus calls would
    // hold the window and the page up.
    void RegisterWithSession();
    void RegisterWhenSettled();
    static gboolean RegisterThunk(gpointer self);
    gboolean OnMainFormDrawn(GtkWidget*, cairo_t*);
    void ShowNotices();
    void OnNoticeResponse(GtkDialog* box, int);
    std::vector<std::string> pendingNotices_;
    std::vector<GObjectPtr<GtkWidget>> notices_;
    bool mainFormDrawn_ = false;
    bool registrationTried_ = false;
    bool handedOver_ = false;
    // A second start: true when the copy that runs has been told to come to the front.
    bool HandOverToRunningCopy();
    void OnActivate(GApplication*);
    bool sessionJoined_ = false;
    int startupHolds_ = 0;
    guint registerSource_ = 0;
    guint registerDeadline_ = 0;
    // Waits for the start-up work done off the GUI thread (fontconfig); before the first window is
    // shown or a message displayed.
    void FinishBackgroundWork();
    GThread* backgroundWork_ = nullptr;
    gulong firstDrawHandler_ = 0;
    void ReleaseInhibitors();
    std::vector<guint> inhibitCookies_;
    std::unique_ptr<SessionClient> sessionClient_;
    std::vector<guint> signalSources_;
    std::vector<std::pair<const void*, ExitStep>> exitSteps_;
    int queryDepth_ = 0;
    int closeQueries_ = 0;
    std::vector<CloseQueryListener*> closeQueryListeners_;
    GtkApplication* app_ = nullptr;
    std::string title_;
    TForm* mainForm_ = nullptr;
    GMainLoop* loop_ = nullptr;
    bool terminated_ = false;
    int exitStatus_ = 0;
    bool showingException_ = false;
    SignalConnections signals_;
};

extern TApplication* Application;

} // namespace telvane::ui
