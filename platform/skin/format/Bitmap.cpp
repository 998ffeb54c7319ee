#include "Bitmap.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace telvane::skin {

namespace {

std::uint32_t Le32(std::span<const std::uint8_t> b, std::size_t at) {
    return std::uint32_t{b[at]} | std::uint32_t{b[at + 1]} << 8 | std::uint32_t{b[at + 2]} << 16 |
           std::uint32_t{b[at + 3]} << 24;
}

std::uint16_t Le16(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

// The size check GdkPixbuf would only make after allocating.
Expected<bool> CheckHeader(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 26 || bytes[0] != 'B' || bytes[1] != 'M')
        return Error{"not a Windows bitmap"};
    const std::uint32_t infoSize = Le32(bytes, 14);
    std::int64_t width = 0, height = 0;
    if (infoSize == 12) {
        width = Le16(bytes, 18);
        height = Le16(bytes, 20);
    } else {
        if (bytes.size() < 26 + 4) return Error{"bitmap header is cut short"};
        width = static_cast<std::int32_t>(Le32(bytes, 18));
        height = std::llabs(static_cast<std::int32_t>(Le32(bytes, 22)));
    }
    if (width <= 0 || height <= 0) return Error{"bitmap has no pixels"};
    if (width > kMaxBitmapSide || height > kMaxBitmapSide || width * height > kMaxBitmapPixels)
        return Error{"bitmap of " + std::to_string(width) + " x " + std::to_string(height) +
                     " pixels is too large"};

    // GdkPixbuf leaves the missing rows of a cut uncompressed bitmap blank instead of failing.
    const std::uint32_t bitsPerPixel = Le16(bytes, infoSize == 12 ? 24 : 28);
    const std::uint32_t compression =
        infoSize >= 20 && bytes.size() >= 34 ? Le32(bytes, 30) : 0; // BI_RGB when absent
    constexpr std::uint32_t kRgb = 0, kBitFields = 3, kAlphaBitFields = 6;
    if (compression == kRgb || compression == kBitFields || compression == kAlphaBitFields) {
        const std::int64_t rowBytes = (width * bitsPerPixel + 31) / 32 * 4;
        const std::int64_t end = std::int64_t{Le32(bytes, 10)} + rowBytes * height;
        if (end > static_cast<std::int64_t>(bytes.size()))
            return Error{"bitmap is cut short: its pixels need " + std::to_string(end) +
                         " bytes, the member has " + std::to_string(bytes.size())};
    }
    return true;
}

struct LoaderDeleter {
    void operator()(GdkPixbufLoader* loader) const {
        // Closing again after a successful close only reports an error, which is dropped.
        gdk_pixbuf_loader_close(loader, nullptr);
        g_object_unref(loader);
    }
};

std::uint8_t Premultiply(unsigned c, unsigned a) {
    return static_cast<std::uint8_t>((c * a + 127) / 255);
}

std::uint8_t Unpremultiply(unsigned c, unsigned a) {
    if (a == 0) return 0;
    const unsigned v = (c * 255 + a / 2) / a;
    return static_cast<std::uint8_t>(v > 255 ? 255 : v);
}

void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

} // namespace

Expected<Image> DecodeBmp(std::span<const std::uint8_t> bytes) {
    if (Expected<bool> header = CheckHeader(bytes); !header) return Error{header.message()};

    GError* error = nullptr;
    std::unique_ptr<GdkPixbufLoader, LoaderDeleter> loader(
        gdk_pixbuf_loader_new_with_type("bmp", &error));
    if (!loader) {
        std::string message = error ? error->message : "no bitmap loader";
        g_clear_error(&error);
        return Error{"cannot decode bitmaps: " + message};
    }
    const bool written = gdk_pixbuf_loader_write(loader.get(), bytes.data(), bytes.size(), &error);
    const bool closed = written && gdk_pixbuf_loader_close(loader.get(), &error);
    GdkPixbuf* pixbuf = closed ? gdk_pixbuf_loader_get_pixbuf(loader.get()) : nullptr;
    if (!pixbuf) {
        std::string message = error ? error->message : "incomplete bitmap";
        g_clear_error(&error);
        return Error{"broken bitmap: " + message};
    }

    const int width = gdk_pixbuf_get_width(pixbuf);
    const int height = gdk_pixbuf_get_height(pixbuf);
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    if (gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 || channels < (alpha ? 4 : 3))
        return Error{"broken bitmap: unexpected pixel layout"};
    const guint8* data = gdk_pixbuf_read_pixels(pixbuf);

    Image image;
    image.width = width;
    image.height = height;
    image.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    std::uint32_t* out = image.pixels.data();
    for (int y = 0; y < height; ++y) {
        const guint8* p = data + static_cast<std::ptrdiff_t>(y) * stride;
        for (int x = 0; x < width; ++x, p += channels) {
            const unsigned a = alpha ? p[3] : 0xFF;
            std::uint32_t r = p[0], g = p[1], b = p[2];
            if (a != 0xFF) {
                r = Premultiply(r, a);
                g = Premultiply(g, a);
                b = Premultiply(b, a);
            }
            *out++ = std::uint32_t{a} << 24 | r << 16 | g << 8 | b;
        }
    }
    return image;
}

std::vector<std::uint8_t> EncodeBmp(const Image& image) {
    bool opaque = true;
    for (std::uint32_t px : image.pixels)
        if ((px >> 24) != 0xFF) {
            opaque = false;
            break;
        }
    const std::uint32_t width = static_cast<std::uint32_t>(image.width);
    const std::uint32_t height = static_cast<std::uint32_t>(image.height);
    const std::uint32_t infoSize = opaque ? 40 : 124;
    const std::uint32_t rowBytes = opaque ? (width * 3 + 3) & ~3u : width * 4;
    const std::uint32_t dataOffset = 14 + infoSize;
    const std::uint32_t dataSize = rowBytes * height;

    std::vector<std::uint8_t> out;
    out.reserve(dataOffset + dataSize);
    out.push_back('B');
    out.push_back('M');
    Put32(out, dataOffset + dataSize);
    Put32(out, 0);
    Put32(out, dataOffset);

    Put32(out, infoSize);
    Put32(out, width);
    Put32(out, height); // positive: bottom-up rows
    Put16(out, 1);
    Put16(out, opaque ? 24 : 32);
    Put32(out, opaque ? 0 : 3); // BI_RGB or BI_BITFIELDS
    Put32(out, dataSize);
    Put32(out, 2835); // 72 dpi
    Put32(out, 2835);
    Put32(out, 0);
    Put32(out, 0);
    if (!opaque) {
        Put32(out, 0x00FF0000);
        Put32(out, 0x0000FF00);
        Put32(out, 0x000000FF);
        Put32(out, 0xFF000000);
        Put32(out, 0x73524742);         // 'sRGB'
        out.resize(out.size() + 48, 0); // endpoints and gamma, unused for sRGB
        Put32(out, 4);                  // LCS_GM_IMAGES
        Put32(out, 0);
        Put32(out, 0);
        Put32(out, 0);
    }

    for (std::uint32_t row = height; row-- > 0;) {
        const std::uint32_t* px = image.pixels.data() + static_cast<std::size_t>(row) * width;
        const std::size_t rowStart = out.size();
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint32_t v = px[x];
            const unsigned a = v >> 24;
            unsigned r = (v >> 16) & 0xFF, g = (v >> 8) & 0xFF, b = v & 0xFF;
            if (a != 0xFF) {
                r = Unpremultiply(r, a);
                g = Unpremultiply(g, a);
                b = Unpremultiply(b, a);
            }
            out.push_back(static_cast<std::uint8_t>(b));
            out.push_back(static_cast<std::uint8_t>(g));
            out.push_back(static_cast<std::uint8_t>(r));
            if (!opaque) out.push_back(static_cast<std::uint8_t>(a));
        }
        out.resize(rowStart + rowBytes, 0);
    }
    return out;
}

} // namespace telvane::skin
