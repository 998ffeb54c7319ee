#include "Lzhuf.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <new>
#include <string>

namespace telvane::skin {

namespace {

constexpr int kWindow = 4096;
constexpr int kMaxMatch = 60;
constexpr int kMinMatch = 3;
constexpr int kSymbols = 256 + kMaxMatch - kMinMatch + 1; // 314
constexpr int kNodes = 2 * kSymbols - 1;                  // 627
constexpr int kRoot = kNodes - 1;
constexpr std::uint32_t kRebuildAt = 0x8000;
constexpr std::uint32_t kSentinel = 0xFFFF;
// Bytes of the initial window that hold spaces; the rest of it was never written (zero).
constexpr int kPresetSpaces = kWindow - kMaxMatch;

// The prefix code of a match position's upper six bits: 3 to 8 bits, MSB first.
struct PositionCodes {
    std::array<std::uint8_t, 64> code{};
    std::array<std::uint8_t, 64> length{};
    std::array<std::uint8_t, 256> upperOf{}; // by the next 8 stream bits
    std::array<std::uint8_t, 256> lengthOf{};

    constexpr PositionCodes() {
        struct Group {
            int first, last, length, offset;
        };
        constexpr Group groups[] = {{0, 0, 3, 0},    {1, 3, 4, 1},    {4, 11, 5, 6},
                                    {12, 23, 6, 24}, {24, 47, 7, 72}, {48, 63, 8, 192}};
        for (const Group& g : groups) {
            for (int u = g.first; u <= g.last; ++u) {
                const int c = u + g.offset;
                code[u] = static_cast<std::uint8_t>(c);
                length[u] = static_cast<std::uint8_t>(g.length);
                const int shift = 8 - g.length;
                for (int v = c << shift; v < (c + 1) << shift; ++v) {
                    upperOf[v] = static_cast<std::uint8_t>(u);
                    lengthOf[v] = static_cast<std::uint8_t>(g.length);
                }
            }
        }
    }
};
constexpr PositionCodes kPositionCodes;

// The adaptive Huffman tree shared by both directions. Node i's children are son[i] and
// son[i] + 1, or son[i] - kNodes is its symbol when son[i] >= kNodes; parent[kNodes + s] is the
// leaf of symbol s. Weights never decrease with the node index, which lets the swap search be a
// binary search instead of the classic linear scan.
class AdaptiveTree {
public:
    AdaptiveTree() {
        for (int i = 0; i < kSymbols; ++i) {
            weight_[i] = 1;
            son_[i] = i + kNodes;
            parent_[i + kNodes] = i;
        }
        for (int i = 0, j = kSymbols; j <= kRoot; i += 2, ++j) {
            weight_[j] = weight_[i] + weight_[i + 1];
            son_[j] = i;
            parent_[i] = parent_[i + 1] = j;
        }
        weight_[kNodes] = kSentinel;
        parent_[kRoot] = 0;
    }

    int son(int node) const { return son_[node]; }
    int leafOf(int symbol) const { return parent_[symbol + kNodes]; }
    int parent(int node) const { return parent_[node]; }

    void update(int symbol) {
        if (weight_[kRoot] == kRebuildAt) rebuild();
        int n = parent_[symbol + kNodes];
        do {
            const std::uint32_t k = ++weight_[n];
            if (k > weight_[n + 1]) {
                const int m = lastBelow(n + 1, k);
                weight_[n] = weight_[m];
                weight_[m] = k;
                const int i = son_[n];
                parent_[i] = m;
                if (i < kNodes) parent_[i + 1] = m;
                const int j = son_[m];
                son_[m] = i;
                parent_[j] = n;
                if (j < kNodes) parent_[j + 1] = n;
                son_[n] = j;
                n = m;
            }
            n = parent_[n];
        } while (n != 0);
    }

private:
    // The highest index from `from` on whose weight is below k (weight_[from] is). Runs of equal
    // weights are mostly short, so a few steps go first before the binary search.
    int lastBelow(int from, std::uint32_t k) const {
        for (int i = from + 1; i < from + 5; ++i)
            if (weight_[i] >= k) return i - 1;
        const std::uint32_t* first =
            std::lower_bound(weight_.data() + from + 5, weight_.data() + kNodes + 1, k);
        return static_cast<int>(first - weight_.data()) - 1;
    }

    void rebuild() {
        int j = 0;
        for (int i = 0; i < kNodes; ++i) {
            if (son_[i] >= kNodes) {
                weight_[j] = (weight_[i] + 1) / 2;
                son_[j] = son_[i];
                ++j;
            }
        }
        for (int i = 0, node = kSymbols; node < kNodes; i += 2, ++node) {
            const std::uint32_t w = weight_[i] + weight_[i + 1];
            int k = node - 1;
            while (w < weight_[k])
                --k;
            ++k;
            const auto count = static_cast<std::size_t>(node - k);
            std::memmove(&weight_[k + 1], &weight_[k], count * sizeof weight_[0]);
            std::memmove(&son_[k + 1], &son_[k], count * sizeof son_[0]);
            weight_[k] = w;
            son_[k] = i;
        }
        for (int i = 0; i < kNodes; ++i) {
            const int s = son_[i];
            parent_[s] = i;
            if (s < kNodes) parent_[s + 1] = i;
        }
    }

    std::array<std::uint32_t, kNodes + 1> weight_{};
    std::array<std::int32_t, kNodes> son_{};
    std::array<std::int32_t, kNodes + kSymbols> parent_{};
};

// MSB-first bits; past the end of the input every bit is 0.
class BitReader {
public:
    explicit BitReader(std::span<const std::uint8_t> bytes)
        : p_(bytes.data()), end_(bytes.data() + bytes.size()) {}

    // Tops the buffer up to 49-56 bits; never a full 64, so that no shift reaches 64.
    void fill() {
        while (count_ <= 48) {
            const std::uint64_t b = p_ < end_ ? *p_++ : 0;
            bits_ |= b << (56 - count_);
            count_ += 8;
            ++loaded_;
        }
    }

    // Bits taken so far, the zero bits read past the end included.
    std::uint64_t consumed() const { return loaded_ * 8 - static_cast<std::uint64_t>(count_); }

    std::uint64_t bits() const { return bits_; }

    unsigned peek(int n) const { return static_cast<unsigned>(bits_ >> (64 - n)); }
    void skip(int n) {
        bits_ <<= n;
        count_ -= n;
    }

    int available() const { return count_; }

private:
    const std::uint8_t* p_;
    const std::uint8_t* end_;
    std::uint64_t bits_ = 0;
    int count_ = 0;
    std::uint64_t loaded_ = 0;
};

int DecodeSymbol(AdaptiveTree& tree, BitReader& in) {
    if (in.available() < 32) in.fill();
    int c = tree.son(kRoot);
    int used = 0;
    while (c < kNodes) {
        if (used == in.available()) {
            in.skip(used);
            in.fill();
            used = 0;
        }
        c = tree.son(c + static_cast<int>((in.bits() << used) >> 63));
        ++used;
    }
    in.skip(used);
    c -= kNodes;
    tree.update(c);
    return c;
}

int DecodePosition(BitReader& in) {
    if (in.available() < 14) in.fill();
    const unsigned top = in.peek(8);
    const int n = kPositionCodes.lengthOf[top];
    const int upper = kPositionCodes.upperOf[top];
    const unsigned low = in.peek(n + 6) & 0x3F;
    in.skip(n + 6);
    return (upper << 6) | static_cast<int>(low);
}

class BitWriter {
public:
    explicit BitWriter(std::vector<std::uint8_t>& out) : out_(out) {}

    // n <= 32
    void put(std::uint32_t value, int n) {
        acc_ = (acc_ << n) | (value & ((std::uint64_t{1} << n) - 1));
        count_ += n;
        while (count_ >= 8) {
            count_ -= 8;
            out_.push_back(static_cast<std::uint8_t>(acc_ >> count_));
        }
    }

    void finish() {
        if (count_ > 0) out_.push_back(static_cast<std::uint8_t>(acc_ << (8 - count_)));
        count_ = 0;
    }

private:
    std::vector<std::uint8_t>& out_;
    std::uint64_t acc_ = 0;
    int count_ = 0;
};

void EncodeSymbol(AdaptiveTree& tree, BitWriter& out, int symbol) {
    // The path is gathered leaf first and sent root first; its length has no fixed bound.
    std::array<std::uint8_t, kNodes> path;
    int depth = 0;
    for (int node = tree.leafOf(symbol); node != kRoot; node = tree.parent(node))
        path[depth++] = static_cast<std::uint8_t>(node & 1);
    std::uint32_t chunk = 0;
    int bits = 0;
    while (depth > 0) {
        chunk = (chunk << 1) | path[--depth];
        if (++bits == 32) {
            out.put(chunk, 32);
            chunk = 0;
            bits = 0;
        }
    }
    if (bits > 0) out.put(chunk, bits);
    tree.update(symbol);
}

void EncodePosition(BitWriter& out, int position) {
    const int upper = position >> 6;
    out.put(kPositionCodes.code[upper], kPositionCodes.length[upper]);
    out.put(static_cast<std::uint32_t>(position & 0x3F), 6);
}

std::uint32_t ReadHeader(std::span<const std::uint8_t> packed) {
    return std::uint32_t{packed[0]} | std::uint32_t{packed[1]} << 8 |
           std::uint32_t{packed[2]} << 16 | std::uint32_t{packed[3]} << 24;
}

void PutHeader(std::vector<std::uint8_t>& out, std::uint32_t size) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(size >> (8 * i)));
}

Expected<std::uint32_t> CheckHeader(std::span<const std::uint8_t> packed, std::size_t maxOutput) {
    if (packed.size() < kLzhufHeaderSize)
        return Error{"packed data of " + std::to_string(packed.size()) +
                     " bytes is shorter than its 4-byte length header"};
    const std::uint32_t size = ReadHeader(packed);
    if (size > maxOutput)
        return Error{"packed data claims " + std::to_string(size) +
                     " unpacked bytes, more than the limit of " + std::to_string(maxOutput)};
    return size;
}

// Greedy LZSS over a hash-chained window; among matches of equal length the nearest wins,
// since its position code is shortest.
class MatchFinder {
public:
    // `text` is the preset history followed by the data; positions before `start` are history.
    MatchFinder(std::span<const std::uint8_t> text, std::size_t start)
        : text_(text), head_(kHashSize, kNone), prev_(kChainSize, kNone) {
        // Older history positions all hold the same run of spaces and would only offer the same
        // match from farther away.
        const std::size_t first = start >= kMaxMatch ? start - kMaxMatch : 0;
        for (std::size_t i = first; i < start; ++i)
            insert(i);
    }

    void insert(std::size_t i) {
        if (i + kMinMatch > text_.size()) return;
        const std::uint32_t h = hash(i);
        prev_[i & kChainMask] = head_[h];
        head_[h] = static_cast<std::int64_t>(i);
    }

    // Longest match for position i no longer than maxLength; length 0 when none reaches 3.
    std::pair<int, int> find(std::size_t i, int maxLength) const {
        int bestLength = 0;
        int bestDistance = 0;
        if (maxLength < kMinMatch) return {0, 0};
        const std::uint8_t* cur = text_.data() + i;
        int budget = kMaxChain;
        for (std::int64_t j = head_[hash(i)]; j != kNone && budget-- > 0;
             j = prev_[static_cast<std::size_t>(j) & kChainMask]) {
            const auto distance = static_cast<std::int64_t>(i) - j;
            if (distance > kWindow) break;
            const std::uint8_t* cand = text_.data() + j;
            if (cand[bestLength] != cur[bestLength] || cand[0] != cur[0]) continue;
            int length = 0;
            while (length < maxLength && cand[length] == cur[length])
                ++length;
            if (length > bestLength) {
                bestLength = length;
                bestDistance = static_cast<int>(distance);
                if (length == maxLength) break;
            }
        }
        if (bestLength < kMinMatch) return {0, 0};
        return {bestLength, bestDistance};
    }

private:
    static constexpr std::size_t kHashBits = 15;
    static constexpr std::size_t kHashSize = std::size_t{1} << kHashBits;
    static constexpr std::size_t kChainSize = 2 * kWindow;
    static constexpr std::size_t kChainMask = kChainSize - 1;
    static constexpr std::int64_t kNone = -1;
    static constexpr int kMaxChain = 4096;

    std::uint32_t hash(std::size_t i) const {
        const std::uint32_t v = std::uint32_t{text_[i]} | std::uint32_t{text_[i + 1]} << 8 |
                                std::uint32_t{text_[i + 2]} << 16;
        return (v * 2654435761u) >> (32 - kHashBits);
    }

    std::span<const std::uint8_t> text_;
    std::vector<std::int64_t> head_;
    std::vector<std::int64_t> prev_;
};

// Exact decoding checks the stream against its header; the other follows the format's rules,
// which let any stream code any length.
template <bool kExact>
Expected<std::vector<std::uint8_t>> Decode(std::span<const std::uint8_t> packed,
                                           std::size_t maxOutput) {
    Expected<std::uint32_t> header = CheckHeader(packed, maxOutput);
    if (!header) return Error{header.message()};
    const std::size_t size = *header;
    const std::uint64_t streamBits = std::uint64_t{8} * (packed.size() - kLzhufHeaderSize);
    // No token codes more than 60 bytes in under 10 bits (a 1-bit symbol, a 9-bit position).
    if (kExact && size > 6 * streamBits)
        return Error{"packed data of " + std::to_string(packed.size()) + " bytes cannot hold the " +
                     std::to_string(size) + " unpacked bytes its header claims"};

    // The output is decoded after a copy of the initial window, so that a match reads its
    // source straight from the output.
    std::vector<std::uint8_t> out;
    try {
        out.resize(kWindow + size);
    } catch (const std::bad_alloc&) {
        return Error{"LZH : Cannot get memory for dictionary tables"};
    }
    std::memset(out.data(), 0, kWindow - kPresetSpaces);
    std::memset(out.data() + (kWindow - kPresetSpaces), ' ', kPresetSpaces);

    AdaptiveTree tree;
    BitReader in(packed.subspan(kLzhufHeaderSize));
    std::uint8_t* const base = out.data();
    std::size_t pos = kWindow;
    const std::size_t end = kWindow + size;
    while (pos < end) {
        const int symbol = DecodeSymbol(tree, in);
        if (kExact && in.consumed() > streamBits)
            return Error{"packed data ends after " + std::to_string(pos - kWindow) + " of the " +
                         std::to_string(size) + " unpacked bytes its header claims"};
        if (symbol < 256) {
            base[pos++] = static_cast<std::uint8_t>(symbol);
            continue;
        }
        const std::size_t distance = static_cast<std::size_t>(DecodePosition(in)) + 1;
        if (kExact && in.consumed() > streamBits)
            return Error{"packed data ends inside a match after " + std::to_string(pos - kWindow) +
                         " of the " + std::to_string(size) + " unpacked bytes its header claims"};
        const auto whole = static_cast<std::size_t>(symbol - 253);
        if (kExact && whole > end - pos)
            return Error{"packed data codes more than the " + std::to_string(size) +
                         " unpacked bytes its header claims"};
        const std::size_t length = std::min<std::size_t>(whole, end - pos);
        const std::uint8_t* src = base + pos - distance;
        std::uint8_t* dst = base + pos;
        if (distance >= length) {
            std::memcpy(dst, src, length);
        } else {
            // Overlapping: later bytes repeat the ones this match has just written.
            for (std::size_t k = 0; k < length; ++k)
                dst[k] = src[k];
        }
        pos += length;
    }
    // Nothing but the padding of its last byte may follow the last token.
    if (kExact && (in.consumed() + 7) / 8 < streamBits / 8)
        return Error{
            "packed data goes on for " + std::to_string(streamBits / 8 - (in.consumed() + 7) / 8) +
            " bytes after the " + std::to_string(size) + " unpacked bytes its header claims"};
    std::memmove(base, base + kWindow, size);
    out.resize(size);
    return out;
}

} // namespace

Expected<std::vector<std::uint8_t>> LzhufDecode(std::span<const std::uint8_t> packed,
                                                std::size_t maxOutput) {
    return Decode<false>(packed, maxOutput);
}

Expected<std::vector<std::uint8_t>> LzhufDecodeExact(std::span<const std::uint8_t> packed,
                                                     std::size_t maxOutput) {
    return Decode<true>(packed, maxOutput);
}

Expected<std::vector<LzhufToken>> LzhufReadTokens(std::span<const std::uint8_t> packed,
                                                  std::size_t maxOutput) {
    Expected<std::uint32_t> header = CheckHeader(packed, maxOutput);
    if (!header) return Error{header.message()};
    std::vector<LzhufToken> tokens;
    AdaptiveTree tree;
    BitReader in(packed.subspan(kLzhufHeaderSize));
    for (std::size_t produced = 0; produced < *header;) {
        LzhufToken t;
        t.symbol = static_cast<std::uint16_t>(DecodeSymbol(tree, in));
        if (t.isMatch()) {
            t.position = static_cast<std::uint16_t>(DecodePosition(in));
            produced += static_cast<std::size_t>(t.matchLength());
        } else {
            ++produced;
        }
        tokens.push_back(t);
    }
    return tokens;
}

std::vector<std::uint8_t> LzhufWriteTokens(std::uint32_t size, std::span<const LzhufToken> tokens) {
    std::vector<std::uint8_t> out;
    out.reserve(kLzhufHeaderSize + tokens.size() * 2);
    PutHeader(out, size);
    AdaptiveTree tree;
    BitWriter bits(out);
    for (const LzhufToken& t : tokens) {
        EncodeSymbol(tree, bits, t.symbol);
        if (t.isMatch()) EncodePosition(bits, t.position);
    }
    bits.finish();
    return out;
}

Expected<std::vector<std::uint8_t>> LzhufEncode(std::span<const std::uint8_t> data) {
    if (data.size() > std::numeric_limits<std::uint32_t>::max())
        return Error{"input of " + std::to_string(data.size()) +
                     " bytes is too large for a 32-bit length header"};

    // The history the decoder starts with that the output may refer to: the preset spaces.
    std::vector<std::uint8_t> text(kPresetSpaces + data.size());
    std::memset(text.data(), ' ', kPresetSpaces);
    if (!data.empty()) std::memcpy(text.data() + kPresetSpaces, data.data(), data.size());
    const std::size_t start = kPresetSpaces;

    std::vector<LzhufToken> tokens;
    tokens.reserve(data.size() / 2 + 16);
    MatchFinder finder(text, start);
    for (std::size_t i = start; i < text.size();) {
        const int maxLength = static_cast<int>(std::min<std::size_t>(kMaxMatch, text.size() - i));
        const auto [length, distance] = finder.find(i, maxLength);
        if (length == 0) {
            tokens.push_back({text[i], 0});
            finder.insert(i);
            ++i;
            continue;
        }
        tokens.push_back(
            {static_cast<std::uint16_t>(length + 253), static_cast<std::uint16_t>(distance - 1)});
        for (int k = 0; k < length; ++k)
            finder.insert(i + static_cast<std::size_t>(k));
        i += static_cast<std::size_t>(length);
    }
    return LzhufWriteTokens(static_cast<std::uint32_t>(data.size()), tokens);
}

} // namespace telvane::skin
