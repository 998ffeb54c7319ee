// A window of the program that is not one of its forms (the toolkit's dialogs, the page's new
// windows), taken into the skin's frame: its content moves into a frame box for as long as the
// skin draws the frame.
#pragma once

#include "FrameSubject.h"
#include "platform/ui/GObjectPtr.h"

namespace telvane::skin {

class AdoptedWindow final : public FrameSubject {
public:
    explicit AdoptedWindow(GtkWindow* window);
    ~AdoptedWindow() override;
    AdoptedWindow(const AdoptedWindow&) = delete;
    AdoptedWindow& operator=(const AdoptedWindow&) = delete;

    // Whether the skin may take the window: an ordinary top-level window or dialog with content,
    // decorated and without a title bar of its own.
    static bool Adoptable(GtkWindow* window);
    // The class name the skin's rules know the window by: dialogs count as standard dialogs.
    static std::string ClassNameOf(GtkWindow* window);

    GtkWindow* Window() const override { return window_.get(); }
    TvAlignBox* Box() const override { return box_.get(); }
    std::string Name() const override;
    std::string Caption() const override;
    int BorderStyle() const override;
    unsigned BorderIcons() const override;
    ui::TWindowState WindowState() const override;
    void SetFrameInsets(int left, int top, int right, int bottom) override;
    void Close() override;
    void TakeColour(std::optional<ui::TColor> face) override;
    void RestoreColour() override;
    void RestoreDecorations() override;
    void LetGo() override;

private:
    ui::WeakPtr<GtkWindow> window_;
    ui::WeakPtr<TvAlignBox> box_;
    ui::WeakPtr<GtkWidget> content_;
    ui::GObjectPtr<GtkCssProvider> colour_;
};

} // namespace telvane::skin
