// LZHUF, the classic 1988 method: a 32-bit little-endian length U, then one bit stream of LZSS
// tokens over a 4,096-byte window, coded with an adaptive Huffman tree of 314 symbols (256
// literals and match lengths 3 to 60) and a fixed prefix code for match positions.
//
// Decoding follows the format's own rules rather than any one program's accidents: bits past the
// end of the input read as 0, output stops after exactly U bytes (a last match is cut there), and
// the window starts as 4,036 spaces preceded by 60 zero bytes.
#pragma once

#include "Expected.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace telvane::skin {

inline constexpr std::size_t kLzhufHeaderSize = 4;

// Decodes a packed file. Fails when it is shorter than its header or when U exceeds maxOutput,
// so that a damaged header cannot make us allocate without bound.
Expected<std::vector<std::uint8_t>> LzhufDecode(std::span<const std::uint8_t> packed,
                                                std::size_t maxOutput);

// The same for a stream that must code exactly U bytes, as an encoder writes it: fails when the
// input runs out before U bytes are decoded, when the last match runs past U, or when whole bytes
// are left after the last token. A header claiming more than the input could code (over 48 bytes
// per packed byte) fails before anything is allocated.
Expected<std::vector<std::uint8_t>> LzhufDecodeExact(std::span<const std::uint8_t> packed,
                                                     std::size_t maxOutput);

// Packs data; the result decodes back to it exactly. Fails only for inputs of 4 GiB or more.
Expected<std::vector<std::uint8_t>> LzhufEncode(std::span<const std::uint8_t> data);

// One token of the stream: a literal byte (symbol 0-255) or a match of length symbol - 253 whose
// source is position + 1 bytes back.
struct LzhufToken {
    std::uint16_t symbol = 0;
    std::uint16_t position = 0;

    bool isMatch() const { return symbol >= 256; }
    int matchLength() const { return symbol - 253; }
    bool operator==(const LzhufToken&) const = default;
};

// The token level, for tools and for checking the bit coding on its own. ReadTokens stops once
// the tokens cover U bytes; WriteTokens codes the tokens as given (symbol < 314, position < 4096)
// after the header `size`.
Expected<std::vector<LzhufToken>> LzhufReadTokens(std::span<const std::uint8_t> packed,
                                                  std::size_t maxOutput);
std::vector<std::uint8_t> LzhufWriteTokens(std::uint32_t size, std::span<const LzhufToken> tokens);

} // namespace telvane::skin
