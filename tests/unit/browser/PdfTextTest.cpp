/*
 * Tests the replacement of CJK radicals by the ideographs they look like in the text maps of a
 * PDF, which decide what copying and searching find. The three functions are tested from the
 * inside out: one character, one CMap, then a whole PDF whose CMap is compressed. The helpers
 * build a small PDF with a correct cross-reference table, so the last test can check that the
 * offsets still fit after the rewrite.
 */
#include "platform/browser/PdfText.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using telvane::browser::CMapWithIdeographs;
using telvane::browser::IdeographForRadical;
using telvane::browser::PdfWithIdeographs;

TEST(PdfText, RadicalsStandForTheIdeographsTheyLookLike) {
    struct {
        char32_t radical, ideograph;
    } cases[] = {
        {0x2EDA, U'页'}, {0x2F54, U'水'}, {0x2F45, U'方'}, {0x2FA6, U'金'},
        {0x2F6C, U'目'}, {0x2F0A, U'入'}, {0x2F00, U'一'}, {0x2FD5, U'龠'},
    };
    for (auto& c : cases)
        EXPECT_EQ(unsigned(IdeographForRadical(c.radical)), unsigned(c.ideograph))
            << std::hex << unsigned(c.radical);
    // Zero means that the character is no radical. The last two values lie just outside the
    // radicals: one before U+2E80, where the first block begins, and one after U+2FDF, where the
    // second ends.
    for (char32_t other : {char32_t(U'页'), char32_t(U'A'), char32_t(0x2E7F), char32_t(0x2FE0)})
        EXPECT_EQ(unsigned(IdeographForRadical(other)), 0u);
}

// Shared by all maps below, so that they differ only in their mappings.
const char* kHead = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                    "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> "
                    "def\n/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                    "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
const char* kTail = "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";

TEST(PdfText, CMapsMapToTheIdeographs) {
    // Single codes, a range counting up over radicals, a range of listed destinations, and a
    // code whose own value lies among the radicals (which is not a character, and stays).
    std::string cmap = std::string(kHead) +
                       "3 beginbfchar\n<0021> <2EDA>\n<2F54> <0041>\n<0022> <98792F6C>\n"
                       "endbfchar\n2 beginbfrange\n<0030> <0031> <2F54>\n"
                       "<0040> <0041> [<2FA6> <0042>]\nendbfrange\n" +
                       kTail;
    std::string mapped = CMapWithIdeographs(cmap);
    // In <98792F6C> only the second character is a radical, giving <987976EE>. The range from
    // <2F54> has to become single pairs, since 6C34 and 706B do not follow each other as 2F54 and
    // 2F55 do.
    for (const char* pair : {"<0021> <9875>", "<2F54> <0041>", "<0022> <987976EE>", "<0030> <6C34>",
                             "<0031> <706B>", "<0040> <91D1>", "<0041> <0042>"})
        EXPECT_NE(mapped.find(pair), std::string::npos) << pair << "\n" << mapped;
    // U+2F55 (⽕) after ⽔ in the range is a radical too: 火.
    EXPECT_EQ(mapped.find("<2F55>"), std::string::npos);
    EXPECT_EQ(mapped.find("2EDA"), std::string::npos);
    // What follows the last mapping must come through unchanged.
    EXPECT_EQ(mapped.substr(mapped.size() - std::string(kTail).size()), kTail);
    // Nothing to change: the same text.
    std::string plain = std::string(kHead) + "1 beginbfchar\n<0021> <9875>\nendbfchar\n" + kTail;
    EXPECT_EQ(CMapWithIdeographs(plain), plain);
}

std::string Deflated(const std::string& in) {
    GZlibCompressor* c = g_zlib_compressor_new(G_ZLIB_COMPRESSOR_FORMAT_ZLIB, -1);
    // The converter is called once, so the output needs room for everything at the start; the
    // extra 256 bytes cover short input that grows when packed.
    std::string out(in.size() + 256, '\0');
    gsize read = 0, written = 0;
    g_converter_convert(G_CONVERTER(c), in.data(), in.size(), out.data(), out.size(),
                        G_CONVERTER_INPUT_AT_END, &read, &written, nullptr);
    g_object_unref(c);
    out.resize(written);
    return out;
}

// A PDF as the engine writes it: objects one after the other, one table of where they are.
std::string Pdf(const std::string& cmap) {
    std::string packed = Deflated(cmap);
    std::string objects[] = {
        "<</Type /Catalog /Pages 2 0 R>>",
        "<</Type /Pages /Kids [] /Count 0>>",
        "<</Filter /FlateDecode\n/Length " + std::to_string(packed.size()) + ">> stream\n" +
            packed + "\nendstream",
    };
    std::string pdf = "%PDF-1.4\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < 3; ++i) {
        // Noted before the object is appended, so it is the position of its first byte.
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    size_t xref = pdf.size();
    // Four entries: the free entry 0, which every table starts with, and the three objects.
    pdf += "xref\n0 4\n0000000000 65535 f \n";
    for (size_t o : offsets) {
        char line[32];
        // Each entry is exactly 20 bytes: ten digits, a space, five digits, a space, the letter, a
        // space and the line end. The test below counts on that width.
        snprintf(line, sizeof line, "%010zu 00000 n \n", o);
        pdf += line;
    }
    return pdf + "trailer\n<</Size 4\n/Root 1 0 R>>\nstartxref\n" + std::to_string(xref) +
           "\n%%EOF\n";
}

// Changes the first occurrence only. The text must be there: otherwise find gives npos and replace
// throws.
std::string Replaced(std::string s, const std::string& from, const std::string& to) {
    return s.replace(s.find(from), from.size(), to);
}

TEST(PdfText, APdfsMapsAreRewrittenAndItsTableStillPointsAtItsObjects) {
    std::string cmap = std::string(kHead) + "1 beginbfchar\n<21> <2EDA>\nendbfchar\n" + kTail;
    std::string before = Pdf(cmap), after = PdfWithIdeographs(before);
    ASSERT_NE(after, before);
    // The table's offsets lead to each object's start.
    size_t xref = std::stoul(after.substr(after.rfind("startxref") + 10));
    ASSERT_EQ(after.compare(xref, 4, "xref"), 0);
    for (int n = 1; n <= 3; ++n) {
        // Skips "xref" and its line end (5 bytes), "0 4" and its line end (4), then n entries of
        // 20. For object 1 that is xref + 29, just past the free entry.
        size_t offset = std::stoul(after.substr(xref + 5 + 4 + 20 * n, 10));
        EXPECT_EQ(after.compare(offset, 8, std::to_string(n) + " 0 obj\n"), 0) << n;
    }
    EXPECT_EQ(PdfWithIdeographs(after), after); // nothing left to change
    // What is not one table of objects, or has nothing to change, stays as it is.
    std::string plain = Pdf(std::string(kHead) + "1 beginbfchar\n<21> <9875>\nendbfchar\n" + kTail);
    EXPECT_EQ(PdfWithIdeographs(plain), plain);
    // The half file has lost its startxref, and /Prev points to an earlier table. The last one
    // still holds a radical, so it is the second table that keeps it unchanged.
    for (std::string odd : {std::string("not a pdf"), before.substr(0, before.size() / 2),
                            Replaced(before, "/Root 1 0 R>>", "/Root 1 0 R /Prev 9>>")})
        EXPECT_EQ(PdfWithIdeographs(odd), odd);
}

} // namespace
