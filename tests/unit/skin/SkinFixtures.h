// Builders for skins in tests: bitmaps, archives and stored skins, well-formed or not.
#pragma once

#include "platform/skin/format/Bitmap.h"
#include "platform/skin/format/Lzhuf.h"
#include "platform/skin/format/SkinArchive.h"
#include "platform/skin/format/StoredSkin.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace telvane::skin::testing {

using Bytes = std::vector<std::uint8_t>;

// A file that cannot be opened gives an empty vector, just as an empty file does. A test that must
// tell the two apart checks that the file exists.
inline Bytes ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), {});
}

// An existing file is cut to nothing first, so no tail of longer old contents survives.
inline void WriteBytes(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

inline Bytes AsBytes(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

// Shifting rather than copying memory puts the low byte first on any host: 40 becomes 28 00 00 00.
inline void PutLe32(Bytes& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// An image whose every pixel differs from its neighbours, so flips and offsets show.
inline Image PatternImage(int width, int height, bool withAlpha = false) {
    Image image;
    image.width = width;
    image.height = height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // With alpha, pixels form a chequerboard: opaque where x + y is odd, fully transparent
            // where it is even.
            const std::uint32_t a = withAlpha ? ((x + y) % 2 ? 0xFF : 0x00) : 0xFF;
            // Red follows the column, green the row and blue both. Pixel (1, 0) gets r = 48, g =
            // 7, b = 3, which is 0xFF300703 when opaque.
            const std::uint32_t r = (x * 37 + 11) & 0xFF, g = (y * 53 + 7) & 0xFF,
                                b = (x * y + 3) & 0xFF;
            // A transparent pixel is stored as plain zero, with no colour left under it.
            image.pixels.push_back(a ? a << 24 | r << 16 | g << 8 | b : 0);
        }
    return image;
}

inline Bytes Bmp(int width, int height, bool withAlpha = false) {
    return EncodeBmp(PatternImage(width, height, withAlpha));
}

inline void PutLe16(Bytes& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

// A bitmap of 1, 4 or 8 bits per pixel with a full grey palette (its size left unstated, as
// writers do), pixel (x, y) holding entry (x + y) mod the palette size. `rle8` codes an 8-bit
// one as runs of one pixel each.
inline Bytes IndexedBmp(int width, int height, int bits, bool rle8 = false) {
    // The palette has 2, 16 or 256 entries for 1, 4 or 8 bits.
    const std::uint32_t colours = 1u << bits;
    Bytes pixels;
    for (int y = height; y-- > 0;) { // bottom row first
        const std::size_t rowStart = pixels.size();
        std::uint32_t acc = 0;
        int filled = 0;
        for (int x = 0; x < width; ++x) {
            const std::uint32_t index = static_cast<std::uint32_t>(x + y) % colours;
            if (rle8) {
                // A run is a count and then a palette index, so a count of 1 spends two bytes on
                // each pixel.
                pixels.push_back(1);
                pixels.push_back(static_cast<std::uint8_t>(index));
                continue;
            }
            // Earlier pixels move up as later ones arrive, so the leftmost ends in the high bits:
            // 4-bit indices 1 and 2 make 0x12. The allowed depths all divide 8, so `filled` lands
            // on 8 exactly.
            acc = acc << bits | index;
            if ((filled += bits) == 8) {
                pixels.push_back(static_cast<std::uint8_t>(acc));
                acc = 0;
                filled = 0;
            }
        }
        if (rle8) {
            pixels.push_back(0); // end of line
            pixels.push_back(0);
            continue;
        }
        // A last byte that is only partly filled keeps its pixels at the high end. At 1 bit, three
        // pixels 0, 1, 0 give acc = 2, shifted left by 5 to 0x40.
        if (filled > 0) pixels.push_back(static_cast<std::uint8_t>(acc << (8 - filled)));
        // Uncompressed rows are padded to a multiple of four bytes, counted from the start of this
        // row.
        while ((pixels.size() - rowStart) % 4 != 0)
            pixels.push_back(0);
    }
    if (rle8) {
        pixels.push_back(0); // end of bitmap
        pixels.push_back(1);
    }
    // Pixels follow the 14-byte file header, the 40-byte info header and four bytes per palette
    // entry: 62 for 1 bit, 1078 for 8 bits.
    const std::uint32_t dataOffset = 14 + 40 + colours * 4;
    Bytes out = {'B', 'M'};
    PutLe32(out, dataOffset + static_cast<std::uint32_t>(pixels.size()));
    PutLe32(out, 0);
    PutLe32(out, dataOffset);
    PutLe32(out, 40);
    PutLe32(out, static_cast<std::uint32_t>(width));
    // A positive height marks the rows as stored bottom-up, matching the loop above.
    PutLe32(out, static_cast<std::uint32_t>(height));
    PutLe16(out, 1);
    PutLe16(out, static_cast<std::uint16_t>(bits));
    PutLe32(out, rle8 ? 1 : 0); // BI_RLE8 or BI_RGB
    PutLe32(out, static_cast<std::uint32_t>(pixels.size()));
    PutLe32(out, 2835);
    PutLe32(out, 2835);
    PutLe32(out, 0); // colours used: all
    PutLe32(out, 0);
    for (std::uint32_t i = 0; i < colours; ++i) {
        // Greys spread evenly from 0 to 255. With 16 colours the step is 17, so entry 15 is
        // exactly 255.
        const auto grey = static_cast<std::uint8_t>(i * 255 / (colours - 1));
        out.insert(out.end(), {grey, grey, grey, 0});
    }
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

inline SkinArchive Archive(std::vector<SkinMember> members) {
    SkinArchive a;
    a.members = std::move(members);
    return a;
}

inline SkinMember Member(std::string name, Bytes data) {
    return {std::move(name), std::move(data)};
}
inline SkinMember Text(std::string name, std::string_view text) {
    return {std::move(name), AsBytes(text)};
}

// Archive bytes laid out by hand, for tables that a writer would refuse to produce.
inline Bytes RawArchive(std::uint32_t version, std::string_view names,
                        const std::vector<std::uint32_t>& sizes, const Bytes& contents,
                        std::uint32_t nameLength) {
    // Nothing is cross-checked: `nameLength` may disagree with `names`, and `sizes` with
    // `contents`. The header is four words, so the names start at byte 16.
    Bytes out;
    PutLe32(out, version);
    PutLe32(out, nameLength);
    PutLe32(out, 0);
    PutLe32(out, 0);
    out.insert(out.end(), names.begin(), names.end());
    for (std::uint32_t s : sizes)
        PutLe32(out, s);
    out.insert(out.end(), contents.begin(), contents.end());
    return out;
}
inline Bytes RawArchive(std::uint32_t version, std::string_view names,
                        const std::vector<std::uint32_t>& sizes, const Bytes& contents) {
    // This overload states the true length of the names, for tests whose damage lies elsewhere.
    return RawArchive(version, names, sizes, contents, static_cast<std::uint32_t>(names.size()));
}

// The bytes are compressed first and wrapped second, so a malformed archive can sit inside a
// well-formed stored skin.
inline Bytes Stored(const Bytes& archiveBytes) {
    return MakeStoredSkin(LzhufEncode(archiveBytes).value()).value();
}

// This one goes through the real writer, so the archive must be one that WriteSkinArchive accepts.
inline Bytes Stored(const SkinArchive& archive) {
    return Stored(WriteSkinArchive(archive).value());
}

} // namespace telvane::skin::testing
