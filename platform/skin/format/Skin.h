// The decoded skin: plain data for the skin engine, with no tie to any toolkit.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace telvane::skin {

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Rect&) const = default;
};

// Premultiplied ARGB32 in native byte order, rows top to bottom with no padding: the layout of
// a cairo ARGB32 surface whose stride is width * 4. Opaque bitmaps have alpha 0xFF throughout.
struct Image {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;

    bool empty() const { return width <= 0 || height <= 0; }
    std::uint32_t at(int x, int y) const {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)];
    }
    // Cell `index` of `count` equal cells laid side by side.
    Rect cell(int index, int count) const {
        const int w = count > 0 ? width / count : 0;
        return {index * w, 0, w, height};
    }
};

// Widths of the parts of an image that keep their size when it is stretched: corners keep
// theirs, edges stretch along their length, the centre both ways.
struct Margins {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const Margins&) const = default;
};

struct SlicedImage {
    Image image;
    Margins margins;
};

struct SkinColours {
    std::optional<Rgb> buttonFace; // background of skinned windows
    std::optional<Rgb> buttonText; // push-button caption, normal look
    std::optional<Rgb> buttonTextHot;
    std::optional<Rgb> buttonTextPressed;
    std::optional<Rgb> buttonTextDefault;
    std::optional<Rgb> disabledText;
    std::optional<Rgb> titleText; // caption text of the active window
    std::optional<Rgb> titleTextInactive;
    std::optional<Rgb> menuText;
    std::optional<Rgb> menuTextSelected;
    std::optional<Rgb> menuSelected; // background of the selected menu item
};

// The title bar, drawn across the top of the window at `height` pixels. Its image is stretched
// horizontally; `marginLeft` and `marginRight` pixels at its ends are kept as they are.
struct TitleBar {
    int height = 0;
    Image active, inactive;
    int marginLeft = 0, marginRight = 0;
    int iconLeft = 0, iconSize = 0; // window icon, centred vertically; size 0: no icon
    int textLeft = 0;               // caption text start, centred vertically
};

// The frame below the title bar: a nine-slice image per activation state. Its margins are also
// the border's thickness: left and right margins at the sides, the bottom margin along the
// bottom; the top margin, usually 0, is the part that joins the title bar.
struct Border {
    SlicedImage active, inactive;
};

// A caption button: three cells side by side, normal, hot and pressed. `right` and `top` place
// the button's right and top edges that many pixels inside the window's right and top edges.
struct CaptionButton {
    Image image;
    int width = 0, height = 0; // one cell
    int right = 0, top = 0;

    bool present() const { return !image.empty(); }
    static constexpr int kCells = 3;
    enum Look { Normal = 0, Hot = 1, Pressed = 2 };
};

// Five looks side by side, each a nine-slice cell with the same margins.
struct PushButton {
    Image image;
    int cellWidth = 0;
    Margins margins;

    bool present() const { return !image.empty(); }
    static constexpr int kCells = 5;
    enum Look { Disabled = 0, Pressed = 1, Hot = 2, Default = 3, Normal = 4 };
};

struct Menu {
    SlicedImage frame; // popup background, nine-slice; its margins are the frame's thickness
};

// Pieces a skin leaves out are empty (Image::empty(), present() false, colours unset): an
// inactive title or border falls back to the active one, a missing restore button to the
// maximise button, anything else to the system's own drawing.
struct Skin {
    SkinColours colours;
    TitleBar title;
    Border border;
    CaptionButton close, maximize, restore, minimize;
    PushButton button;
    Menu menu;
};

} // namespace telvane::skin
