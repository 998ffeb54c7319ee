// A top-level window read from a stored layout.
#pragma once

#include "Control.h"
#include "Liveness.h"

#include <map>
#include <memory>
#include <optional>

namespace telvane::ui {

TELVANE_STORED_ENUM(TWindowState, wsNormal, wsMinimized, wsMaximized)
TELVANE_STORED_ENUM(TFormStyle, fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop)
TELVANE_STORED_ENUM(TFormBorderStyle, bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow,
                    bsSizeToolWin)
TELVANE_STORED_ENUM_OF(TBorderIcon, unsigned, biSystemMenu = 1, biMinimize = 2, biMaximize = 4,
                       biHelp = 8)
TELVANE_STORED_ENUM(TPosition, poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly,
                    poScreenCenter, poDesktopCenter, poMainFormCenter, poOwnerFormCenter)

constexpr int mrNone = 0, mrOk = 1, mrCancel = 2;

class TForm;
class DialogControl;
class WorkAreaWatch;

// Someone who wants to know about every form (the skin engine).
class FormObserver {
public:
    virtual ~FormObserver() = default;
    // The form is about to be shown (not yet on screen): the last moment to change its frame
    // without a second layout.
    virtual void FormShowing(TForm* /*form*/) {}
    virtual void FormActivated(TForm* form) = 0;
    virtual void FormDestroying(TForm* form) = 0;
};

class TForm : public TWinControl {
public:
    explicit TForm(TComponent* owner);
    ~TForm() override;

    GtkWindow* Window() const { return GTK_WINDOW(Widget()); }
    TvAlignBox* ClientBox() const override { return client_; }

    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& caption);
    TWindowState WindowState() const;
    void SetWindowState(TWindowState s);
    TFormStyle FormStyle() const { return formStyle_; }
    TFormBorderStyle BorderStyle() const { return borderStyle_; }
    unsigned BorderIcons() const { return borderIcons_; }
    TPosition Position() const { return position_; }
    bool KeyPreview() const { return keyPreview_; }
    int MinWidth() const { return minWidth_; }
    int MinHeight() const { return minHeight_; }

    void SetBounds(int left, int top, int width, int height) override;
    // The client area (inside the frame that this program draws, if any).
    int ClientWidth() const;
    int ClientHeight() const;
    void SetClientSize(int width, int height);
    // The frame drawn inside the window around the client area (the skin's); 0 when the window
    // manager draws the frame.
    void SetFrameInsets(int left, int top, int right, int bottom);

    void Show();
    void Hide();
    // Asks the close query and, when it agrees, closes: the main form ends the application, a
    // modal form answers mrCancel, any other form hides.
    void Close();
    bool CloseQuery();

    // Shows the form modally and waits, dispatching the program's events, until ModalResult
    // becomes non-zero or the application ends (then mrCancel). A form destroyed while it waits
    // (its owner went meanwhile) answers mrCancel.
    int ShowModal();
    bool Modal() const { return modalLoop_ != nullptr; }
    // Lets a waiting ShowModal look at the application's state again (it is ending).
    void WakeModalLoop() {
        if (modalLoop_) g_main_loop_quit(modalLoop_);
    }
    int ModalResult() const { return modalResult_; }
    void SetModalResult(int r);

    // The control that has the keyboard focus within the form.
    TControl* ActiveControl() const;
    void SetActiveControl(TControl* c);
    // Moves the focus to the next (or previous) control in tab order.
    void SelectNext(bool forward);

    TNotifyEvent OnCreate;
    TCloseQueryEvent OnCloseQuery;
    TKeyEvent OnKeyDown;

    static const PropertyTable<TComponent>& Properties();
    void Loaded() override;
    // When the window was last shown and first drawn since (monotonic microseconds, 0: not yet).
    gint64 ShownAt() const { return shownAt_; }
    gint64 FirstDrawnAt() const { return firstDrawnAt_; }

    static void AddObserver(FormObserver* o);
    static void RemoveObserver(FormObserver* o);
    static const std::vector<TForm*>& AllForms();

protected:
    // Reads the form's stored layout from the program's resources, binds the declared members,
    // scales by screen density, then runs OnCreate (reporting its errors).
    void InitializeFromResource(const char* resourcePath);
    template <class T> void DeclareMember(const char* name, T*& field) {
        members_[name] = [&field](TComponent* c) -> bool {
            field = dynamic_cast<T*>(c);
            return field != nullptr;
        };
    }
    // Keys before they reach the focused control; true when handled. While the focus is on a
    // control that takes dialog keys (a push button), Tab and the arrows move the focus and Enter
    // and Esc are offered to the buttons in creation order; any other control gets every key.
    virtual bool DialogKey(GdkEventKey* event);
    // The focused control when it takes dialog keys, else nullptr.
    DialogControl* FocusedDialogControl() const;
    void ColorChanged() override;

private:
    gboolean OnDeleteEvent(GtkWidget*, GdkEvent*);
    gboolean OnKeyPress(GtkWidget*, GdkEventKey*);
    void OnSetFocus(GtkWindow*, GtkWidget*);
    gboolean OnDrawn(GtkWidget*, cairo_t*);
    // The form's controls that take dialog keys, in creation order.
    std::vector<DialogControl*> DialogControls() const;
    gboolean OnFocusIn(GtkWidget*, GdkEventFocus*);
    gboolean OnWindowState(GtkWidget*, GdkEventWindowState*);
    gboolean OnDestroyEvent(GtkWidget*, GdkEvent*);
    gboolean OnConfigure(GtkWidget*, GdkEventConfigure*);
    void OnRealizeWindow(GtkWidget*);
    void ApplyGeometry();
    void ApplyHints();
    void FitToWorkArea(int& width, int& height) const;
    void WorkAreaChanged();
    void ApplyStyle();

    TvAlignBox* client_ = nullptr;
    std::string caption_;
    TFormStyle formStyle_ = fsNormal;
    TFormBorderStyle borderStyle_ = bsSizeable;
    unsigned borderIcons_ = biSystemMenu | biMinimize | biMaximize;
    TPosition position_ = poDesigned;
    TWindowState storedState_ = wsNormal;
    bool keyPreview_ = false;
    int minWidth_ = 0, minHeight_ = 0, maxWidth_ = 0, maxHeight_ = 0;
    std::optional<std::pair<int, int>> clientSize_;
    int inset_[4] = {0, 0, 0, 0};
    int pixelsPerInch_ = 96;
    int modalResult_ = mrNone;
    GMainLoop* modalLoop_ = nullptr;
    Liveness liveness_;
    bool windowLost_ = false; // destroyed from outside: the toolkit cannot take it down cleanly
    bool activatedOnce_ = false;
    gint64 shownAt_ = 0, firstDrawnAt_ = 0; // monotonic microseconds
    GdkWindowState gdkState_ = GdkWindowState(0);
    std::map<std::string, std::function<bool(TComponent*)>> members_;
    std::unique_ptr<WorkAreaWatch> workArea_;
};

} // namespace telvane::ui
