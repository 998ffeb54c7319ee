// How a label lays out and draws its caption: word-wrapped into the label's width, a line break
// in the text starting a new line, tabs expanded, each line aligned on its own, lines one font
// height apart, the block placed by the vertical layout and clipped to the label; "&" underlines
// the next character and "&&" shows one "&". Pango and cairo only, no toolkit, so it is tested
// headless on an image surface.
#pragma once

#include "platform/ui/Graphics.h"

#include <memory>
#include <string>
#include <vector>

typedef struct _PangoLayout PangoLayout;

namespace telvane::controls {

using telvane::ui::TAlignment;
using enum telvane::ui::TAlignment;
TELVANE_STORED_ENUM(TTextLayout, tlTop, tlCenter, tlBottom)

// The text with its accelerator marks taken out, and the byte ranges [start, end) in the plain
// text of the characters to underline.
struct AccelText {
    std::string text;
    std::vector<std::pair<int, int>> underlines;
    bool operator==(const AccelText&) const = default;
};
AccelText StripAccelerators(const std::string& caption);

struct LabelStyle {
    telvane::ui::TFont font;
    TAlignment alignment = taLeftJustify;
    TTextLayout layout = tlTop;
    bool wordWrap = false;
    bool showAccelChar = true;
    int width = 0, height = 0; // the label's client size
};

struct TextLine {
    int x = 0, y = 0; // top-left of the line's cell in the label
    int width = 0;    // the line's advance width
    int start = 0;    // byte range of the line in the plain text
    int length = 0;
};

class LabelText {
public:
    LabelText(const std::string& caption, const LabelStyle& style);
    ~LabelText();
    LabelText(const LabelText&) = delete;
    LabelText& operator=(const LabelText&) = delete;

    const std::vector<TextLine>& Lines() const { return lines_; }
    const std::string& PlainText() const { return plain_.text; }
    std::string LineText(const TextLine& line) const;
    // Offset of the block's first line from the label's top (negative when the block is taller).
    int BlockTop() const { return top_; }
    int LineHeight() const { return lineHeight_; }
    // Extent of the widest line and of the block: the size an auto-sized label takes.
    int TextWidth() const;
    int TextHeight() const { return int(lines_.size()) * lineHeight_; }

    // Draws the lines in colour `color`, clipped to (0, 0, width, height) of the style.
    void Draw(cairo_t* cr, telvane::ui::TColor color) const;

private:
    AccelText plain_;
    LabelStyle style_;
    PangoLayout* layout_ = nullptr;
    std::vector<TextLine> lines_;
    int top_ = 0;
    int lineHeight_ = 0;
    int baseline_ = 0;
};

} // namespace telvane::controls
