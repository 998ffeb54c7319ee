/*
 * Converts between Windows bitmap bytes and an Image of 32-bit pixels, alpha in the top byte and
 * colours premultiplied by it. DecodeBmp has CheckHeader vet the raw header fields, then lets
 * GdkPixbuf decode the bytes and copies the result out, multiplying in the alpha. EncodeBmp writes
 * the bytes itself, dividing the alpha out again, and picks a plain 24-bit layout when each pixel
 * is opaque or a 32-bit one with masks when not. Reading reports failure as an Error with a
 * message; writing has no failure result.
 */
#include "Bitmap.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>

namespace telvane::skin {

namespace {

// The caller must make sure that four bytes exist at this offset, as nothing is checked here. Each
// byte is widened to 32 unsigned bits before the shift; as an int, a top byte of 0x80 or more
// would be shifted into the sign bit.
std::uint32_t Le32(std::span<const std::uint8_t> b, std::size_t at) {
    return std::uint32_t{b[at]} | std::uint32_t{b[at + 1]} << 8 | std::uint32_t{b[at + 2]} << 16 |
           std::uint32_t{b[at + 3]} << 24;
}

std::uint16_t Le16(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

std::string Num(std::uint64_t n) {
    return std::to_string(n);
}

constexpr std::uint64_t kFileHeaderSize = 14;
// The info headers GdkPixbuf reads: the 12-byte core header, version 3, version 3 with RGB and
// with RGBA masks, the 64-byte extended core header, versions 4 and 5. It refuses other sizes
// only after allocating what the size says.
constexpr std::uint32_t kInfoSizes[] = {12, 40, 52, 56, 64, 108, 124};
constexpr std::uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3;

// Every header field the loader sizes a buffer by or skips ahead by, checked against the bytes
// before it sees them: it allocates first and fails later, and leaves the missing rows of a cut
// uncompressed bitmap blank instead of failing.
Expected<bool> CheckHeader(std::span<const std::uint8_t> bytes) {
    const std::uint64_t size = bytes.size();
    // Eighteen bytes are the least that holds the file header and the info header's size field,
    // which is read at offset 14 below.
    if (size < kFileHeaderSize + 4 || bytes[0] != 'B' || bytes[1] != 'M')
        return Error{"not a Windows bitmap"};
    const std::uint32_t fileSize = Le32(bytes, 2);
    // Only a stated size beyond the real one is refused; extra bytes after the bitmap are
    // accepted.
    if (fileSize > size)
        return Error{"bitmap says it is " + Num(fileSize) + " bytes long, the member has " +
                     Num(size)};
    const std::uint32_t infoSize = Le32(bytes, 14);
    if (std::find(std::begin(kInfoSizes), std::end(kInfoSizes), infoSize) == std::end(kInfoSizes))
        return Error{"bitmap info header of " + Num(infoSize) + " bytes is not a supported kind"};
    const std::uint64_t headerEnd = kFileHeaderSize + infoSize;
    // Past this test the fixed offsets below are in range: a 12-byte header ends at 26 and its
    // last field at 26, and a 40-byte header ends at 54 while the palette count ends at 50.
    if (headerEnd > size)
        return Error{"bitmap header is cut short: it needs " + Num(headerEnd) +
                     " bytes, the member has " + Num(size)};

    // The core header stores its sides in 16 bits, which moves the later fields forward, and it
    // has no compression or palette count field.
    const bool core = infoSize == 12;
    std::int64_t width = 0, height = 0;
    bool topDown = false;
    if (core) {
        width = Le16(bytes, 18);
        height = Le16(bytes, 20);
    } else {
        width = static_cast<std::int32_t>(Le32(bytes, 18));
        const std::int32_t h = static_cast<std::int32_t>(Le32(bytes, 22));
        topDown = h < 0;
        // llabs works in 64 bits, so even the lowest 32-bit height, -2147483648, has a positive
        // counterpart.
        height = std::llabs(h);
    }
    if (width <= 0 || height <= 0) return Error{"bitmap has no pixels"};
    if (width > kMaxBitmapSide || height > kMaxBitmapSide || width * height > kMaxBitmapPixels)
        return Error{"bitmap of " + std::to_string(width) + " x " + std::to_string(height) +
                     " pixels is too large"};

    const std::uint32_t planes = Le16(bytes, core ? 22 : 26);
    if (planes != 1) return Error{"bitmap has " + Num(planes) + " colour planes, not 1"};
    const std::uint32_t bitsPerPixel = Le16(bytes, core ? 24 : 28);
    if (bitsPerPixel != 1 && bitsPerPixel != 4 && bitsPerPixel != 8 && bitsPerPixel != 16 &&
        bitsPerPixel != 24 && bitsPerPixel != 32)
        return Error{"bitmaps of " + Num(bitsPerPixel) + " bits per pixel are not supported"};

    const std::uint32_t compression = core ? kRgb : Le32(bytes, 30);
    // Run-length coding is tied to one depth each, 8 or 4 bits, and masks to 16 or 32 bits.
    const bool fits = compression == kRgb || (compression == kRle8 && bitsPerPixel == 8) ||
                      (compression == kRle4 && bitsPerPixel == 4) ||
                      (compression == kBitFields && (bitsPerPixel == 16 || bitsPerPixel == 32));
    if (!fits)
        return Error{"bitmap compression " + Num(compression) + " does not go with " +
                     Num(bitsPerPixel) + " bits per pixel"};
    const bool runLength = compression == kRle8 || compression == kRle4;
    if (topDown && runLength) return Error{"a top-down bitmap cannot be run-length coded"};

    // What lies between the headers and the pixels: the masks of a version 3 header, the palette.
    std::uint64_t tablesEnd = headerEnd;
    // Three masks of four bytes follow a 40-byte header; the longer headers hold them inside their
    // own size.
    if (compression == kBitFields && infoSize == 40) tablesEnd += 12;
    if (bitsPerPixel <= 8) {
        const std::uint64_t most = std::uint64_t{1} << bitsPerPixel;
        // Zero stands for a full palette. An 8-bit bitmap with a 40-byte header then needs 256
        // entries of 4 bytes, so its tables end at 54 + 1024 = 1078. Core palettes use 3 bytes an
        // entry: at 4 bits they end at 26 + 48 = 74.
        const std::uint64_t stated = core ? 0 : Le32(bytes, 46);
        if (stated > most)
            return Error{"bitmap palette of " + Num(stated) + " colours is too large for " +
                         Num(bitsPerPixel) + " bits per pixel"};
        tablesEnd += (stated != 0 ? stated : most) * (core ? 3 : 4);
    }
    const std::uint64_t dataOffset = Le32(bytes, 10);
    // A gap between the tables and the pixels is allowed; an overlap is not.
    if (dataOffset < tablesEnd)
        return Error{"bitmap pixel data at offset " + Num(dataOffset) +
                     " overlaps its headers and palette, which end at " + Num(tablesEnd)};
    if (dataOffset >= size)
        return Error{"bitmap is cut short: its pixel data would start at offset " +
                     Num(dataOffset) + ", the member has " + Num(size) + " bytes"};
    // Rows are padded to four bytes: 5 pixels of 24 bits are 120 bits, and (120 + 31) / 32 * 4
    // gives 16 bytes. The length of run-length data cannot be worked out from the header, so for
    // it only the start is checked and the loader judges the rest.
    if (!runLength) {
        const std::uint64_t rowBytes =
            (static_cast<std::uint64_t>(width) * bitsPerPixel + 31) / 32 * 4;
        const std::uint64_t end = dataOffset + rowBytes * static_cast<std::uint64_t>(height);
        if (end > size)
            return Error{"bitmap is cut short: its pixels need " + Num(end) +
                         " bytes, the member has " + Num(size)};
    }
    return true;
}

// GdkPixbuf warns when a loader is released without being closed, so the early returns of
// DecodeBmp rely on the close here.
struct LoaderDeleter {
    void operator()(GdkPixbufLoader* loader) const {
        // Closing again after a successful close only reports an error, which is dropped.
        gdk_pixbuf_loader_close(loader, nullptr);
        g_object_unref(loader);
    }
};

// Adding 127 rounds to the nearest value: 200 at alpha 128 gives 25727 / 255 = 100. Alpha 255
// leaves the colour unchanged and alpha 0 gives 0.
std::uint8_t Premultiply(unsigned c, unsigned a) {
    return static_cast<std::uint8_t>((c * a + 127) / 255);
}

// The round trip is not exact: 100 at alpha 128 gives 25564 / 128 = 199, where 200 went in. A
// colour larger than its alpha would exceed 255 and is capped. Alpha 0 returns early to avoid
// dividing by zero, and the colour is lost.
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
    // Naming the type keeps GdkPixbuf from guessing the format from the data.
    std::unique_ptr<GdkPixbufLoader, LoaderDeleter> loader(
        gdk_pixbuf_loader_new_with_type("bmp", &error));
    if (!loader) {
        std::string message = error ? error->message : "no bitmap loader";
        g_clear_error(&error);
        return Error{"cannot decode bitmaps: " + message};
    }
    const bool written = gdk_pixbuf_loader_write(loader.get(), bytes.data(), bytes.size(), &error);
    // Close runs only after a successful write, because a GError that is already set must not be
    // passed to another call. Closing is also what makes the loader report data that ended too
    // early.
    const bool closed = written && gdk_pixbuf_loader_close(loader.get(), &error);
    // The pixbuf belongs to the loader, so the loader must stay alive until the pixels have been
    // copied.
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
    // The copy loop reads p[3] when there is alpha and p[2] otherwise, so this test keeps those
    // reads inside the pixel.
    if (gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 || channels < (alpha ? 4 : 3))
        return Error{"broken bitmap: unexpected pixel layout"};
    const guint8* data = gdk_pixbuf_read_pixels(pixbuf);

    Image image;
    image.width = width;
    image.height = height;
    image.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    // Filled from the top row down without padding. A pixel of red 200 at alpha 128 is stored as
    // 0x80640000.
    std::uint32_t* out = image.pixels.data();
    for (int y = 0; y < height; ++y) {
        // Each row start is worked out from the stride, since pixbuf rows may end in padding.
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

// The pixels must number at least width times height; this is not checked. An image of no size
// gives only the 54 header bytes, which DecodeBmp refuses as having no pixels.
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
    // Rounds a 24-bit row up to a multiple of four: width 5 gives (15 + 3) & ~3 = 16. Rows of
    // 32-bit pixels are multiples of four already.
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
    // The fields from here on must add up to the stated header size: 40 so far, 16 of masks, 4 of
    // colour space, 48 of zeros and 16 at the end make 124.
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

    // Writes the last row first, as the positive height promises. The test comes before the
    // decrement takes effect, so the unsigned counter ends after row 0 and a height of 0 writes
    // nothing.
    for (std::uint32_t row = height; row-- > 0;) {
        const std::uint32_t* px = image.pixels.data() + static_cast<std::size_t>(row) * width;
        const std::size_t rowStart = out.size();
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint32_t v = px[x];
            const unsigned a = v >> 24;
            unsigned r = (v >> 16) & 0xFF, g = (v >> 8) & 0xFF, b = v & 0xFF;
            // The file holds plain colours, which DecodeBmp multiplies by alpha again on reading.
            if (a != 0xFF) {
                r = Unpremultiply(r, a);
                g = Unpremultiply(g, a);
                b = Unpremultiply(b, a);
            }
            // Blue first, then green, red and alpha, which read as a little-endian number matches
            // the masks in the header.
            out.push_back(static_cast<std::uint8_t>(b));
            out.push_back(static_cast<std::uint8_t>(g));
            out.push_back(static_cast<std::uint8_t>(r));
            if (!opaque) out.push_back(static_cast<std::uint8_t>(a));
        }
        // Pads the row with zeros to its full length; a 32-bit row is already complete.
        out.resize(rowStart + rowBytes, 0);
    }
    return out;
}

} // namespace telvane::skin
