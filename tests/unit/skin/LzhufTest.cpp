/*
 * Decodes, encodes and recodes LZHUF streams and compares the results with stored vectors or with
 * inputs built in code. The vector suites take a base file name and load the packed and the plain
 * file through one reader, so the stored bytes are the reference for both directions. Crafted and
 * damaged streams separate the two decoders: the plain one fills the length its header gives,
 * while the exact one refuses a stream that ends early or goes on too long. The encoder is judged
 * by decoding its output again and by walking its tokens to see how far back each match reaches.
 */
#include "platform/skin/format/Lzhuf.h"

#include "SkinFixtures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

using namespace telvane::skin;
using namespace telvane::skin::testing;

namespace {

// The build must define TELVANE_TEST_DATA_DIR; the vectors sit in its lzhuf folder.
const std::filesystem::path kVectors = std::filesystem::path(TELVANE_TEST_DATA_DIR) / "lzhuf";
// 1,073,741,824 bytes, far above the lengths the vectors claim, so the caller's limit plays no
// part where this is passed.
constexpr std::size_t kNoLimit = std::size_t{1} << 30;

// A missing file is recorded as a failure with its path, which tells a lost vector apart from a
// decoding fault. It has to be EXPECT: a fatal ASSERT returns without a value, which a function
// returning Bytes cannot do.
Bytes Vector(const std::string& file) {
    const auto path = kVectors / file;
    EXPECT_TRUE(std::filesystem::exists(path)) << path;
    return ReadBytes(path);
}

// Complete streams the classic encoder wrote: NAME.lzh decodes to NAME.bin.
class RoundTripVector : public ::testing::TestWithParam<std::string> {};

// The ASSERT comes before the dereference because a refused stream has a message and no bytes.
TEST_P(RoundTripVector, DecodesToTheOriginal) {
    const Expected<Bytes> decoded = LzhufDecode(Vector(GetParam() + ".lzh"), kNoLimit);
    ASSERT_TRUE(decoded) << decoded.message();
    EXPECT_EQ(*decoded, Vector(GetParam() + ".bin"));
}

// Streams from the classic encoder must also pass the strict decoder, so it may not object to the
// way that encoder ends a stream.
TEST_P(RoundTripVector, DecodesExactly) {
    const Expected<Bytes> decoded = LzhufDecodeExact(Vector(GetParam() + ".lzh"), kNoLimit);
    ASSERT_TRUE(decoded) << decoded.message();
    EXPECT_EQ(*decoded, Vector(GetParam() + ".bin"));
}

// The bound is a ratio: a 1,000-byte reference allows 1,020 bytes. Below 50 bytes the two percent
// comes to less than one byte, so for the smallest vectors the encoder may not exceed the
// reference at all.
TEST_P(RoundTripVector, EncodesWithinTwoPercentOfTheReferenceAndDecodesBack) {
    const Bytes original = Vector(GetParam() + ".bin");
    const Bytes reference = Vector(GetParam() + ".lzh");
    const Expected<Bytes> packed = LzhufEncode(original);
    ASSERT_TRUE(packed) << packed.message();
    EXPECT_LE(static_cast<double>(packed->size()), static_cast<double>(reference.size()) * 1.02)
        << "reference " << reference.size() << " bytes";
    // The limit is exactly the original size, so this also needs the limit to be inclusive.
    const Expected<Bytes> back = LzhufDecode(*packed, original.size());
    ASSERT_TRUE(back) << back.message();
    EXPECT_EQ(*back, original);
}

// The token stream read from a vector, coded again, gives the vector's bits exactly: the
// Huffman adaptation, the position code and the padding all agree with the reference.
TEST_P(RoundTripVector, RecodingItsTokensGivesTheSameBytes) {
    const Bytes packed = Vector(GetParam() + ".lzh");
    const Expected<std::vector<LzhufToken>> tokens = LzhufReadTokens(packed, kNoLimit);
    ASSERT_TRUE(tokens) << tokens.message();
    // The length is taken from the plain file and handed to the writer beside the tokens; the
    // comparison covers the whole packed file, its header included.
    const auto size = static_cast<std::uint32_t>(Vector(GetParam() + ".bin").size());
    EXPECT_EQ(LzhufWriteTokens(size, *tokens), packed);
}

// These names are used with both .lzh and .bin, so a new vector needs the two files.
INSTANTIATE_TEST_SUITE_P(Vectors, RoundTripVector,
                         ::testing::Values("01_empty", "02_one_A", "03_three_spaces", "04_run100_A",
                                           "05_text20k", "06_random64k", "07_mixed130k",
                                           "08_longfar"));

// Damaged and crafted streams: NAME.lzh decodes to NAME.expected.bin by the format's rules.
class ExpectedOutputVector : public ::testing::TestWithParam<std::string> {};

// Only the plain decoder is used here, because some of these streams do not match their header and
// the exact decoder refuses them.
TEST_P(ExpectedOutputVector, DecodesToTheExpectedOutput) {
    const Expected<Bytes> decoded = LzhufDecode(Vector(GetParam() + ".lzh"), kNoLimit);
    ASSERT_TRUE(decoded) << decoded.message();
    EXPECT_EQ(*decoded, Vector(GetParam() + ".expected.bin"));
}

// Number 12 is left out because its header is too short to give any output; it has a test of its
// own below. Numbers 09 to 11 come back as inexact streams.
INSTANTIATE_TEST_SUITE_P(Vectors, ExpectedOutputVector,
                         ::testing::Values("09_truncated", "10_overclaim", "11_underclaim",
                                           "13_allcodes", "14_unwritten_ring", "15_deep_code"));

// Crafted streams use what the classic encoder never writes (positions 4036-4095, codes over
// 16 bits); coding their tokens must still reproduce them bit for bit.
class CraftedVector : public ::testing::TestWithParam<std::string> {};

// The plain side of these vectors is named .expected.bin, which is why they cannot simply join the
// round-trip suite.
TEST_P(CraftedVector, RecodingItsTokensGivesTheSameBytes) {
    const Bytes packed = Vector(GetParam() + ".lzh");
    const Expected<std::vector<LzhufToken>> tokens = LzhufReadTokens(packed, kNoLimit);
    ASSERT_TRUE(tokens) << tokens.message();
    const auto size = static_cast<std::uint32_t>(Vector(GetParam() + ".expected.bin").size());
    EXPECT_EQ(LzhufWriteTokens(size, *tokens), packed);
}

// Unusual positions and long codes are no reason for refusal: these streams code just what their
// headers say.
TEST_P(CraftedVector, DecodesExactly) {
    const Expected<Bytes> decoded = LzhufDecodeExact(Vector(GetParam() + ".lzh"), kNoLimit);
    ASSERT_TRUE(decoded) << decoded.message();
    EXPECT_EQ(*decoded, Vector(GetParam() + ".expected.bin"));
}

INSTANTIATE_TEST_SUITE_P(Vectors, CraftedVector,
                         ::testing::Values("13_allcodes", "14_unwritten_ring", "15_deep_code"));

TEST(LzhufDecode, RefusesInputShorterThanTheHeader) {
    EXPECT_FALSE(LzhufDecode(Vector("12_header_short.lzh"), kNoLimit));
    // Tries 0 to 3 bytes, so the empty input is covered as well as each partial header.
    for (std::size_t n = 0; n < 4; ++n) {
        const Bytes input(n, 0);
        EXPECT_FALSE(LzhufDecode(input, kNoLimit)) << n << " bytes";
    }
}

// The header of this vector says 20029. A limit of 20028 is one too small and 20029 is just
// enough, which fixes the limit as inclusive.
TEST(LzhufDecode, RefusesAHeaderAboveTheCallersLimit) {
    const Bytes packed = Vector("05_text20k.lzh");
    EXPECT_FALSE(LzhufDecode(packed, 20028));
    EXPECT_TRUE(LzhufDecode(packed, 20029));

    // Four 0xFF bytes are a header claiming 4294967295 bytes with no stream behind it, against a
    // limit of 64 MiB (67,108,864). The message has to show the claimed length as an unsigned
    // number.
    Bytes huge = {0xFF, 0xFF, 0xFF, 0xFF};
    const Expected<Bytes> refused = LzhufDecode(huge, std::size_t{64} << 20);
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.message().find("4294967295"), std::string::npos) << refused.message();
}

// Any U is honoured by carrying on with zero bits, so a smaller U gives a prefix of a larger.
TEST(LzhufDecode, OutputForASmallerLengthIsAPrefix) {
    Bytes packed = Vector("05_text20k.lzh");
    packed.resize(600); // most of the stream is gone
    // Works on a copy, so each call starts from the same 600 bytes. The length goes in low byte
    // first: 40000 is 0x9C40 and is stored as 40 9C 00 00.
    auto withLength = [&](std::uint32_t u) {
        Bytes p = packed;
        for (int i = 0; i < 4; ++i)
            p[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(u >> (8 * i));
        return LzhufDecode(p, kNoLimit).value();
    };
    // The 596 bytes left after the header cannot code this much at 48 output bytes per stream byte
    // (596 x 48 = 28,608), so the decoder must run on into zero bits.
    const Bytes full = withLength(40000);
    ASSERT_EQ(full.size(), 40000u);
    // Runs from no output at all to one byte less than the full length. The size is asserted
    // first, since std::equal reads as many bytes from full as part holds.
    for (std::uint32_t u : {0u, 1u, 59u, 1000u, 14583u, 39999u}) {
        const Bytes part = withLength(u);
        ASSERT_EQ(part.size(), u);
        EXPECT_TRUE(std::equal(part.begin(), part.end(), full.begin())) << "U = " << u;
    }
}

TEST(LzhufDecode, ReadingPastTheEndCountsAsZeroBits) {
    // The cut leaves the header whole, so both inputs still claim 20029 bytes. One runs out of
    // data and the other goes on into real zero bytes, and the outputs must agree.
    Bytes cut = Vector("05_text20k.lzh");
    cut.resize(2000);
    Bytes padded = cut;
    padded.resize(cut.size() + 20000, 0x00);
    const Expected<Bytes> fromCut = LzhufDecode(cut, kNoLimit);
    const Expected<Bytes> fromPadded = LzhufDecode(padded, kNoLimit);
    ASSERT_TRUE(fromCut && fromPadded);
    EXPECT_EQ(fromCut->size(), 20029u);
    EXPECT_EQ(*fromCut, *fromPadded);
}

// Overwrites the first four bytes, low byte first, so packed must hold at least four. It is taken
// by value and the caller's bytes stay as they were.
Bytes WithHeader(Bytes packed, std::uint32_t u) {
    for (int i = 0; i < 4; ++i)
        packed[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(u >> (8 * i));
    return packed;
}

// Streams that do not code exactly what their header says, which the format's rules would
// decode anyway.
struct InexactCase {
    const char* name;
    // A function rather than the bytes, so a vector file is read when its test runs. The lambdas
    // given for it capture nothing, as conversion to a plain function pointer requires.
    Bytes (*packed)();
    // Text the refusal must contain, so that a stream refused for another reason does not pass.
    const char* fragment;
};

// GoogleTest finds this overload by the argument's type and shows the case name instead of a dump
// of the object's bytes.
void PrintTo(const InexactCase& c, std::ostream* os) {
    *os << c.name;
}

class InexactStream : public ::testing::TestWithParam<InexactCase> {};

// The plain decoder must accept the stream first; otherwise the refusal could come from a fault
// that both decoders see.
TEST_P(InexactStream, IsRefusedByTheExactDecoder) {
    const Bytes packed = GetParam().packed();
    ASSERT_TRUE(LzhufDecode(packed, kNoLimit)) << "readable by the format's rules";
    const Expected<Bytes> refused = LzhufDecodeExact(packed, kNoLimit);
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.message().find(GetParam().fragment), std::string::npos) << refused.message();
}

// The over-claiming header asks for 500 bytes more than the stream codes (20529 against 20029).
// The last case has 12 bytes, 4 of header and 8 of stream, and claims 1,048,576. Case names become
// test names, so they must be unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Streams, InexactStream,
    ::testing::Values(InexactCase{"cut", [] { return Vector("09_truncated.lzh"); }, "ends"},
                      InexactCase{"cut_to_its_header",
                                  [] {
                                      Bytes p = Vector("05_text20k.lzh");
                                      // Only the header is left, and it still claims 20029 bytes.
                                      p.resize(kLzhufHeaderSize);
                                      return p;
                                  },
                                  "cannot hold the 20029"},
                      InexactCase{"header_claiming_more", [] { return Vector("10_overclaim.lzh"); },
                                  "ends after 20029 of the 20529"},
                      InexactCase{"header_claiming_less",
                                  [] { return Vector("11_underclaim.lzh"); },
                                  "codes more than the 14583"},
                      InexactCase{"a_byte_after_the_end",
                                  [] {
                                      Bytes p = Vector("05_text20k.lzh");
                                      // The added byte is zero, so it must be noticed by its
                                      // presence and not by its value.
                                      p.push_back(0);
                                      return p;
                                  },
                                  "goes on for 1 bytes"},
                      InexactCase{"empty_with_a_byte",
                                  [] {
                                      return Bytes{0, 0, 0, 0, 0};
                                  },
                                  "goes on for 1"},
                      // Eight stream bytes code at most 384: refused before anything is allocated.
                      InexactCase{"megabyte_from_twelve_bytes",
                                  [] { return WithHeader(Bytes(12, 0), 1u << 20); },
                                  "cannot hold"}),
    [](const auto& info) { return std::string(info.param.name); });

// The exact decoder keeps the same inclusive limit as the plain one.
TEST(LzhufDecodeExact, RefusesAHeaderAboveTheCallersLimit) {
    const Bytes packed = Vector("05_text20k.lzh");
    EXPECT_FALSE(LzhufDecodeExact(packed, 20028));
    EXPECT_TRUE(LzhufDecodeExact(packed, 20029));
}

// Gives n bytes with values from 0 to alphabet - 1; the fixed seed makes a run repeatable. The
// alphabet must be 1 to 256, since larger values would wrap in the cast to a byte. The
// distribution draws int because the standard does not define it for byte types.
Bytes Random(std::size_t n, std::uint32_t seed, int alphabet) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> pick(0, alphabet - 1);
    Bytes out(n);
    for (auto& b : out)
        b = static_cast<std::uint8_t>(pick(rng));
    return out;
}

struct EncodeCase {
    const char* name;
    Bytes data;
};

void PrintTo(const EncodeCase& c, std::ostream* os) {
    *os << c.name;
}

class EncodeRoundTrip : public ::testing::TestWithParam<EncodeCase> {};

// Both decoders must return the input with the limit set to its exact size. The tokens are then
// replayed by length alone to find where each match starts.
TEST_P(EncodeRoundTrip, DecodesBackAndReadsOnlyWrittenHistory) {
    const Bytes& data = GetParam().data;
    const Expected<Bytes> packed = LzhufEncode(data);
    ASSERT_TRUE(packed) << packed.message();
    const Expected<Bytes> back = LzhufDecode(*packed, data.size());
    ASSERT_TRUE(back) << back.message();
    EXPECT_EQ(*back, data);
    const Expected<Bytes> exact = LzhufDecodeExact(*packed, data.size());
    ASSERT_TRUE(exact) << exact.message();
    EXPECT_EQ(*exact, data);

    // A match may reach back into the preset spaces but never into the 60 bytes before them.
    const auto tokens = LzhufReadTokens(*packed, data.size()).value();
    // Output position of the next token. It is signed because a match near the start reaches back
    // to negative positions, into the preset history.
    std::int64_t at = 0;
    for (const LzhufToken& t : tokens) {
        if (t.isMatch()) {
            // The distance is position + 1. At output 0, position 4035 starts at -4036 and is
            // allowed, while 4036 would start at -4037, in the 60 bytes that are out of bounds
            // (4096 - 60 = 4036).
            ASSERT_GE(at - (t.position + 1), -4036) << "match at " << at;
            at += t.matchLength();
        } else {
            // A token that is not a match stands for one byte.
            ++at;
        }
    }
}

Bytes Repeat(std::string_view unit, std::size_t times) {
    Bytes out;
    for (std::size_t i = 0; i < times; ++i)
        out.insert(out.end(), unit.begin(), unit.end());
    return out;
}

Bytes FarCopies() {
    // A block, 4,000 bytes of noise, then the block again: distances near the window's end.
    Bytes block = Random(300, 7, 256);
    Bytes out = block;
    // Another seed, because the block's own seed would make the noise begin with the block's 300
    // bytes.
    const Bytes noise = Random(3900, 8, 256);
    out.insert(out.end(), noise.begin(), noise.end());
    out.insert(out.end(), block.begin(), block.end());
    return out;
}

// Gives 768 bytes. The first round repeats nothing within itself; the second and third repeat what
// stands 256 bytes earlier.
Bytes AllByteValues() {
    Bytes out;
    for (int round = 0; round < 3; ++round)
        for (int v = 0; v < 256; ++v)
            out.push_back(static_cast<std::uint8_t>(v));
    return out;
}

// The runs of zeros and spaces differ in their start: spaces can match the preset history at once,
// zeros cannot. The 70,000 bytes of noise need more than 16 bits of the header's length.
INSTANTIATE_TEST_SUITE_P(Inputs, EncodeRoundTrip,
                         ::testing::Values(EncodeCase{"empty", {}}, EncodeCase{"one_byte", {0x41}},
                                           EncodeCase{"zeros_first", Bytes(5000, 0)},
                                           EncodeCase{"spaces_first", Repeat(" ", 7000)},
                                           EncodeCase{"short_period", Repeat("ab", 3000)},
                                           EncodeCase{"all_byte_values", AllByteValues()},
                                           EncodeCase{"far_copies", FarCopies()},
                                           EncodeCase{"small_alphabet", Random(50000, 3, 4)},
                                           EncodeCase{"noise", Random(70000, 5, 256)}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
