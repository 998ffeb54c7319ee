/*
 * Rewrites a finished PDF in memory so that text copied or searched in it yields ordinary
 * ideographs where its ToUnicode maps name radicals. PdfWithIdeographs reads the cross-reference
 * table, cuts the file into objects and passes each to RewriteObject, which inflates a stream, has
 * CMapWithIdeographs edit the map and deflates the result. An edited stream changes length, so
 * later objects move and a new table is written with their new offsets. Each stage answers
 * anything it cannot read with its input unchanged or with false, so an unexpected file comes back
 * byte for byte as it was. Nothing is kept between calls except the constant table of pairs.
 */
#include "PdfText.h"

#include <gio/gio.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

namespace telvane::browser {

namespace {

// Each radical and the ideograph drawn with the same glyph in Noto Sans CJK (its Simplified
// Chinese face first, then the Traditional, Hong Kong, Japanese and Korean ones), and for the
// Kangxi radicals none of them draws so, their compatibility decomposition.
constexpr std::pair<char32_t, char32_t> kRadicals[] = {
    {0x2E82, 0x4E5B}, {0x2E83, 0x4E5A}, {0x2E85, 0x4EBB}, {0x2E89, 0x5202}, {0x2E8B, 0x353E},
    {0x2E8E, 0x5140}, {0x2E8F, 0x5C23}, {0x2E90, 0x5C22}, {0x2E92, 0x5DF3}, {0x2E93, 0x5E7A},
    {0x2E94, 0x5F51}, {0x2E95, 0x5F50}, {0x2E96, 0x5FC4}, {0x2E98, 0x624C}, {0x2E99, 0x6535},
    {0x2E9B, 0x65E1}, {0x2E9E, 0x6B7A}, {0x2E9F, 0x6BCD}, {0x2EA0, 0x6C11}, {0x2EA1, 0x6C35},
    {0x2EA3, 0x706C}, {0x2EA4, 0x722B}, {0x2EA6, 0x4E2C}, {0x2EA8, 0x72AD}, {0x2EAB, 0x7F52},
    {0x2EAD, 0x793B}, {0x2EAF, 0x7CF9}, {0x2EB0, 0x7E9F}, {0x2EB1, 0x7F53}, {0x2EB2, 0x7F52},
    {0x2EB3, 0x34C1}, {0x2EB9, 0x8002}, {0x2EBA, 0x8080}, {0x2EBE, 0x8279}, {0x2EBF, 0x8279},
    {0x2EC2, 0x8864}, {0x2EC3, 0x8980}, {0x2EC4, 0x897F}, {0x2EC5, 0x89C1}, {0x2EC6, 0x89D2},
    {0x2EC8, 0x8BA0}, {0x2EC9, 0x8D1D}, {0x2ECB, 0x8F66}, {0x2ECC, 0x8FB6}, {0x2ECD, 0x8FB6},
    {0x2ECE, 0x8FB6}, {0x2ED0, 0x9485}, {0x2ED1, 0x9577}, {0x2ED2, 0x9578}, {0x2ED3, 0x957F},
    {0x2ED4, 0x95E8}, {0x2ED6, 0x961D}, {0x2ED8, 0x9752}, {0x2ED9, 0x97E6}, {0x2EDA, 0x9875},
    {0x2EDB, 0x98CE}, {0x2EDC, 0x98DE}, {0x2EDD, 0x98DF}, {0x2EDF, 0x98E0}, {0x2EE0, 0x9963},
    {0x2EE2, 0x9A6C}, {0x2EE3, 0x9AA8}, {0x2EE4, 0x9B3C}, {0x2EE5, 0x9C7C}, {0x2EE6, 0x9E1F},
    {0x2EE7, 0x5364}, {0x2EE8, 0x9EA6}, {0x2EE9, 0x9EC4}, {0x2EEA, 0x9EFE}, {0x2EEB, 0x6589},
    {0x2EEC, 0x9F50}, {0x2EED, 0x6B6F}, {0x2EEE, 0x9F7F}, {0x2EEF, 0x7ADC}, {0x2EF0, 0x9F99},
    {0x2EF1, 0x9F9C}, {0x2EF2, 0x4E80}, {0x2EF3, 0x9F9F}, {0x2F00, 0x4E00}, {0x2F01, 0x4E28},
    {0x2F02, 0x4E36}, {0x2F03, 0x4E3F}, {0x2F04, 0x4E59}, {0x2F05, 0x4E85}, {0x2F06, 0x4E8C},
    {0x2F07, 0x4EA0}, {0x2F08, 0x4EBA}, {0x2F09, 0x513F}, {0x2F0A, 0x5165}, {0x2F0B, 0x516B},
    {0x2F0C, 0x5182}, {0x2F0D, 0x5196}, {0x2F0E, 0x51AB}, {0x2F0F, 0x51E0}, {0x2F10, 0x51F5},
    {0x2F11, 0x5200}, {0x2F12, 0x529B}, {0x2F13, 0x52F9}, {0x2F14, 0x5315}, {0x2F15, 0x531A},
    {0x2F16, 0x5338}, {0x2F17, 0x5341}, {0x2F18, 0x535C}, {0x2F19, 0x5369}, {0x2F1A, 0x5382},
    {0x2F1B, 0x53B6}, {0x2F1C, 0x53C8}, {0x2F1D, 0x53E3}, {0x2F1E, 0x56D7}, {0x2F1F, 0x571F},
    {0x2F20, 0x58EB}, {0x2F21, 0x5902}, {0x2F22, 0x590A}, {0x2F23, 0x5915}, {0x2F24, 0x5927},
    {0x2F25, 0x5973}, {0x2F26, 0x5B50}, {0x2F27, 0x5B80}, {0x2F28, 0x5BF8}, {0x2F29, 0x5C0F},
    {0x2F2A, 0x5C22}, {0x2F2B, 0x5C38}, {0x2F2C, 0x5C6E}, {0x2F2D, 0x5C71}, {0x2F2E, 0x5DDB},
    {0x2F2F, 0x5DE5}, {0x2F30, 0x5DF1}, {0x2F31, 0x5DFE}, {0x2F32, 0x5E72}, {0x2F33, 0x5E7A},
    {0x2F34, 0x5E7F}, {0x2F35, 0x5EF4}, {0x2F36, 0x5EFE}, {0x2F37, 0x5F0B}, {0x2F38, 0x5F13},
    {0x2F39, 0x5F50}, {0x2F3A, 0x5F61}, {0x2F3B, 0x5F73}, {0x2F3C, 0x5FC3}, {0x2F3D, 0x6208},
    {0x2F3E, 0x6237}, {0x2F3F, 0x624B}, {0x2F40, 0x652F}, {0x2F41, 0x6534}, {0x2F42, 0x6587},
    {0x2F43, 0x6597}, {0x2F44, 0x65A4}, {0x2F45, 0x65B9}, {0x2F46, 0x65E0}, {0x2F47, 0x65E5},
    {0x2F48, 0x66F0}, {0x2F49, 0x6708}, {0x2F4A, 0x6728}, {0x2F4B, 0x6B20}, {0x2F4C, 0x6B62},
    {0x2F4D, 0x6B79}, {0x2F4E, 0x6BB3}, {0x2F4F, 0x6BCB}, {0x2F50, 0x6BD4}, {0x2F51, 0x6BDB},
    {0x2F52, 0x6C0F}, {0x2F53, 0x6C14}, {0x2F54, 0x6C34}, {0x2F55, 0x706B}, {0x2F56, 0x722A},
    {0x2F57, 0x7236}, {0x2F58, 0x723B}, {0x2F59, 0x723F}, {0x2F5A, 0x7247}, {0x2F5B, 0x7259},
    {0x2F5C, 0x725B}, {0x2F5D, 0x72AC}, {0x2F5E, 0x7384}, {0x2F5F, 0x7389}, {0x2F60, 0x74DC},
    {0x2F61, 0x74E6}, {0x2F62, 0x7518}, {0x2F63, 0x751F}, {0x2F64, 0x7528}, {0x2F65, 0x7530},
    {0x2F66, 0x758B}, {0x2F67, 0x7592}, {0x2F68, 0x7676}, {0x2F69, 0x767D}, {0x2F6A, 0x76AE},
    {0x2F6B, 0x76BF}, {0x2F6C, 0x76EE}, {0x2F6D, 0x77DB}, {0x2F6E, 0x77E2}, {0x2F6F, 0x77F3},
    {0x2F70, 0x793A}, {0x2F71, 0x79B8}, {0x2F72, 0x79BE}, {0x2F73, 0x7A74}, {0x2F74, 0x7ACB},
    {0x2F75, 0x7AF9}, {0x2F76, 0x7C73}, {0x2F77, 0x7CF8}, {0x2F78, 0x7F36}, {0x2F79, 0x7F51},
    {0x2F7A, 0x7F8A}, {0x2F7B, 0x7FBD}, {0x2F7C, 0x8001}, {0x2F7D, 0x800C}, {0x2F7E, 0x8012},
    {0x2F7F, 0x8033}, {0x2F80, 0x807F}, {0x2F81, 0x8089}, {0x2F82, 0x81E3}, {0x2F83, 0x81EA},
    {0x2F84, 0x81F3}, {0x2F85, 0x81FC}, {0x2F86, 0x820C}, {0x2F87, 0x821B}, {0x2F88, 0x821F},
    {0x2F89, 0x826E}, {0x2F8A, 0x8272}, {0x2F8B, 0x8278}, {0x2F8C, 0x864D}, {0x2F8D, 0x866B},
    {0x2F8E, 0x8840}, {0x2F8F, 0x884C}, {0x2F90, 0x8863}, {0x2F91, 0x897E}, {0x2F92, 0x898B},
    {0x2F93, 0x89D2}, {0x2F94, 0x8A00}, {0x2F95, 0x8C37}, {0x2F96, 0x8C46}, {0x2F97, 0x8C55},
    {0x2F98, 0x8C78}, {0x2F99, 0x8C9D}, {0x2F9A, 0x8D64}, {0x2F9B, 0x8D70}, {0x2F9C, 0x8DB3},
    {0x2F9D, 0x8EAB}, {0x2F9E, 0x8ECA}, {0x2F9F, 0x8F9B}, {0x2FA0, 0x8FB0}, {0x2FA1, 0x8FB5},
    {0x2FA2, 0x9091}, {0x2FA3, 0x9149}, {0x2FA4, 0x91C6}, {0x2FA5, 0x91CC}, {0x2FA6, 0x91D1},
    {0x2FA7, 0x9577}, {0x2FA8, 0x9580}, {0x2FA9, 0x961C}, {0x2FAA, 0x96B6}, {0x2FAB, 0x96B9},
    {0x2FAC, 0x96E8}, {0x2FAD, 0x9751}, {0x2FAE, 0x975E}, {0x2FAF, 0x9762}, {0x2FB0, 0x9769},
    {0x2FB1, 0x97CB}, {0x2FB2, 0x97ED}, {0x2FB3, 0x97F3}, {0x2FB4, 0x9801}, {0x2FB5, 0x98A8},
    {0x2FB6, 0x98DB}, {0x2FB7, 0x98DF}, {0x2FB8, 0x9996}, {0x2FB9, 0x9999}, {0x2FBA, 0x99AC},
    {0x2FBB, 0x9AA8}, {0x2FBC, 0x9AD8}, {0x2FBD, 0x9ADF}, {0x2FBE, 0x9B25}, {0x2FBF, 0x9B2F},
    {0x2FC0, 0x9B32}, {0x2FC1, 0x9B3C}, {0x2FC2, 0x9B5A}, {0x2FC3, 0x9CE5}, {0x2FC4, 0x9E75},
    {0x2FC5, 0x9E7F}, {0x2FC6, 0x9EA5}, {0x2FC7, 0x9EBB}, {0x2FC8, 0x9EC3}, {0x2FC9, 0x9ECD},
    {0x2FCA, 0x9ED1}, {0x2FCB, 0x9EF9}, {0x2FCC, 0x9EFD}, {0x2FCD, 0x9F0E}, {0x2FCE, 0x9F13},
    {0x2FCF, 0x9F20}, {0x2FD0, 0x9F3B}, {0x2FD1, 0x9F4A}, {0x2FD2, 0x9F52}, {0x2FD3, 0x9F8D},
    {0x2FD4, 0x9F9C}, {0x2FD5, 0x9FA0},

};

// The bounds take in the whole of the two Unicode blocks, CJK Radicals Supplement and Kangxi
// Radicals. It is a cheap filter ahead of the table search: a code point inside the bounds may
// still have no pair, and IdeographForRadical then gives 0.
bool IsRadical(unsigned v) {
    return v >= 0x2E80 && v <= 0x2FDF;
}

// The hex digits of a <...> string; empty when it is not one.
std::string HexOf(const std::string& token) {
    // At least one digit is required, so "<>" is refused like any malformed token. Callers can
    // therefore take an empty result as failure.
    if (token.size() < 3 || token.front() != '<' || token.back() != '>') return {};
    std::string hex = token.substr(1, token.size() - 2);
    // White space between the digits also fails here, and CMapWithIdeographs then leaves the whole
    // map as it is.
    for (char c : hex)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return {};
    return hex;
}

// Splits CMap text into hex strings with their angle brackets, single square brackets, and words.
// White space separates tokens but is not needed between them: "<0010><2F00>" gives two tokens,
// and "beginbfchar<0010>" is split before the "<".
std::vector<std::string> Tokens(const std::string& text) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (c == '<') {
            std::size_t end = text.find('>', i);
            // An unclosed string takes the rest of the text as one token. It does not end in ">",
            // so HexOf refuses it.
            if (end == std::string::npos) end = text.size() - 1;
            out.push_back(text.substr(i, end - i + 1));
            i = end + 1;
        } else if (c == '[' || c == ']') {
            out.emplace_back(1, c);
            ++i;
        } else {
            // The character at i is none of the delimiters, so the word has at least one character
            // and the outer loop moves on.
            std::size_t end = i;
            while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end])) &&
                   text[end] != '<' && text[end] != '[' && text[end] != ']')
                ++end;
            out.push_back(text.substr(i, end - i));
            i = end;
        }
    }
    return out;
}

// A destination's UTF-16 units with radicals replaced; changed says whether one was.
std::string Mapped(const std::string& hex, bool& changed) {
    // A UTF-16 unit is four hex digits. A string that does not divide into such units is passed
    // through untouched.
    if (hex.size() % 4) return hex;
    std::string out;
    for (std::size_t i = 0; i < hex.size(); i += 4) {
        unsigned v = unsigned(std::strtoul(hex.substr(i, 4).c_str(), nullptr, 16));
        // A zero from the table means there is no ideograph, so the unit is copied with its digits
        // as written. For example "2EDA0031" becomes "98750031": the first unit is replaced and
        // the second kept. The flag is set here and not cleared, so one flag can collect the
        // result of a whole map.
        if (char32_t to = IsRadical(v) ? IdeographForRadical(v) : 0) {
            char buf[16];
            std::snprintf(buf, sizeof buf, "%04X", unsigned(to));
            out += buf;
            changed = true;
        } else {
            out += hex.substr(i, 4);
        }
    }
    return out;
}

// Gives the destination of the code that lies add places after the start of a range: "4E00" with 2
// gives "4E02", and the two-unit "D83DDE00" with 1 gives "D83DDE01".
std::string HexPlus(const std::string& hex, unsigned add) {
    // The last unit counts up along a range.
    if (hex.size() < 4) return hex;
    unsigned v = unsigned(std::strtoul(hex.substr(hex.size() - 4).c_str(), nullptr, 16)) + add;
    char buf[16];
    // The mask keeps the unit at four digits; a carry out of it is dropped and does not reach the
    // unit before.
    std::snprintf(buf, sizeof buf, "%04X", v & 0xFFFF);
    return hex.substr(0, hex.size() - 4) + buf;
}

// Gives the code add places after hex, padded to the same number of digits, as "0009" with 1 gives
// "000A". The width matters because a CMap code's digits also say how many bytes the code has in
// the page's text.
std::string CodePlus(const std::string& hex, unsigned add) {
    unsigned long v = std::strtoul(hex.c_str(), nullptr, 16) + add;
    char buf[24];
    std::snprintf(buf, sizeof buf, "%0*lX", int(hex.size()), v);
    return buf;
}

// Pulls all of in through the converter and appends what comes out to out. On false, out may
// already hold part of the data, so callers must drop it.
bool Convert(GConverter* c, const std::string& in, std::string& out) {
    // The stream reads from the string's own buffer without copying it, so in must stay alive and
    // unchanged until both streams are released below.
    GInputStream* base = g_memory_input_stream_new_from_data(in.data(), gssize(in.size()), nullptr);
    GInputStream* s = g_converter_input_stream_new(base, c);
    char buf[16384];
    bool ok = true;
    for (;;) {
        GError* e = nullptr;
        // Zero marks the end of the data and a negative count an error, such as corrupt or cut-off
        // Flate data. The error's text is freed because callers need to know only that it failed.
        gssize n = g_input_stream_read(s, buf, sizeof buf, nullptr, &e);
        if (n < 0) {
            g_clear_error(&e);
            ok = false;
            break;
        }
        if (n == 0) break;
        out.append(buf, std::size_t(n));
    }
    g_object_unref(s);
    g_object_unref(base);
    return ok;
}

// PDF Flate data carries the zlib header and checksum, hence this format and not raw deflate or
// gzip. Deflate below must use the same one for a reader to open the stream.
bool Inflate(const std::string& in, std::string& out) {
    GZlibDecompressor* d = g_zlib_decompressor_new(G_ZLIB_COMPRESSOR_FORMAT_ZLIB);
    bool ok = Convert(G_CONVERTER(d), in, out);
    g_object_unref(d);
    return ok;
}

bool Deflate(const std::string& in, std::string& out) {
    // Level -1 is zlib's default compression.
    GZlibCompressor* c = g_zlib_compressor_new(G_ZLIB_COMPRESSOR_FORMAT_ZLIB, -1);
    bool ok = Convert(G_CONVERTER(c), in, out);
    g_object_unref(c);
    return ok;
}

// One line of the cross-reference table. For an object in use, offset is its place in the file,
// first the old one and later the new; for a free entry it is the number of the next free object
// and is carried over unchanged.
struct Entry {
    std::size_t offset = 0;
    int generation = 0;
    bool used = false;
};

// A Flate stream's object with its CMap rewritten; false when it is none or needs nothing.
bool RewriteObject(const std::string& object, std::string& out) {
    // The keyword is looked for after the first ">>", so the text before it holds the stream's
    // dictionary, including any nested ones. An object without a stream ends here.
    std::size_t dictEnd = object.find(">>");
    std::size_t streamAt = object.find("stream", dictEnd == std::string::npos ? 0 : dictEnd);
    if (dictEnd == std::string::npos || streamAt == std::string::npos) return false;
    std::string dict = object.substr(0, streamAt);
    // Decode parameters can name a predictor, which inflating alone would not undo, so such
    // streams are left alone.
    if (dict.find("/FlateDecode") == std::string::npos ||
        dict.find("/DecodeParms") != std::string::npos)
        return false;
    // The blank is part of the search, so that keys such as "/Length1" do not match. The number
    // then starts 8 characters on.
    std::size_t lengthAt = dict.find("/Length ");
    if (lengthAt == std::string::npos) return false;
    std::size_t numberAt = lengthAt + 8, numberEnd = numberAt;
    while (numberEnd < dict.size() && std::isdigit(static_cast<unsigned char>(dict[numberEnd])))
        ++numberEnd;
    // An indirect length ("/Length 12 0 R") is not followed here.
    std::size_t after = dict.find_first_not_of(" \r\n", numberEnd);
    // In "/Length 12 0 R" the digits end after 12 and the next visible character is the digit 0,
    // which gives the reference away. In "/Length 120 /Filter" it is a slash, and 120 is taken as
    // the length.
    if (numberEnd == numberAt ||
        (after != std::string::npos && std::isdigit(static_cast<unsigned char>(dict[after]))))
        return false;
    std::size_t length =
        std::strtoul(dict.substr(numberAt, numberEnd - numberAt).c_str(), nullptr, 10);
    // The data begins after the six letters of "stream" and its line end, which may be CR LF or
    // LF. These bytes must not reach the decompressor.
    std::size_t dataAt = streamAt + 6;
    if (dataAt < object.size() && object[dataAt] == '\r') ++dataAt;
    if (dataAt < object.size() && object[dataAt] == '\n') ++dataAt;
    if (dataAt + length > object.size()) return false;
    std::string text;
    if (!Inflate(object.substr(dataAt, length), text)) return false;
    // Fonts, page contents and images are Flate streams too. These two marks pick out the CMaps
    // that map to Unicode.
    if (text.find("begincmap") == std::string::npos || text.find("(UCS)") == std::string::npos)
        return false;
    std::string mapped = CMapWithIdeographs(text);
    // An unchanged map keeps its original bytes, and the false result lets the caller see that
    // nothing was edited.
    if (mapped == text) return false;
    std::string packed;
    if (!Deflate(mapped, packed)) return false;
    // Only the digits of the length and the data are exchanged. The rest of the dictionary, the
    // "stream" line and everything after the data, "endstream" included, are copied as they stand.
    out = object.substr(0, numberAt) + std::to_string(packed.size()) +
          object.substr(numberEnd, dataAt - numberEnd) + packed + object.substr(dataAt + length);
    return true;
}

} // namespace

// The binary search needs kRadicals sorted by its first member, so a new pair must go in at its
// place. For a code point without a pair it lands on the next larger one, as 0x2E84 lands on
// 0x2E85, and the comparison turns that into 0.
char32_t IdeographForRadical(char32_t c) {
    auto it = std::lower_bound(
        std::begin(kRadicals), std::end(kRadicals), c,
        [](const std::pair<char32_t, char32_t>& p, char32_t v) { return p.first < v; });
    return it != std::end(kRadicals) && it->first == c ? it->second : 0;
}

// Works in two passes: it first collects every mapping as a single code and destination, then
// writes them out again if one was changed. The text up to "endcodespacerange" and from "endcmap"
// on is kept verbatim. A token that does not fit its section gives back the whole map, since a
// partly read one would lose characters.
std::string CMapWithIdeographs(const std::string& cmap) {
    std::size_t from = cmap.find("endcodespacerange");
    std::size_t to = cmap.find("endcmap");
    if (from == std::string::npos || to == std::string::npos || to < from) return cmap;
    from += std::strlen("endcodespacerange");
    std::vector<std::string> tokens = Tokens(cmap.substr(from, to - from));
    // Every code and what it maps to, in the order they come.
    std::vector<std::pair<std::string, std::string>> pairs;
    bool changed = false;
    enum { None, Char, Range } section = None;
    for (std::size_t i = 0; i < tokens.size();) {
        const std::string& t = tokens[i];
        if (t == "beginbfchar") {
            section = Char;
            ++i;
        } else if (t == "beginbfrange") {
            section = Range;
            ++i;
        } else if (t == "endbfchar" || t == "endbfrange") {
            section = None;
            ++i;
        } else if (section == Char && i + 1 < tokens.size()) {
            std::string code = HexOf(t), dst = HexOf(tokens[i + 1]);
            if (code.empty() || dst.empty()) return cmap;
            pairs.emplace_back(code, Mapped(dst, changed));
            i += 2;
        } else if (section == Range && i + 2 < tokens.size()) {
            std::string lo = HexOf(t), hi = HexOf(tokens[i + 1]);
            if (lo.empty() || hi.empty()) return cmap;
            unsigned long a = std::strtoul(lo.c_str(), nullptr, 16);
            unsigned long b = std::strtoul(hi.c_str(), nullptr, 16);
            // Refuses a reversed range and limits how many pairs one range can add to 65536.
            if (b < a || b - a > 0xFFFF) return cmap;
            // The array form lists a destination for each code in turn: the first belongs to lo,
            // the next to lo + 1 and so on.
            if (tokens[i + 2] == "[") {
                std::size_t j = i + 3;
                for (unsigned long k = 0; j < tokens.size() && tokens[j] != "]"; ++j, ++k) {
                    std::string dst = HexOf(tokens[j]);
                    if (dst.empty()) return cmap;
                    pairs.emplace_back(CodePlus(lo, unsigned(k)), Mapped(dst, changed));
                }
                // The array was not closed before the tokens ran out.
                if (j >= tokens.size()) return cmap;
                i = j + 1;
            } else {
                std::string dst = HexOf(tokens[i + 2]);
                if (dst.empty()) return cmap;
                // A range has to be taken apart because neighbouring radicals do not have
                // neighbouring ideographs. <0010> <0012> <2F00> stands for 2F00, 2F01 and 2F02,
                // which become 4E00, 4E28 and 4E36. HexPlus must therefore count up first and
                // Mapped replace afterwards.
                for (unsigned long k = 0; k <= b - a; ++k)
                    pairs.emplace_back(CodePlus(lo, unsigned(k)),
                                       Mapped(HexPlus(dst, unsigned(k)), changed));
                i += 3;
            }
        } else if (section == None) {
            ++i; // the count before a section
        } else {
            return cmap;
        }
    }
    if (!changed) return cmap;
    // Written again as single codes, at most 100 to a section.
    std::string out = cmap.substr(0, from) + "\n";
    // With 250 pairs this writes sections of 100, 100 and 50.
    for (std::size_t i = 0; i < pairs.size(); i += 100) {
        std::size_t n = std::min<std::size_t>(100, pairs.size() - i);
        out += std::to_string(n) + " beginbfchar\n";
        for (std::size_t k = i; k < i + n; ++k)
            out += "<" + pairs[k].first + "> <" + pairs[k].second + ">\n";
        out += "endbfchar\n";
    }
    return out + cmap.substr(to);
}

std::string PdfWithIdeographs(const std::string& pdf) {
    // The last "startxref" is the one in force. The number after its nine letters is the offset of
    // the table, which must lie before it and begin with "xref"; a file with a cross-reference
    // stream fails that test and is returned as it is.
    std::size_t sx = pdf.rfind("startxref");
    if (sx == std::string::npos) return pdf;
    std::size_t xref = std::strtoul(pdf.c_str() + sx + 9, nullptr, 10);
    if (xref >= sx || pdf.compare(xref, 4, "xref") != 0) return pdf;
    std::size_t trailer = pdf.find("trailer", xref);
    if (trailer == std::string::npos || trailer > sx) return pdf;
    // Kept from the word "trailer" on, to be written again after the new table. Its references
    // stay valid because objects keep their numbers.
    std::string trailerText = pdf.substr(trailer, sx - trailer);
    // One table only: an updated file (/Prev) or object streams are left alone.
    if (trailerText.find("/Prev") != std::string::npos ||
        trailerText.find("/Encrypt") != std::string::npos ||
        pdf.find("/ObjStm") != std::string::npos)
        return pdf;
    std::vector<std::string> lines;
    {
        // The table is cut at CR or LF and empty lines are dropped, so either line end or both
        // together will do.
        std::string table = pdf.substr(xref + 4, trailer - xref - 4);
        std::size_t i = 0;
        while (i < table.size()) {
            std::size_t end = table.find_first_of("\r\n", i);
            if (end == std::string::npos) end = table.size();
            if (end > i) lines.push_back(table.substr(i, end - i));
            i = end + 1;
        }
    }
    std::map<int, Entry> entries;
    for (std::size_t i = 0; i < lines.size();) {
        int first = 0, count = 0;
        // A subsection starts with its first object number and its count: "5 3" means that the
        // next three lines describe objects 5, 6 and 7.
        if (std::sscanf(lines[i].c_str(), "%d %d", &first, &count) != 2 || count < 0) return pdf;
        ++i;
        for (int k = 0; k < count; ++k, ++i) {
            if (i >= lines.size()) return pdf;
            unsigned long offset = 0;
            int generation = 0;
            char kind = 0;
            if (std::sscanf(lines[i].c_str(), "%lu %d %c", &offset, &generation, &kind) != 3)
                return pdf;
            entries[first + k] = {std::size_t(offset), generation, kind == 'n'};
        }
    }
    // The objects lie one after the other: each runs to the next one, the last to the table.
    std::vector<std::pair<std::size_t, int>> order;
    for (auto& [number, e] : entries)
        if (e.used) {
            // Objects are expected before the table, since the last one is taken to end where the
            // table starts.
            if (e.offset >= xref) return pdf;
            order.emplace_back(e.offset, number);
        }
    if (order.empty()) return pdf;
    // Sorted by offset, because object numbers need not follow the order in the file. With objects
    // at 15 and 80 and the table at 200, the pieces are 15 to 80 and 80 to 200.
    std::sort(order.begin(), order.end());
    // Whatever precedes the first object, such as the version line, is copied unchanged.
    std::string out = pdf.substr(0, order.front().first);
    bool changed = false;
    for (std::size_t i = 0; i < order.size(); ++i) {
        std::size_t start = order[i].first;
        std::size_t end = i + 1 < order.size() ? order[i + 1].first : xref;
        std::string object = pdf.substr(start, end - start), rewritten;
        // The new offset must be taken before the object is appended. It then includes all growth
        // or shrinkage of the objects already written.
        entries[order[i].second].offset = out.size();
        if (RewriteObject(object, rewritten)) {
            out += rewritten;
            changed = true;
        } else {
            out += object;
        }
    }
    if (!changed) return pdf;
    std::size_t newXref = out.size();
    // The map is ordered by number, so its last key is the highest. It cannot be empty here, as
    // order was not.
    int size = entries.rbegin()->first + 1;
    out += "xref\n0 " + std::to_string(size) + "\n";
    for (int n = 0; n < size; ++n) {
        auto it = entries.find(n);
        char line[32];
        // The table is written as one section from 0, so numbers the old one left out need a line
        // too: they are marked free with generation 65535, which means not to be used again. Each
        // line must be exactly 20 bytes, the blank before the line feed included, because readers
        // find an entry by multiplying.
        if (it == entries.end() || !it->second.used)
            std::snprintf(line, sizeof line, "%010lu %05d f \n",
                          it == entries.end() ? 0UL : (unsigned long)it->second.offset,
                          it == entries.end() ? 65535 : it->second.generation);
        else
            std::snprintf(line, sizeof line, "%010lu %05d n \n", (unsigned long)it->second.offset,
                          it->second.generation);
        out += line;
    }
    out += trailerText + "startxref\n" + std::to_string(newXref) + "\n%%EOF\n";
    return out;
}

} // namespace telvane::browser
