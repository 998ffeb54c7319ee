// What the skin's frame needs of the window it is drawn in. A form of the program is one kind;
// a window that the toolkit or the engine made for us (a message box, the print dialog, the
// page's own new window) is the other: the skin adopts it by putting a frame box between the
// window and its content.
#pragma once

#include "platform/ui/AlignBox.h"
#include "platform/ui/Form.h"

#include <memory>
#include <optional>
#include <string>

namespace telvane::skin {

class FrameSubject {
public:
    virtual ~FrameSubject() = default;

    virtual GtkWindow* Window() const = 0;
    // The box the frame is painted in, around the window's content.
    virtual TvAlignBox* Box() const = 0;
    virtual std::string Name() const = 0;
    virtual std::string Caption() const = 0;
    // In the forms' terms (ui::TFormBorderStyle, ui::TBorderIcon): they decide the caption
    // buttons.
    virtual int BorderStyle() const = 0;
    virtual unsigned BorderIcons() const = 0;
    virtual ui::TWindowState WindowState() const = 0;
    // Reserves the frame around the content; the window grows to keep its content's size.
    virtual void SetFrameInsets(int left, int top, int right, int bottom) = 0;
    // The window is on screen and has just grown by its frame.
    virtual void KeepCentred() {}
    // What the frame's close button does: the same as the window manager's close.
    virtual void Close() = 0;
    // The skin's face colour (none when the skin has none) goes on the window's background;
    // RestoreColour gives it its own again.
    virtual void TakeColour(std::optional<ui::TColor> face) = 0;
    virtual void RestoreColour() = 0;
    // The window manager's frame comes back.
    virtual void RestoreDecorations() = 0;
    // The frame is gone: the window gets its content back as it was.
    virtual void LetGo() {}

    // The program's form, when the subject is one.
    virtual ui::TForm* Form() const { return nullptr; }
};

std::unique_ptr<FrameSubject> MakeFormSubject(ui::TForm* form);

} // namespace telvane::skin
