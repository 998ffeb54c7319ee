// One skinned window: the skin's frame and title bar drawn inside the undecorated window, pointer
// handling on them (caption buttons, moving, resizing), the skin's face colour, and, on a form of
// the program, the painters given to its controls.
#pragma once

#include "FrameGeometry.h"
#include "FrameSubject.h"
#include "SkinDraw.h"
#include "platform/ui/Form.h"

#include <memory>
#include <string>
#include <vector>

namespace telvane::skin {

class TSkinData;

class SkinnedWindow {
public:
    // Takes the window over at once (with `frame`, its frame and title bar too); the rest follows
    // when the loop next idles.
    // immediate: the window is not on screen yet, so its frame is completed at once rather than
    // after the events already waiting.
    SkinnedWindow(std::unique_ptr<FrameSubject> subject, TSkinData* data, bool frame,
                  bool immediate = false);
    // Lets go of the window without touching it (it is being destroyed).
    ~SkinnedWindow();
    SkinnedWindow(const SkinnedWindow&) = delete;
    SkinnedWindow& operator=(const SkinnedWindow&) = delete;

    // Gives the window its own frame, colour and painting back.
    void Restore();
    // The component's skin was replaced.
    void UseSkin(std::shared_ptr<const LoadedSkin> skin);

    TSkinData* Data() const { return data_; }
    ui::TForm* Form() const { return subject_->Form(); }
    GtkWindow* Window() const { return subject_->Window(); }
    const FrameSubject& Subject() const { return *subject_; }
    const std::shared_ptr<const LoadedSkin>& CurrentSkin() const { return skin_; }
    // The skin draws the frame; and its insets are set.
    bool DrawsFrame() const { return frame_; }
    bool Framed() const { return framed_; }
    // The caption buttons as drawn now, and how each looks.
    std::vector<PlacedCaptionButton> Buttons() const;
    CaptionButton::Look LookOf(int index) const;

    // What became of each of the form's controls.
    struct ControlRecord {
        ui::TControl* control;
        std::string name;
        PainterKind painter;
        ControlDecision::Reason reason;
        bool ours; // we gave it its painter
    };
    const std::vector<ControlRecord>& Controls() const { return controls_; }

private:
    void TakeOver();
    void FollowUp();
    void SkinChildControls();
    void ApplyFrame();
    int Width() const;
    int Height() const;
    bool Resizable() const;
    GdkPixbuf* Icon();

    static void PaintThunk(TvAlignBox* box, cairo_t* cr, gpointer self);
    void Paint(cairo_t* cr);
    void PaintTitle(cairo_t* cr, bool active, const std::vector<PlacedCaptionButton>& buttons);

    gboolean OnButtonPress(GtkWidget*, GdkEventButton* e);
    gboolean OnButtonRelease(GtkWidget*, GdkEventButton* e);
    gboolean OnMotion(GtkWidget*, GdkEventMotion* e);
    gboolean OnEnter(GtkWidget*, GdkEventCrossing* e);
    gboolean OnLeave(GtkWidget*, GdkEventCrossing* e);
    bool Track(GtkWidget* box, double x, double y);
    void OnRedrawNeeded(GObject*, GParamSpec*);
    gboolean OnWindowState(GtkWidget*, GdkEventWindowState*);
    static gboolean HoverTick(gpointer self);
    void SetHot(int index);
    void UpdateCursor(FrameHit hit);
    void Press(int index);
    // Tells assistive technologies about the caption buttons now drawn.
    void ExposeButtons();
    void WithdrawButtons();
    void PressKind(CaptionButtonKind kind);

    std::unique_ptr<FrameSubject> subject_;
    TSkinData* data_;
    std::shared_ptr<const LoadedSkin> skin_;
    ui::SignalConnections signals_;
    guint followUp_ = 0, hoverTimer_ = 0;
    int hot_ = -1, pressed_ = -1;
    bool pressedInside_ = false;
    // A press on the title bar that may become a move once the pointer travels.
    bool titlePress_ = false;
    int pressX_ = 0, pressY_ = 0, pressRootX_ = 0, pressRootY_ = 0;
    guint pressButton_ = 0;
    guint32 pressTime_ = 0;
    FrameHit cursorHit_ = FrameHit::Client;
    bool wasDecorated_ = true;
    bool frame_;          // the skin draws the frame
    bool framed_ = false; // the frame insets are set
    std::vector<ControlRecord> controls_;
    ui::GObjectPtr<GdkPixbuf> icon_;
    bool iconLooked_ = false;
    // What the accessible caption buttons press (they outlive a rebuild only as dead objects).
    std::vector<std::unique_ptr<std::pair<SkinnedWindow*, CaptionButtonKind>>> presses_;
    std::vector<ui::GObjectPtr<AtkObject>> exposed_;
};

} // namespace telvane::skin
