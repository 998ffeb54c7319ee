#include "Form.h"

#include "Application.h"
#include "DialogKeys.h"
#include "Keys.h"
#include "LayoutReader.h"
#include "WindowSystem.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace telvane::ui {

namespace {
// A static inside the function is built on first use, so the list is there whatever the order of
// static initialisation.
std::vector<TForm*>& FormList() {
    static std::vector<TForm*> list;
    return list;
}
std::vector<FormObserver*>& Observers() {
    static std::vector<FormObserver*> list;
    return list;
}
} // namespace

void TForm::AddObserver(FormObserver* o) {
    Observers().push_back(o);
}
void TForm::RemoveObserver(FormObserver* o) {
    auto& v = Observers();
    v.erase(std::remove(v.begin(), v.end(), o), v.end());
}
const std::vector<TForm*>& TForm::AllForms() {
    return FormList();
}

TForm::TForm(TComponent* owner) : TWinControl(owner) {
    TControl::SetVisible(false);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    SetWidget(window);
    client_ = TV_ALIGN_BOX(tv_align_box_new());
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(client_));
    gtk_widget_show(GTK_WIDGET(client_));
    signals_.Connect<&TForm::OnDeleteEvent>(window, "delete-event", this);
    signals_.Connect<&TForm::OnKeyPress>(window, "key-press-event", this);
    signals_.Connect<&TForm::OnSetFocus>(window, "set-focus", this, true);
    signals_.Connect<&TForm::OnDrawn>(window, "draw", this, true);
    signals_.Connect<&TForm::OnFocusIn>(window, "focus-in-event", this, true);
    signals_.Connect<&TForm::OnWindowState>(window, "window-state-event", this);
    signals_.Connect<&TForm::OnDestroyEvent>(window, "destroy-event", this);
    signals_.Connect<&TForm::OnRealizeWindow>(window, "realize", this, true);
    signals_.Connect<&TForm::OnConfigure>(window, "configure-event", this);
    workArea_ = std::make_unique<WorkAreaWatch>(window, [this] { WorkAreaChanged(); });
    ColorChanged();
    FormList().push_back(this);
}

TForm::~TForm() {
    for (FormObserver* o : std::vector<FormObserver*>(Observers()))
        o->FormDestroying(this);
    auto& v = FormList();
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
    if (modalLoop_) g_main_loop_quit(modalLoop_);
    signals_.DisconnectAll();
    workArea_.reset();
    // Let go of the focus while the focused child still lives; the window kept a stale pointer
    // to it otherwise.
    if (Widget()) gtk_window_set_focus(Window(), nullptr);
    // Children go before the window so that their widgets are not destroyed under them.
    while (!Components().empty())
        delete Components().back();
    // A window destroyed from outside still counts as shown to GTK, whose way down (hide,
    // unrealize) then stumbles over the frame clock gone with it; it is left as it is, to go
    // with the process.
    if (Widget() && !windowLost_) gtk_widget_destroy(Widget());
}

void TForm::SetCaption(const std::string& caption) {
    caption_ = caption;
    gtk_window_set_title(Window(), caption.c_str());
}

// Before the window is realized there is no reported state, so the stored one answers. Iconified
// is tested first because a minimised window can carry the maximised bit as well.
TWindowState TForm::WindowState() const {
    if (!gtk_widget_get_realized(Widget())) return storedState_;
    if (gdkState_ & GDK_WINDOW_STATE_ICONIFIED) return wsMinimized;
    if (gdkState_ & GDK_WINDOW_STATE_MAXIMIZED) return wsMaximized;
    return wsNormal;
}

void TForm::SetWindowState(TWindowState s) {
    storedState_ = s;
    // A hidden form only remembers the state; Show applies it.
    if (!gtk_widget_get_visible(Widget())) return;
    switch (s) {
    case wsMaximized:
        gtk_window_maximize(Window());
        break;
    case wsMinimized:
        gtk_window_iconify(Window());
        break;
    case wsNormal:
        gtk_window_deiconify(Window());
        gtk_window_unmaximize(Window());
        break;
    }
}

void TForm::SetBounds(int left, int top, int width, int height) {
    // Compared before the base call overwrites Left and Top.
    bool moved = left != Left() || top != Top();
    TControl::SetBounds(left, top, width, height);
    // While the layout is read the position rule may still come; Loaded places the window.
    if (moved && position_ == poDesigned && !Loading()) gtk_window_move(Window(), left, top);
    ApplyGeometry();
}

// A client size that was set is returned exactly. Otherwise the left and right insets come off the
// outer width: 800 with 4 on each side gives 792.
int TForm::ClientWidth() const {
    if (clientSize_) return clientSize_->first;
    return Width() - inset_[0] - inset_[2];
}

int TForm::ClientHeight() const {
    if (clientSize_) return clientSize_->second;
    return Height() - inset_[1] - inset_[3];
}

void TForm::SetClientSize(int width, int height) {
    // Remembered so that later changes of the frame insets do not alter the client size read back;
    // the outer size is derived from it, so 300 with insets of 5 and 5 gives 310.
    clientSize_ = {width, height};
    TControl::SetBounds(Left(), Top(), width + inset_[0] + inset_[2],
                        height + inset_[1] + inset_[3]);
    ApplyGeometry();
}

void TForm::SetFrameInsets(int left, int top, int right, int bottom) {
    // The old totals must be taken before the insets are overwritten, as the new size is worked
    // out from the difference. A width of 400 with no insets becomes 412 when 6 is added on each
    // side.
    int oldW = inset_[0] + inset_[2], oldH = inset_[1] + inset_[3];
    inset_[0] = left;
    inset_[1] = top;
    inset_[2] = right;
    inset_[3] = bottom;
    tv_align_box_set_insets(client_, left, top, right, bottom);
    // A window in the normal state grows or shrinks so that the frame surrounds its client area;
    // a maximised one keeps its size.
    if (WindowState() == wsNormal) {
        int w = Width() - oldW + left + right, h = Height() - oldH + top + bottom;
        TControl::SetBounds(Left(), Top(), w, h);
    }
    ApplyGeometry();
}

void TForm::ApplyGeometry() {
    int w = Width() > 0 ? Width() : 1, h = Height() > 0 ? Height() : 1;
    if (gtk_window_get_resizable(Window())) {
        FitToWorkArea(w, h);
        gtk_window_set_default_size(Window(), w, h);
        if (gtk_widget_get_realized(Widget()) && WindowState() == wsNormal)
            gtk_window_resize(Window(), w, h);
    } else {
        gtk_widget_set_size_request(GTK_WIDGET(client_), w, h);
    }
    ApplyHints();
}

void TForm::FitToWorkArea(int& width, int& height) const {
    // The stored size and minimum are for the user's dragging of the border: on a monitor
    // smaller than them they would push the window, and its status bar, past the screen's edge
    // (and a maximised window would stay larger than the screen).
    GdkRectangle area;
    if (!WorkAreaOf(Widget(), area)) return;
    int frameW = 0, frameH = 0;
    FrameAddsTo(Widget(), frameW, frameH);
    width = std::min(width, std::max(1, area.width - frameW));
    height = std::min(height, std::max(1, area.height - frameH));
}

void TForm::ApplyHints() {
    GdkGeometry g{};
    int mask = 0;
    if (minWidth_ > 0 || minHeight_ > 0) {
        g.min_width = minWidth_;
        g.min_height = minHeight_;
        if (gtk_window_get_resizable(Window())) FitToWorkArea(g.min_width, g.min_height);
        mask |= GDK_HINT_MIN_SIZE;
    }
    if (maxWidth_ > 0 || maxHeight_ > 0) {
        g.max_width = maxWidth_ > 0 ? maxWidth_ : G_MAXSHORT;
        g.max_height = maxHeight_ > 0 ? maxHeight_ : G_MAXSHORT;
        mask |= GDK_HINT_MAX_SIZE;
    }
    gtk_window_set_geometry_hints(Window(), nullptr, mask ? &g : nullptr, GdkWindowHints(mask));
}

void TForm::WorkAreaChanged() {
    ApplyHints();
    // A window in the normal state that no longer fits is brought inside; one that fits keeps
    // the size the user gave it.
    if (!gtk_widget_get_realized(Widget()) || WindowState() != wsNormal ||
        !gtk_window_get_resizable(Window()))
        return;
    int w = 0, h = 0;
    gtk_window_get_size(Window(), &w, &h);
    int fw = w, fh = h;
    FitToWorkArea(fw, fh);
    if (fw != w || fh != h) gtk_window_resize(Window(), fw, fh);
    // Where the window system tells positions, its frame goes inside the area too.
    GdkRectangle area, frame;
    if (!KnowsGlobalPositions(Widget()) || !WorkAreaOf(Widget(), area)) return;
    gdk_window_get_frame_extents(gtk_widget_get_window(Widget()), &frame);
    int outerW = frame.width - w + fw, outerH = frame.height - h + fh;
    int x = std::max(area.x, std::min(frame.x, area.x + area.width - outerW));
    int y = std::max(area.y, std::min(frame.y, area.y + area.height - outerH));
    if (x != frame.x || y != frame.y) gtk_window_move(Window(), x, y);
}

void TForm::ApplyStyle() {
    GtkWindow* w = Window();
    bool sizeable = borderStyle_ == bsSizeable || borderStyle_ == bsSizeToolWin;
    // Must come before ApplyGeometry at the end, which chooses its way of sizing by this flag.
    gtk_window_set_resizable(w, sizeable);
    if (borderStyle_ == bsDialog) {
        gtk_window_set_type_hint(w, GDK_WINDOW_TYPE_HINT_DIALOG);
        // The toolkit calls only its own dialog class a dialog; say what this window is.
        atk_object_set_role(gtk_widget_get_accessible(GTK_WIDGET(w)), ATK_ROLE_DIALOG);
    }
    if (borderStyle_ == bsNone) gtk_window_set_decorated(w, FALSE);
    gtk_window_set_deletable(w, (borderIcons_ & biSystemMenu) != 0);
    gtk_window_set_keep_above(w, formStyle_ == fsStayOnTop);
    switch (position_) {
    case poScreenCenter:
    case poDesktopCenter:
        gtk_window_set_position(w, GTK_WIN_POS_CENTER);
        break;
    case poMainFormCenter:
    case poOwnerFormCenter:
        gtk_window_set_position(w, GTK_WIN_POS_CENTER_ON_PARENT);
        break;
    default:
        gtk_window_set_position(w, GTK_WIN_POS_NONE);
        break;
    }
    // Repeated here because the border style may have changed whether the window is resizable.
    ApplyGeometry();
}

void TForm::OnRealizeWindow(GtkWidget*) {
    // Tell the window manager which frame functions the border style and icons allow.
    GdkWindow* gw = gtk_widget_get_window(Widget());
    bool sizeable = borderStyle_ == bsSizeable || borderStyle_ == bsSizeToolWin;
    int functions = GDK_FUNC_MOVE;
    int decorations = GDK_DECOR_BORDER | GDK_DECOR_TITLE;
    if (sizeable) {
        functions |= GDK_FUNC_RESIZE;
        decorations |= GDK_DECOR_RESIZEH;
    }
    // The minimise and maximise functions are offered only along with the system menu.
    if (borderIcons_ & biSystemMenu) {
        functions |= GDK_FUNC_CLOSE;
        decorations |= GDK_DECOR_MENU;
        if (borderIcons_ & biMinimize) {
            functions |= GDK_FUNC_MINIMIZE;
            decorations |= GDK_DECOR_MINIMIZE;
        }
        // & binds tighter than &&, so this tests the icon bit first and then whether the window
        // may change size at all.
        if (borderIcons_ & biMaximize && sizeable) {
            functions |= GDK_FUNC_MAXIMIZE;
            decorations |= GDK_DECOR_MAXIMIZE;
        }
    }
    if (borderStyle_ != bsNone) {
        gdk_window_set_functions(gw, GdkWMFunction(functions));
        // Setting decoration hints on a window whose decorations are off would bring its frame
        // back.
        if (gtk_window_get_decorated(Window()))
            gdk_window_set_decorations(gw, GdkWMDecoration(decorations));
    }
}

void TForm::Show() {
    // The focus starts on the first control in tab order.
    if (!gtk_window_get_focus(Window())) {
        std::vector<TControl*> tabs = TabList();
        if (!tabs.empty() && tabs.front()->Widget())
            gtk_window_set_focus(Window(), tabs.front()->Widget());
    }
    // Observers are told only when the form goes from hidden to shown, and before it appears.
    // Calling Show on a visible form just brings it forward. Clearing firstDrawnAt_ lets OnDrawn
    // take a new time for this showing.
    if (!gtk_widget_get_visible(Widget())) {
        shownAt_ = g_get_monotonic_time();
        firstDrawnAt_ = 0;
        for (FormObserver* o : std::vector<FormObserver*>(Observers()))
            o->FormShowing(this);
    }
    // Asked for before the window becomes visible, so that it opens in that state.
    if (storedState_ == wsMaximized) gtk_window_maximize(Window());
    if (storedState_ == wsMinimized) gtk_window_iconify(Window());
    TControl::SetVisible(true);
    gtk_window_present(Window());
}

void TForm::Hide() {
    TControl::SetVisible(false);
}

bool TForm::CloseQuery() {
    // The application hears of the main form's query, before it asks and once it is answered
    // (also when asking failed: then the form stays).
    struct Announce {
        TApplication* app;
        bool agreed = false;
        explicit Announce(TApplication* a) : app(a) {
            if (app) app->CloseQueryStarting();
        }
        ~Announce() {
            if (app) app->CloseQueryFinished(agreed);
        }
    } announce(Application && Application->MainForm() == this ? Application : nullptr);
    // Open MDI children would be asked first; this program never opens one.
    bool canClose = true;
    if (OnCloseQuery) OnCloseQuery(this, canClose);
    // Set only after the handler has returned; if it throws, agreed is still false when announce
    // is destroyed.
    announce.agreed = canClose;
    return canClose;
}

// A modal form closes as cancelled without asking CloseQuery. Otherwise closing the main form ends
// the application, and another form is hidden, not deleted, so it can be shown again.
void TForm::Close() {
    if (Modal()) {
        SetModalResult(mrCancel);
        return;
    }
    if (!CloseQuery()) return;
    if (Application && Application->MainForm() == this)
        Application->Terminate();
    else
        Hide();
}

gboolean TForm::OnDeleteEvent(GtkWidget*, GdkEvent*) {
    Guarded([this] { Close(); });
    // TRUE stops GTK's default handling, which would destroy the window even when the close was
    // refused.
    return TRUE;
}

int TForm::ShowModal() {
    if (Modal() || gtk_widget_get_visible(Widget()))
        throw std::runtime_error("Cannot make a visible window modal");
    // The window to give the focus back to; it may go while this one waits.
    WeakPtr<GtkWidget> previous;
    for (TForm* f : FormList())
        if (f != this && gtk_window_is_active(f->Window())) previous = f->Widget();
    if (Application && Application->MainForm() && Application->MainForm() != this)
        gtk_window_set_transient_for(Window(), Application->MainForm()->Window());
    modalResult_ = mrNone;
    gtk_window_set_modal(Window(), TRUE);
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    modalLoop_ = loop;
    // The wait runs the program's events; one of them may destroy this form.
    LifeWatch alive = liveness_.Watch();
    struct Cleanup {
        TForm* f;
        const LifeWatch& alive;
        GMainLoop* loop;
        const WeakPtr<GtkWidget>& previous;
        ~Cleanup() {
            g_main_loop_unref(loop);
            if (!alive.Alive()) return;
            f->modalLoop_ = nullptr;
            if (f->windowLost_) {
                // Destroyed from outside: the X window is gone (see ~TForm); only its grab on
                // the program's other windows is to go.
                gtk_grab_remove(f->Widget());
            } else {
                gtk_window_set_modal(f->Window(), FALSE);
                f->Hide();
            }
            if (previous) gtk_window_present(GTK_WINDOW(previous.get()));
        }
    } cleanup{this, alive, loop, previous};
    Show();
    while (alive.Alive() && modalResult_ == mrNone && !(Application && Application->Terminated()))
        g_main_loop_run(loop);
    if (!alive.Alive()) return mrCancel;
    if (modalResult_ == mrNone) modalResult_ = mrCancel;
    return modalResult_;
}

void TForm::SetModalResult(int r) {
    modalResult_ = r;
    // Setting mrNone only clears the result and lets the loop go on.
    if (r != mrNone && modalLoop_) g_main_loop_quit(modalLoop_);
}

TControl* TForm::ActiveControl() const {
    GtkWidget* focus = gtk_window_get_focus(Window());
    if (!focus) return nullptr;
    // An exact match is looked for over all components first. Only then does a control count whose
    // widget merely contains the focus, so a container created earlier cannot hide the control
    // inside it.
    for (TComponent* c : Components())
        if (auto* ctl = dynamic_cast<TControl*>(c); ctl && ctl->Widget() == focus) return ctl;
    for (TComponent* c : Components())
        if (auto* ctl = dynamic_cast<TControl*>(c);
            ctl && gtk_widget_is_ancestor(focus, ctl->Widget()))
            return ctl;
    return nullptr;
}

void TForm::SetActiveControl(TControl* c) {
    if (c && c->Widget()) gtk_widget_grab_focus(c->Widget());
}

// Moves through the tab list and wraps at both ends. With three controls, going back from the
// first gives (0 + 3 - 1) % 3 = 2, the last; adding the size first keeps the unsigned sum from
// going below zero. When the focused control is not in the list, it starts at the first or the
// last, depending on the direction.
void TForm::SelectNext(bool forward) {
    std::vector<TControl*> list = TabList();
    if (list.empty()) return;
    TControl* current = ActiveControl();
    auto it = std::find(list.begin(), list.end(), current);
    size_t i;
    if (it == list.end())
        i = forward ? 0 : list.size() - 1;
    else {
        size_t pos = size_t(it - list.begin());
        i = forward ? (pos + 1) % list.size() : (pos + list.size() - 1) % list.size();
    }
    SetActiveControl(list[i]);
}

std::vector<DialogControl*> TForm::DialogControls() const {
    std::vector<DialogControl*> list;
    for (TComponent* c : Components())
        if (auto* d = dynamic_cast<DialogControl*>(c)) list.push_back(d);
    return list;
}

DialogControl* TForm::FocusedDialogControl() const {
    // Casts sideways from the control to the interface; nullptr comes out when nothing has the
    // focus or the control does not implement it.
    return dynamic_cast<DialogControl*>(ActiveControl());
}

namespace {
// Keeps the order and length of the list, so an index in the rules' answer is also an index into
// the list.
std::vector<dialogkeys::Control> DialogModel(const std::vector<DialogControl*>& list) {
    std::vector<dialogkeys::Control> model;
    model.reserve(list.size());
    for (DialogControl* d : list)
        model.push_back({d->IsPushButton(), d->CanTakeFocus(), d->IsDefault(), d->IsCancel(),
                         d->IsEnterButton()});
    return model;
}
} // namespace

bool TForm::DialogKey(GdkEventKey* event) {
    // Any other focused control keeps Tab, the arrows, Enter and Esc for itself.
    if (!FocusedDialogControl()) return false;
    std::vector<DialogControl*> list = DialogControls();
    dialogkeys::Decision d =
        dialogkeys::Decide(VirtualKeyOf(event->keyval), ShiftOf(event->state), DialogModel(list));
    switch (d.outcome) {
    case dialogkeys::Outcome::FocusNext:
        SelectNext(true);
        return true;
    case dialogkeys::Outcome::FocusPrevious:
        SelectNext(false);
        return true;
    case dialogkeys::Outcome::Click:
        // A Click outcome carries an index into the model built from this same list.
        list[size_t(d.control)]->Click();
        return true;
    case dialogkeys::Outcome::None:
        break;
    }
    return false;
}

gboolean TForm::OnKeyPress(GtkWidget*, GdkEventKey* event) {
    bool handled = false;
    Guarded([&] {
        // Read before any handler runs, because a dialog key or OnKeyDown may move the focus.
        const bool dialogStyle = FocusedDialogControl() != nullptr;
        if (DialogKey(event)) {
            handled = true;
            return;
        }
        if (keyPreview_ && OnKeyDown) {
            std::uint16_t key = std::uint16_t(VirtualKeyOf(event->keyval));
            TShiftState shift = ShiftOf(event->state);
            // A key without a virtual-key code is not offered to the preview.
            if (key) OnKeyDown(this, key, shift);
        }
        // A dialog-style control gets the key and nothing else does: the toolkit's own focus
        // keys and accelerators would bypass the rules above.
        if (dialogStyle) {
            gtk_window_propagate_key_event(Window(), event);
            // Counts as handled even if the control did not use the key; otherwise GTK would go on
            // to its own key bindings.
            handled = true;
        }
    });
    return handled;
}

// When the window first showed its content since it was shown (for the tests' benchmarks).
gboolean TForm::OnDrawn(GtkWidget*, cairo_t*) {
    // Only the first drawing after Show is timed; later ones find firstDrawnAt_ already set.
    if (!firstDrawnAt_ && shownAt_) firstDrawnAt_ = g_get_monotonic_time();
    return FALSE;
}

// The Enter button follows the focus.
void TForm::OnSetFocus(GtkWindow*, GtkWidget* widget) {
    // When the focus is merely cleared, the buttons keep their flags.
    if (!widget) return;
    std::vector<DialogControl*> list = DialogControls();
    if (list.empty()) return;
    // Stays -1 when the focus goes to a control outside the list, and the default buttons then get
    // the flag back.
    int focused = -1;
    for (size_t i = 0; i < list.size(); ++i) {
        auto* c = dynamic_cast<TControl*>(list[i]);
        if (c && c->Widget() &&
            (c->Widget() == widget || gtk_widget_is_ancestor(widget, c->Widget())))
            focused = int(i);
    }
    std::vector<bool> flags = dialogkeys::EnterFlagsAfterFocus(DialogModel(list), focused);
    for (size_t i = 0; i < list.size(); ++i)
        list[i]->SetEnterButton(flags[i]);
}

gboolean TForm::OnFocusIn(GtkWidget*, GdkEventFocus*) {
    for (FormObserver* o : std::vector<FormObserver*>(Observers()))
        o->FormActivated(this);
    // Set after the observers have run, so during their first call it does not yet count the
    // current activation.
    activatedOnce_ = true;
    return FALSE;
}

gboolean TForm::OnDestroyEvent(GtkWidget*, GdkEvent*) {
    // Another X client destroyed the window (xdotool windowclose, a killed window manager's
    // doing). GTK would destroy the widget under the form; the form keeps it, windowless, until
    // the program ends in order. The main window gone is the end: nobody could answer anything.
    windowLost_ = true;
    if (Application && Application->MainForm() == this)
        Application->MainWindowLost();
    else if (Modal())
        SetModalResult(mrCancel); // a question nobody can answer any more
    return TRUE;
}

gboolean TForm::OnConfigure(GtkWidget*, GdkEventConfigure* e) {
    // The window manager gives a restored window back the size it had before it was
    // maximised, which may no longer fit.
    if (WindowState() != wsNormal || !gtk_window_get_resizable(Window())) return FALSE;
    int w = e->width, h = e->height;
    FitToWorkArea(w, h);
    if (w != e->width || h != e->height) gtk_window_resize(Window(), w, h);
    return FALSE;
}

gboolean TForm::OnWindowState(GtkWidget*, GdkEventWindowState* e) {
    gdkState_ = e->new_window_state;
    // Restored to a size and place from before the work area shrank (a panel came up while the
    // window was maximised): brought inside it.
    if ((e->changed_mask & (GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN)) &&
        WindowState() == wsNormal)
        WorkAreaChanged();
    return FALSE;
}

void TForm::ColorChanged() {
    Rgb c = ColorToRGB(Color());
    // Brings channels of 0 to 255 into GDK's range of 0 to 1, with full opacity.
    GdkRGBA rgba = {c.r / 255.0, c.g / 255.0, c.b / 255.0, 1.0};
    tv_align_box_set_background(client_, &rgba);
    NotifyChildrenColor();
}

const PropertyTable<TComponent>& TForm::Properties() {
    using P = Property<TForm>;
    // The stored size is the window's: a client size stored before it no longer holds.
    auto size = [](bool width) {
        // Makes the setter for one side; the other side is passed on unchanged.
        return [width](TForm& f, int v) {
            f.clientSize_.reset();
            f.SetBounds(f.Left(), f.Top(), width ? v : f.Width(), width ? f.Height() : v);
        };
    };
    // Border style, position, window state and the constraints go straight into fields. They take
    // effect when Loaded calls ApplyStyle, so their order in the layout does not matter.
    static const PropertyTable<TComponent> table(
        TWinControl::Properties(),
        {
            P::String("Caption", &TForm::SetCaption),
            P::Int("Width", size(true)),
            P::Int("Height", size(false)),
            P::Int("ClientWidth",
                   [](TForm& f, int v) {
                       // The two client sides arrive one at a time, so each setter fills in the
                       // other from the stored pair or, without one, from the outer size less the
                       // insets.
                       f.SetClientSize(v, f.clientSize_ ? f.clientSize_->second : f.ClientHeight());
                   }),
            P::Int("ClientHeight",
                   [](TForm& f, int v) {
                       f.SetClientSize(f.clientSize_ ? f.clientSize_->first : f.ClientWidth(), v);
                   }),
            P::Int("Constraints.MinWidth", &TForm::minWidth_),
            P::Int("Constraints.MinHeight", &TForm::minHeight_),
            P::Int("Constraints.MaxWidth", &TForm::maxWidth_),
            P::Int("Constraints.MaxHeight", &TForm::maxHeight_),
            P::Enum<TWindowState>("WindowState", &TForm::storedState_),
            P::Enum<TFormStyle>("FormStyle", &TForm::formStyle_),
            P::Enum<TFormBorderStyle>("BorderStyle", &TForm::borderStyle_),
            P::Set<TBorderIcon>("BorderIcons", "border icon",
                                [](TForm& f, const std::vector<TBorderIcon>& icons) {
                                    // The stored set replaces the current icons and does not add
                                    // to them.
                                    f.borderIcons_ = 0;
                                    for (TBorderIcon i : icons)
                                        f.borderIcons_ |= i;
                                }),
            P::Enum<TPosition>("Position", &TForm::position_),
            P::Int("PixelsPerInch",
                   [](TForm& f, int v, const LoadContext& ctx) {
                       // The value is a divisor when the form is scaled, so zero must be refused
                       // here.
                       if (v <= 0) ctx.Fail("must be positive");
                       f.pixelsPerInch_ = v;
                   }),
            P::Int("TextHeight", Ignore),
            P::Bool("OldCreateOrder", Ignore),
            P::Bool("KeyPreview", &TForm::keyPreview_),
            P::Event<TNotifyEvent>("OnCreate", &TForm::OnCreate),
            P::Event<TCloseQueryEvent>("OnCloseQuery", &TForm::OnCloseQuery),
            P::Event<TKeyEvent>("OnKeyDown", &TForm::OnKeyDown),
        });
    return table;
}

void TForm::Loaded() {
    TWinControl::Loaded();
    ApplyStyle();
    // Makes up for the move that SetBounds leaves out while loading, now that the position rule is
    // known.
    if (position_ == poDesigned) gtk_window_move(Window(), Left(), Top());
}

void TForm::InitializeFromResource(const char* resourcePath) {
    GError* error = nullptr;
    GBytes* bytes = g_resources_lookup_data(resourcePath, G_RESOURCE_LOOKUP_FLAGS_NONE, &error);
    if (!bytes) {
        std::string msg =
            std::string("Stored layout ") + resourcePath + " not found: " + error->message;
        g_error_free(error);
        throw std::runtime_error(msg);
    }
    gsize size = 0;
    const char* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    std::string name = resourcePath;
    // Keeps what follows the last slash: "/ui/main.txt" gives "main.txt". Without a slash, npos +
    // 1 wraps to 0 and the whole name stays.
    name = name.substr(name.rfind('/') + 1);
    // The text view points into bytes, so they are held until reading ends and released on both
    // ways out.
    try {
        LoadLayoutText(this, std::string_view(data, size), name);
    } catch (...) {
        g_bytes_unref(bytes);
        throw;
    }
    g_bytes_unref(bytes);
    for (auto& [memberName, bind] : members_) {
        TComponent* c = FindComponent(memberName);
        // A missing component and one that bind turns down end in the same error, so loading does
        // not go on with an unbound member.
        if (!c || !bind(c))
            throw LayoutError(
                name, 0, "", "the layout lacks the member '" + memberName + "' of the right class");
    }
    // Stored sizes are for the layout's density; scale only when the screen's differs.
    double res = gdk_screen_get_resolution(gdk_screen_get_default());
    // GDK reports a negative resolution when none is set; 96 is used then.
    int screenPpi = res > 0 ? int(std::lround(res)) : 96;
    // With a screen at 120 and a layout at 96, a left edge of 100 becomes 125. Children are scaled
    // first; SetFont then gives those that follow the form's font its scaled one in place of their
    // own, so it is not scaled twice.
    if (screenPpi != pixelsPerInch_) {
        for (TControl* c : Controls())
            c->ScaleBy(screenPpi, pixelsPerInch_);
        TFont f = Font();
        f.Height = int((long long)f.Height * screenPpi / pixelsPerInch_);
        SetFont(f);
        // The base version only stores the bounds, without the window move that this class's
        // SetBounds may make; ApplyGeometry then passes on the size.
        TControl::SetBounds(Left() * screenPpi / pixelsPerInch_, Top() * screenPpi / pixelsPerInch_,
                            Width() * screenPpi / pixelsPerInch_,
                            Height() * screenPpi / pixelsPerInch_);
        ApplyGeometry();
    }
    // Comes last, so the handler finds the members bound and the sizes final.
    if (OnCreate) Guarded([this] { OnCreate(this); });
}

} // namespace telvane::ui
