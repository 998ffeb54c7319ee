/*
 * Adapts a form of the program to what the skin's frame asks of a window. Most calls pass straight
 * to the form; the colour, the centring and the window manager's decorations take work here.
 * TakeColour keeps the form's colour for RestoreColour, so the two are called in that order. The
 * form is borrowed, not owned, and has to outlive the use of this object.
 */
#include "FrameSubject.h"

namespace telvane::skin {

namespace {

class FormSubject final : public FrameSubject {
public:
    explicit FormSubject(ui::TForm* form) : form_(form) {}

    GtkWindow* Window() const override { return form_->Window(); }
    TvAlignBox* Box() const override { return form_->ClientBox(); }
    std::string Name() const override { return form_->Name(); }
    std::string Caption() const override { return form_->Caption(); }
    int BorderStyle() const override { return form_->BorderStyle(); }
    unsigned BorderIcons() const override { return form_->BorderIcons(); }
    ui::TWindowState WindowState() const override { return form_->WindowState(); }
    void SetFrameInsets(int left, int top, int right, int bottom) override {
        form_->SetFrameInsets(left, top, right, bottom);
    }
    void Close() override { form_->Close(); }
    ui::TForm* Form() const override { return form_; }

    // Each call overwrites the saved colour with the form's current one, so pair it with
    // RestoreColour before calling again. With no face the form gets clBtnFace, not its own
    // colour.
    void TakeColour(std::optional<ui::TColor> face) override {
        oldColour_ = form_->Color();
        form_->SetColor(face.value_or(ui::clBtnFace));
    }
    void RestoreColour() override { form_->SetColor(oldColour_); }

    // A centred form stays centred around its larger size.
    void KeepCentred() override {
        ui::TPosition pos = form_->Position();
        if (pos != ui::poDesktopCenter && pos != ui::poScreenCenter) return;
        GtkWidget* w = form_->Widget();
        // The lookup needs the form's GDK window, which exists only once the form is realized.
        GdkMonitor* m =
            gdk_display_get_monitor_at_window(gtk_widget_get_display(w), gtk_widget_get_window(w));
        if (!m) return;
        GdkRectangle area;
        gdk_monitor_get_geometry(m, &area);
        // Monitor coordinates share one desktop, so the monitor's origin is added: at x 1920, 1920
        // wide, a form 800 wide goes to 1920 + (1920 - 800) / 2 = 2480.
        gtk_window_move(form_->Window(), area.x + (area.width - form_->Width()) / 2,
                        area.y + (area.height - form_->Height()) / 2);
    }

    // The window manager's decorations for the form's border style and icons.
    void RestoreDecorations() override {
        gtk_window_set_decorated(form_->Window(), TRUE);
        GdkWindow* gw = gtk_widget_get_window(form_->Widget());
        // Before the form is realized there is no GDK window to carry the detailed flags, so only
        // the decorated setting above is made.
        if (!gw) return;
        bool sizeable =
            form_->BorderStyle() == ui::bsSizeable || form_->BorderStyle() == ui::bsSizeToolWin;
        int d = GDK_DECOR_BORDER | GDK_DECOR_TITLE;
        if (sizeable) d |= GDK_DECOR_RESIZEH;
        if (form_->BorderIcons() & ui::biSystemMenu) {
            d |= GDK_DECOR_MENU;
            if (form_->BorderIcons() & ui::biMinimize) d |= GDK_DECOR_MINIMIZE;
            // Maximize needs a sizeable border as well as its icon, and like minimize it counts
            // only with the system menu.
            if (form_->BorderIcons() & ui::biMaximize && sizeable) d |= GDK_DECOR_MAXIMIZE;
        }
        gdk_window_set_decorations(gw, GdkWMDecoration(d));
    }

private:
    // The skinned window goes with its form (the manager hears of the form's destruction).
    ui::TForm* form_;
    ui::TColor oldColour_ = ui::clBtnFace;
};

} // namespace

std::unique_ptr<FrameSubject> MakeFormSubject(ui::TForm* form) {
    return std::make_unique<FormSubject>(form);
}

} // namespace telvane::skin
