// Reads the text form of a stored layout:
//
//   object Form_Main: TForm_Main
//     Caption = 'Telvane'
//     Font.Name = #23435#20307
//     Panels = <
//       item
//         Width = 100
//       end>
//     Data = { 0A0B0C }
//     object StatusBar_Main: TStatusBar
//     end
//   end
//
// Strings are single-quoted ('' for a quote) and may be joined with #<code point> and '+'.
#pragma once

#include "LayoutTree.h"

#include <stdexcept>
#include <string>
#include <string_view>

namespace telvane::ui {

// A malformed layout. The message names the layout, the line and, where there is one, the
// property: "main.layout:12: property 'Width': integer expected".
class LayoutError : public std::runtime_error {
public:
    LayoutError(std::string layout, int line, std::string property, const std::string& what);
    const std::string& layout() const { return layout_; }
    int line() const { return line_; }
    const std::string& property() const { return property_; }

private:
    std::string layout_;
    int line_;
    std::string property_;
};

// Objects, collections, string lists and sets may be nested this many levels deep, counted
// together; far more than any form needs, and little enough that reading cannot run out of stack.
inline constexpr int kMaxLayoutNesting = 64;

// Throws LayoutError on any syntax error, and on nesting deeper than kMaxLayoutNesting.
LayoutObject ReadLayout(std::string_view text, const std::string& layoutName);

} // namespace telvane::ui
