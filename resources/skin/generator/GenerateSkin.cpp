// Draws the program's own skin: writes its description and bitmaps into a folder, which the
// build then packs with skinpack. Everything that shapes the look is in the constants below;
// the output is the same on every run.
//
//   telvane-skin-artwork DIR
#include "platform/skin/format/Bitmap.h"
#include "platform/skin/format/Skin.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using telvane::skin::Image;

// Components run from 0 to 1 and are not premultiplied; Canvas::blend multiplies by alpha when it
// draws.
struct Colour {
    double r, g, b, a = 1.0;
};

// Takes 0xRRGGBB: 0x5B80A5 gives r = 91 / 255, about 0.36.
constexpr Colour Hex(unsigned rgb, double alpha = 1.0) {
    return {((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0, alpha};
}

// Linear in all four components, alpha included: t = 0 gives a, t = 1 gives b. t is not clamped,
// so callers keep it within that range.
Colour Mix(Colour a, Colour b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
            a.a + (b.a - a.a) * t};
}

// --- The look -------------------------------------------------------------------------------

constexpr unsigned kFace = 0xECEFF4;

struct FramePalette {
    Colour outline, highlight, top, bottom, edge;
};
constexpr FramePalette kActive{Hex(0x2A4660), Hex(0x86A4C2), Hex(0x5B80A5), Hex(0x3E6388),
                               Hex(0x36597D)};
constexpr FramePalette kInactive{Hex(0x66768A), Hex(0xB4C0CD), Hex(0x95A4B5), Hex(0x7E8FA2),
                                 Hex(0x76879A)};

constexpr int kTitleHeight = 30;
constexpr int kTitleWidth = 96;
constexpr int kTitleMargin = 8;
constexpr int kIconLeft = 8;
constexpr int kIconSize = 16;
// Both the border margins in the description and the number of rings BorderPiece draws, whose
// colour array has to be given one entry per pixel of this width.
constexpr int kBorder = 4;

constexpr int kCaptionWidth = 30;
constexpr int kCaptionHeight = 22;
constexpr int kCaptionTop = 4;
constexpr int kCaptionRight = 6;
constexpr int kCaptionGap = 2;

constexpr int kButtonCell = 24;
constexpr int kButtonMargin = 4;

constexpr int kMenuSize = 16;
constexpr int kMenuMargin = 3;

struct NamedColour {
    const char* key;
    unsigned rgb;
};
// Written to the description in this order. ButtonFace shares kFace with the ground of the border
// bitmaps, so the two stay equal.
constexpr NamedColour kColours[] = {
    {"ButtonFace", kFace},           {"ButtonText", 0x1E2A38},        {"ButtonTextHot", 0x143A5E},
    {"ButtonTextPressed", 0x0E2A45}, {"ButtonTextDefault", 0x1E2A38}, {"DisabledText", 0x9AA4B0},
    {"TitleText", 0xFFFFFF},         {"TitleTextInactive", 0xEEF2F6}, {"MenuText", 0x1E2A38},
    {"MenuTextSelected", 0x0F2A44},  {"MenuSelected", 0xDCE7F4},
};

// Builds the ini text from the same constants that size the bitmaps, so that margins and positions
// follow when a constant changes. The file names are repeated by hand in main and must match
// there.
std::string Description() {
    auto n = [](int v) { return std::to_string(v); };
    std::string d = "; The program's own skin, drawn by telvane-skin-artwork.\r\n"
                    "[Skin]\r\nName=Telvane Steel\r\n\r\n[Colours]\r\n";
    for (const NamedColour& c : kColours) {
        // Exactly enough for "#", six digits and the terminating zero, so a colour has to stay
        // within 24 bits.
        char hex[8];
        std::snprintf(hex, sizeof hex, "#%06X", c.rgb);
        d += std::string(c.key) + "=" + hex + "\r\n";
    }
    // TextLeft works out as 8 + 16 + 6 = 30: the text starts six pixels after the icon.
    d += "\r\n[Title]\r\nActive=title_active.bmp\r\nInactive=title_inactive.bmp\r\n"
         "Height=" +
         n(kTitleHeight) + "\r\nMargins=" + n(kTitleMargin) + "," + n(kTitleMargin) +
         "\r\nIconLeft=" + n(kIconLeft) + "\r\nIconSize=" + n(kIconSize) +
         "\r\nTextLeft=" + n(kIconLeft + kIconSize + 6) + "\r\n";
    // The one zero margin goes with BorderPiece, which draws no ring along the top.
    d += "\r\n[Border]\r\nActive=border_active.bmp\r\nInactive=border_inactive.bmp\r\n"
         "Margins=" +
         n(kBorder) + ",0," + n(kBorder) + "," + n(kBorder) + "\r\n";
    const char* const buttons[][2] = {{"CloseButton", "caption_close.bmp"},
                                      {"MaximizeButton", "caption_maximize.bmp"},
                                      {"RestoreButton", "caption_restore.bmp"},
                                      {"MinimizeButton", "caption_minimize.bmp"}};
    // Places counted from the right edge. Maximize and restore share place 1, so they land on the
    // same spot: Right is 6 for close, 6 + 32 = 38 for both of them and 6 + 64 = 70 for minimize.
    const int slot[] = {0, 1, 1, 2};
    for (int i = 0; i < 4; ++i)
        d += std::string("\r\n[") + buttons[i][0] + "]\r\nImage=" + buttons[i][1] +
             "\r\nRight=" + n(kCaptionRight + slot[i] * (kCaptionWidth + kCaptionGap)) +
             "\r\nTop=" + n(kCaptionTop) + "\r\n";
    const std::string m = n(kButtonMargin);
    d += "\r\n[PushButton]\r\nImage=button.bmp\r\nMargins=" + m + "," + m + "," + m + "," + m +
         "\r\n";
    const std::string mm = n(kMenuMargin);
    d += "\r\n[Menu]\r\nImage=menu.bmp\r\nMargins=" + mm + "," + mm + "," + mm + "," + mm + "\r\n";
    return d;
}
// --- Drawing --------------------------------------------------------------------------------

// Premultiplied RGBA in doubles; shapes are antialiased by 4 x 4 supersampling.
class Canvas {
public:
    Canvas(int width, int height) : w_(width), h_(height), px_(std::size_t(width) * height) {}

    int width() const { return w_; }
    int height() const { return h_; }

    // Source-over on premultiplied pixels: white at coverage 0.5 on an empty pixel leaves 0.5 in
    // all four components. Pixels outside the canvas are skipped, so shapes may overhang the
    // edges.
    void blend(int x, int y, Colour c, double coverage) {
        if (x < 0 || y < 0 || x >= w_ || y >= h_ || coverage <= 0) return;
        const double a = c.a * std::min(coverage, 1.0);
        Px& p = px_[std::size_t(y) * w_ + x];
        p.r = c.r * a + p.r * (1 - a);
        p.g = c.g * a + p.g * (1 - a);
        p.b = c.b * a + p.b * (1 - a);
        p.a = a + p.a * (1 - a);
    }

    void fill(int x, int y, int w, int h, Colour c) {
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i)
                blend(i, j, c, 1);
    }

    // Rows y .. y + h - 1 from `top` to `bottom`.
    void gradient(int x, int y, int w, int h, Colour top, Colour bottom) {
        // Dividing by h - 1 makes the last row exactly `bottom`; a single row takes `top` instead
        // of dividing by zero.
        for (int j = 0; j < h; ++j)
            fill(x, y + j, w, 1, Mix(top, bottom, h > 1 ? double(j) / (h - 1) : 0));
    }

    // Tests 16 points in each pixel of the box, at offsets 0.125, 0.375, 0.625 and 0.875 both
    // ways, and blends by the share that lies inside: 8 hits give coverage 0.5. The box excludes
    // x1 and y1 and must enclose the shape, since nothing outside it is tested.
    template <class Inside> void shape(int x0, int y0, int x1, int y1, Colour c, Inside inside) {
        constexpr int kSub = 4;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                int hits = 0;
                for (int sy = 0; sy < kSub; ++sy)
                    for (int sx = 0; sx < kSub; ++sx)
                        hits += inside(x + (sx + 0.5) / kSub, y + (sy + 0.5) / kSub) ? 1 : 0;
                blend(x, y, c, double(hits) / (kSub * kSub));
            }
    }

    void roundedRect(double x, double y, double w, double h, double radius, Colour c) {
        shape(int(x), int(y), int(std::ceil(x + w)), int(std::ceil(y + h)), c,
              [=](double px, double py) {
                  // How far the point lies beyond the rectangle inset by the radius. Along a
                  // straight side one of the two is zero, so only the corners are cut by the
                  // circle test.
                  const double dx = std::max({x + radius - px, px - (x + w - radius), 0.0});
                  const double dy = std::max({y + radius - py, py - (y + h - radius), 0.0});
                  return px >= x && px <= x + w && py >= y && py <= y + h &&
                         dx * dx + dy * dy <= radius * radius;
              });
    }

    // A rounded rectangle's ring of the given thickness.
    void roundedRing(double x, double y, double w, double h, double radius, double thickness,
                     Colour c) {
        auto inRect = [](double px, double py, double x, double y, double w, double h, double r) {
            const double dx = std::max({x + r - px, px - (x + w - r), 0.0});
            const double dy = std::max({y + r - py, py - (y + h - r), 0.0});
            return px >= x && px <= x + w && py >= y && py <= y + h && dx * dx + dy * dy <= r * r;
        };
        // The hole is inset by the thickness on every side and its radius shrinks by as much,
        // which keeps the ring equally thick around the corners. The radius stops at zero when the
        // thickness exceeds it.
        const double t = thickness;
        shape(int(x), int(y), int(std::ceil(x + w)), int(std::ceil(y + h)), c,
              [=](double px, double py) {
                  return inRect(px, py, x, y, w, h, radius) &&
                         !inRect(px, py, x + t, y + t, w - 2 * t, h - 2 * t,
                                 std::max(radius - t, 0.0));
              });
    }

    // Fills the points within half the width of the segment. Clamping t to the ends measures from
    // the nearest end point beyond them, which makes the ends round. The two ends must differ,
    // because their squared distance is a divisor.
    void line(double ax, double ay, double bx, double by, double width, Colour c) {
        const double vx = bx - ax, vy = by - ay, len2 = vx * vx + vy * vy;
        shape(int(std::min(ax, bx) - width), int(std::min(ay, by) - width),
              int(std::max(ax, bx) + width) + 1, int(std::max(ay, by) + width) + 1, c,
              [=](double px, double py) {
                  const double t = std::clamp(((px - ax) * vx + (py - ay) * vy) / len2, 0.0, 1.0);
                  const double dx = px - (ax + t * vx), dy = py - (ay + t * vy);
                  return dx * dx + dy * dy <= width * width / 4;
              });
    }

    // Pastes another canvas at (x, y).
    void paste(const Canvas& other, int x, int y) {
        // Replaces pixels, alpha included, instead of blending. Indices are not checked, so the
        // other canvas must fit wholly inside this one.
        for (int j = 0; j < other.h_; ++j)
            for (int i = 0; i < other.w_; ++i)
                px_[std::size_t(y + j) * w_ + x + i] = other.px_[std::size_t(j) * other.w_ + i];
    }

    // Packs each pixel as 0xAARRGGBB, still premultiplied: opaque 0xECEFF4 becomes 0xFFECEFF4.
    // Limiting each colour to the rounded alpha keeps the premultiplied rule that no component
    // exceeds it, whatever small error the doubles carry.
    Image image() const {
        Image out;
        out.width = w_;
        out.height = h_;
        out.pixels.reserve(px_.size());
        auto q = [](double v) { return std::uint32_t(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
        for (const Px& p : px_) {
            const std::uint32_t a = q(p.a);
            out.pixels.push_back(a << 24 | std::min(q(p.r), a) << 16 | std::min(q(p.g), a) << 8 |
                                 std::min(q(p.b), a));
        }
        return out;
    }

private:
    struct Px {
        double r = 0, g = 0, b = 0, a = 0;
    };
    // Pixels are stored row by row, so (x, y) is at y * w_ + x.
    int w_, h_;
    std::vector<Px> px_;
};

// The order matters, as later fills cover earlier ones: the outline goes last and takes the end
// pixels of the highlight row. The bottom edge gets no outline.
Image TitleBar(const FramePalette& p) {
    Canvas c(kTitleWidth, kTitleHeight);
    c.gradient(0, 0, kTitleWidth, kTitleHeight, p.top, p.bottom);
    c.fill(0, 1, kTitleWidth, 1, Mix(p.highlight, p.top, 0.35));
    c.fill(0, 0, kTitleWidth, 1, p.outline);
    c.fill(0, 0, 1, kTitleHeight, p.outline);
    c.fill(kTitleWidth - 1, 0, 1, kTitleHeight, p.outline);
    return c.image();
}

// The frame around the client area: outline, body and a crisp inner edge.
Image BorderPiece(const FramePalette& p) {
    // Twelve pixels: four for each side and four of plain face colour between them.
    constexpr int size = 3 * kBorder;
    Canvas c(size, size);
    c.fill(0, 0, size, size, Hex(kFace));
    const Colour ring[kBorder] = {p.outline, Mix(p.bottom, p.highlight, 0.15), p.bottom, p.edge};
    // Ring i runs from the outside in and forms a U open at the top. For i = 3 the sides are
    // columns 3 and 8, rows 0 to 8, and the bottom is row 8 from column 3 to 8, so the rings nest
    // at the lower corners without overwriting one another.
    for (int i = 0; i < kBorder; ++i) {
        c.fill(i, 0, 1, size - i, ring[i]);                // left
        c.fill(size - 1 - i, 0, 1, size - i, ring[i]);     // right
        c.fill(i, size - 1 - i, size - 2 * i, 1, ring[i]); // bottom
    }
    return c.image();
}

enum class Glyph { Close, Maximize, Restore, Minimize };

void DrawGlyph(Canvas& c, Glyph g, Colour ink) {
    // A 10 x 10 glyph centred in the cell, on whole pixels where it is made of straight lines.
    const int x = (kCaptionWidth - 10) / 2, y = (kCaptionHeight - 10) / 2;
    switch (g) {
    case Glyph::Close:
        // Runs from pixel centre to pixel centre, which keeps the two strokes mirror images of
        // each other.
        c.line(x + 0.5, y + 0.5, x + 9.5, y + 9.5, 1.35, ink);
        c.line(x + 9.5, y + 0.5, x + 0.5, y + 9.5, 1.35, ink);
        break;
    case Glyph::Maximize:
        // The top edge is two pixels thick, the other three one.
        c.fill(x, y, 10, 2, ink);
        c.fill(x, y + 9, 10, 1, ink);
        c.fill(x, y, 1, 10, ink);
        c.fill(x + 9, y, 1, 10, ink);
        break;
    case Glyph::Restore:
        c.fill(x + 2, y, 8, 1, ink); // back window, its visible edges
        c.fill(x + 9, y, 1, 8, ink);
        c.fill(x + 2, y, 1, 2, ink);
        // Together with the right edge's last pixel this is all that shows of the back window's
        // bottom edge; the front window takes the columns to the left of it.
        c.fill(x + 8, y + 7, 1, 1, ink);
        c.fill(x, y + 2, 8, 2, ink); // front window
        c.fill(x, y + 9, 8, 1, ink);
        c.fill(x, y + 2, 1, 8, ink);
        c.fill(x + 7, y + 2, 1, 8, ink);
        break;
    case Glyph::Minimize:
        c.fill(x, y + 8, 10, 2, ink);
        break;
    }
}

// Returns a 90 x 22 strip of three cells: plain, hot, pressed. The plain cell has no background,
// and only the close button gets opaque grounds. The others lay translucent white or dark under
// the glyph, so what is behind the button still shows through.
Image CaptionButton(Glyph g) {
    const bool close = g == Glyph::Close;
    const Colour ink = Hex(0xFFFFFF);
    const Colour hot = close ? Hex(0xD2463C) : Hex(0xFFFFFF, 0.22);
    const Colour pressed = close ? Hex(0xA9342B) : Hex(0x0B1B2B, 0.28);
    Canvas strip(3 * kCaptionWidth, kCaptionHeight);
    for (int look = 0; look < 3; ++look) {
        Canvas cell(kCaptionWidth, kCaptionHeight);
        if (look == 1) cell.roundedRect(0, 0, kCaptionWidth, kCaptionHeight, 3, hot);
        if (look == 2) cell.roundedRect(0, 0, kCaptionWidth, kCaptionHeight, 3, pressed);
        if (look == 0) DrawGlyph(cell, g, Hex(0x0B1B2B, 0.25)); // soft shadow under the glyph
        DrawGlyph(cell, g, ink);
        strip.paste(cell, look * kCaptionWidth, 0);
    }
    return strip.image();
}

struct ButtonLook {
    Colour top, bottom, border, inner;
};

Image PushButton() {
    // Cell order: disabled, pressed, hot, default, normal. The hot look is also the focus cue,
    // so it must read at a glance: a blue face with a dark blue ring, where the others are
    // white; the default button only carries a second blue ring.
    const ButtonLook looks[5] = {
        {Hex(0xF3F5F8), Hex(0xF3F5F8), Hex(0xC8CFD8), Hex(0xF3F5F8, 0)},
        {Hex(0x9EC2E8), Hex(0xB9D3EE), Hex(0x173F66), Hex(0x86AEDA)},
        {Hex(0xDDEEFF), Hex(0xA9CFF5), Hex(0x1C5A96), Hex(0xFFFFFF, 0.7)},
        {Hex(0xFFFFFF), Hex(0xE5EAF0), Hex(0x2A5F93), Hex(0x8FB3D8)},
        {Hex(0xFFFFFF), Hex(0xE5EAF0), Hex(0x9DAAB9), Hex(0xFFFFFF, 0.9)},
    };
    // Five 24-pixel cells side by side, 120 x 24 in all; the position in `looks` decides the place
    // in the strip.
    Canvas strip(5 * kButtonCell, kButtonCell);
    for (int i = 0; i < 5; ++i) {
        const ButtonLook& l = looks[i];
        Canvas cell(kButtonCell, kButtonCell);
        // A shape takes a single colour, so the gradient is drawn as one shape per row. The inside
        // test still measures against the whole cell, so only the rows near the top and bottom
        // lose their corners to the radius of 3. Row 23 reaches t = 1 and with it the bottom
        // colour.
        for (int y = 0; y < kButtonCell; ++y) {
            const Colour row = Mix(l.top, l.bottom, double(y) / (kButtonCell - 1));
            cell.shape(0, y, kButtonCell, y + 1, row, [](double px, double py) {
                const double r = 3, w = kButtonCell;
                const double dx = std::max({r - px, px - (w - r), 0.0});
                const double dy = std::max({r - py, py - (w - r), 0.0});
                return dx * dx + dy * dy <= r * r;
            });
        }
        // Drawn before the border, which therefore wins where the two meet at the corners. It lies
        // one pixel further in, with a radius one smaller. The disabled look gives it alpha 0,
        // which leaves the face unchanged.
        cell.roundedRing(1, 1, kButtonCell - 2, kButtonCell - 2, 2, 1, l.inner);
        cell.roundedRing(0, 0, kButtonCell, kButtonCell, 3, 1, l.border);
        strip.paste(cell, i * kButtonCell, 0);
    }
    return strip.image();
}

Image MenuFrame() {
    Canvas c(kMenuSize, kMenuSize);
    c.fill(0, 0, kMenuSize, kMenuSize, Hex(0xFFFFFF));
    c.fill(0, 0, kMenuSize, 1, Hex(0x8D9CAD));
    c.fill(0, kMenuSize - 1, kMenuSize, 1, Hex(0x8D9CAD));
    c.fill(0, 0, 1, kMenuSize, Hex(0x8D9CAD));
    c.fill(kMenuSize - 1, 0, 1, kMenuSize, Hex(0x8D9CAD));
    // The light line runs inside the grey edge at the top and left only, over the white ground.
    c.fill(1, 1, kMenuSize - 2, 1, Hex(0xF6F8FB));
    c.fill(1, 1, 1, kMenuSize - 2, Hex(0xF6F8FB));
    return c.image();
}

// Flushing before the result is taken brings out errors that would otherwise surface only when the
// stream closes. A file that could not be opened also gives false, as the stream is already in a
// failed state.
bool Write(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(out.flush());
}

bool WriteBmp(const std::filesystem::path& dir, const char* name, const Image& image) {
    const std::vector<std::uint8_t> bytes = telvane::skin::EncodeBmp(image);
    return Write(dir / name, std::string(bytes.begin(), bytes.end()));
}

} // namespace

// Exits with 2 for wrong usage, 1 when something could not be written and 0 when the whole skin is
// in the folder.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    // Checked when compiling: the caption buttons end at row 26 of the 30-pixel title, and
    // opposite margins leave a middle part in each image (16 of 96, 8 of 24, 6 of 16 pixels are
    // taken).
    static_assert(kCaptionTop + kCaptionHeight <= kTitleHeight);
    static_assert(kTitleMargin * 2 < kTitleWidth && kButtonMargin * 2 < kButtonCell &&
                  kMenuMargin * 2 < kMenuSize);

    const std::filesystem::path dir = argv[1];
    std::error_code ec;
    // The error code only keeps this from throwing. If the folder could not be made, the first
    // Write below fails and reports it.
    std::filesystem::create_directories(dir, ec);
    // Stops at the first failure, and later images are then not even drawn. Files already written
    // stay in the folder, so a failed run can leave part of a skin.
    const bool ok = Write(dir / "telvane.ini", Description()) &&
                    WriteBmp(dir, "title_active.bmp", TitleBar(kActive)) &&
                    WriteBmp(dir, "title_inactive.bmp", TitleBar(kInactive)) &&
                    WriteBmp(dir, "border_active.bmp", BorderPiece(kActive)) &&
                    WriteBmp(dir, "border_inactive.bmp", BorderPiece(kInactive)) &&
                    WriteBmp(dir, "caption_close.bmp", CaptionButton(Glyph::Close)) &&
                    WriteBmp(dir, "caption_maximize.bmp", CaptionButton(Glyph::Maximize)) &&
                    WriteBmp(dir, "caption_restore.bmp", CaptionButton(Glyph::Restore)) &&
                    WriteBmp(dir, "caption_minimize.bmp", CaptionButton(Glyph::Minimize)) &&
                    WriteBmp(dir, "button.bmp", PushButton()) &&
                    WriteBmp(dir, "menu.bmp", MenuFrame());
    if (!ok) {
        std::fprintf(stderr, "%s: cannot write the skin into %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
