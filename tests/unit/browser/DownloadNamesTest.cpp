#include "platform/browser/DownloadNames.h"

#include <gtest/gtest.h>

#include <string>

using telvane::browser::NumberedFileName;
using telvane::browser::ProposedFileName;
using telvane::browser::ShortenedFileName;

namespace {

struct Case {
    const char* suggested;
    const char* proposed;
};

class ProposedName : public testing::TestWithParam<Case> {};

TEST_P(ProposedName, IsASafeName) {
    EXPECT_EQ(ProposedFileName(GetParam().suggested), GetParam().proposed);
}

INSTANTIATE_TEST_SUITE_P(
    Names, ProposedName,
    testing::Values(Case{"report.xls", "report.xls"},
                    Case{"\u8D28\u68C0\u62A5\u544A.pdf", "\u8D28\u68C0\u62A5\u544A.pdf"},
                    Case{"two words.txt", "two words.txt"},
                    // Never a path: only the last component.
                    Case{"../../.bashrc", "bashrc"}, Case{"/etc/passwd", "passwd"},
                    Case{"C:\\Reports\\May.xls", "May.xls"}, Case{"dir/", "download"},
                    // Not hidden, not a directory link, not empty.
                    Case{".profile", "profile"}, Case{"..", "download"}, Case{".", "download"},
                    Case{"", "download"}, Case{"  . ", "download"},
                    Case{"  padded.txt  ", "padded.txt"},
                    // Control characters would hide in the dialog and in listings.
                    Case{"a\nb\tc\x7F.txt", "abc.txt"}));

std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

// Whether text is whole UTF-8: no sequence cut short at its end.
bool WholeUtf8(const std::string& text) {
    size_t i = 0;
    while (i < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        if (i + len > text.size()) return false;
        for (size_t k = 1; k < len; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        i += len;
    }
    return true;
}

struct LongCase {
    std::string name;
    size_t max;
    std::string kept; // how the shortened name ends
};

class LongName : public testing::TestWithParam<LongCase> {};

TEST_P(LongName, FitsKeepsItsTypeAndWholeCharacters) {
    const LongCase& c = GetParam();
    std::string s = ShortenedFileName(c.name, c.max);
    EXPECT_LE(s.size(), c.max);
    EXPECT_GT(s.size(), c.max - 4) << "no more is cut than a character's bytes";
    EXPECT_TRUE(WholeUtf8(s)) << s;
    ASSERT_GE(s.size(), c.kept.size());
    EXPECT_EQ(s.substr(s.size() - c.kept.size()), c.kept);
    EXPECT_EQ(s.substr(0, 3), c.name.substr(0, 3));
}

// "检" is three bytes, "😀" four: cuts at every offset land between characters.
INSTANTIATE_TEST_SUITE_P(
    Names, LongName,
    testing::Values(LongCase{Repeat("a", 300) + ".pdf", 255, "a.pdf"},
                    LongCase{Repeat("\u68C0", 100) + ".xlsx", 255, "\u68C0.xlsx"},
                    LongCase{Repeat("\u68C0", 100) + ".xlsx", 254, "\u68C0.xlsx"},
                    LongCase{Repeat("\u68C0", 100) + ".xlsx", 253, "\u68C0.xlsx"},
                    LongCase{"x" + Repeat("\U0001F600", 80) + ".txt", 255, "\U0001F600.txt"},
                    LongCase{Repeat("b", 300) + ".tar.gz", 255, "b.tar.gz"},
                    // What follows the last dot is no type: it is cut like the rest.
                    LongCase{"v1." + Repeat("c", 300), 255, "ccc"},
                    LongCase{Repeat("d", 300) + ".a b", 255, "ddd"},
                    // No extension at all, and a name with no room for more than its type.
                    LongCase{Repeat("e", 300), 143, "eee"},
                    LongCase{Repeat("f", 40) + ".verylongext", 10, "ffff"}));

TEST(LongName, ThatFitsIsLeftAsItIs) {
    std::string name = Repeat("g", 251) + ".pdf";
    EXPECT_EQ(ShortenedFileName(name, 255), name);
    EXPECT_EQ(ProposedFileName(name), name);
    // The cut leaves no blank or dot before the type.
    EXPECT_EQ(ShortenedFileName("abc   " + Repeat("h", 300) + ".pdf", 10), "abc.pdf");
}

TEST(LongName, IsShortenedWhenProposed) {
    EXPECT_EQ(ProposedFileName("../" + Repeat("r", 300) + ".pdf", 100), Repeat("r", 96) + ".pdf");
}

TEST(NumberedName, KeepsTheTypeAndFitsTheLimit) {
    EXPECT_EQ(NumberedFileName("report.pdf", 2), "report (2).pdf");
    EXPECT_EQ(NumberedFileName("data.tar.gz", 3), "data (3).tar.gz");
    EXPECT_EQ(NumberedFileName("README", 10), "README (10)");
    // A name that fills the limit loses bytes of its stem, between whole characters.
    std::string full = Repeat("\u68C0", 83) + ".pdf"; // 253 bytes
    std::string n = NumberedFileName(full, 2, 255);
    EXPECT_LE(n.size(), 255u);
    EXPECT_EQ(n.substr(n.size() - 8), " (2).pdf");
    EXPECT_TRUE(WholeUtf8(n));
    EXPECT_EQ(n, Repeat("\u68C0", 82) + " (2).pdf");
}

} // namespace
