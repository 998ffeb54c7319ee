// Shared by the control tests: the interface font as the program registers it, and pixels of
// an image surface.
#pragma once

#include "platform/ui/FontAlias.h"
#include "platform/ui/Graphics.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace telvane::controls::test {

// The name is the one FontEnvironment registers, so a test that draws with this font needs that
// environment added first.
inline telvane::ui::TFont DialogFont() {
    telvane::ui::TFont f;
    f.Name = "\u5B8B\u4F53";
    f.Height = -15;
    f.Charset = telvane::ui::GB2312_CHARSET;
    f.Color = telvane::ui::clNavy;
    return f;
}

// Registers the alias once before the tests run. Each test program has to add it with
// AddGlobalTestEnvironment, which takes ownership.
class FontEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        ASSERT_TRUE(telvane::ui::RegisterFontAlias(
            "\u5B8B\u4F53", {"Noto Serif CJK SC", "Noto Serif CJK", "AR PL UMing CN"}));
    }
};

// An opaque white image surface.
struct Canvas {
    Canvas(int w, int h) : surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h)) {
        cr = cairo_create(surface);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
    }
    ~Canvas() {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    telvane::ui::Rgb At(int x, int y) {
        // Finishes pending drawing, so that the memory read next is up to date.
        cairo_surface_flush(surface);
        const unsigned char* d = cairo_image_surface_get_data(surface);
        auto px = *reinterpret_cast<const std::uint32_t*>(
            d + y * cairo_image_surface_get_stride(surface) + x * 4);
        // The pixel is a native 32-bit value with red in bits 16 to 23: 0x00FF8000 gives {255,
        // 128, 0}. The coordinates are not checked, so callers stay inside the surface.
        return {std::uint8_t(px >> 16), std::uint8_t(px >> 8), std::uint8_t(px)};
    }
    bool White(int x, int y) {
        telvane::ui::Rgb c = At(x, y);
        return c.r == 255 && c.g == 255 && c.b == 255;
    }
    cairo_surface_t* surface;
    cairo_t* cr;
};

// "#rrggbb", so that colours compare and print in tests.
inline std::string Hex(telvane::ui::Rgb c) {
    // Room for "#", six digits and the terminating null.
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", c.r, c.g, c.b);
    return buf;
}
// Resolves system colours such as clBtnFace to RGB first, so a TColor compares directly with a
// pixel.
inline std::string Hex(telvane::ui::TColor c) {
    return Hex(telvane::ui::ColorToRGB(c));
}

} // namespace telvane::controls::test
