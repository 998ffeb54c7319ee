// Windows bitmaps, the image format of skins.
#pragma once

#include "Expected.h"
#include "Skin.h"

#include <cstdint>
#include <span>
#include <vector>

namespace telvane::skin {

// Largest width or height accepted, and largest pixel count, so that a damaged header cannot ask
// for an unbounded allocation.
inline constexpr int kMaxBitmapSide = 8192;
inline constexpr std::int64_t kMaxBitmapPixels = std::int64_t{2048} * 2048;

// Decodes any bitmap GdkPixbuf's BMP loader reads (1 to 32 bits, RLE, bit fields; alpha from a
// version 4 or 5 header's mask). Anything else, including other image formats, fails; so does a
// header with any field that does not fit the bytes (sizes, offsets, planes, depth, compression,
// palette), before the loader sees it.
Expected<Image> DecodeBmp(std::span<const std::uint8_t> bytes);

// Writes an uncompressed bottom-up bitmap: 24-bit when every pixel is opaque, otherwise 32-bit
// with a version 5 header carrying the alpha mask (colours stored without premultiplication).
std::vector<std::uint8_t> EncodeBmp(const Image& image);

} // namespace telvane::skin
