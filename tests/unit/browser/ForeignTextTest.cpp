#include "platform/browser/ForeignText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using telvane::browser::Isolated;
using telvane::browser::Visible;

TEST(ForeignText, DirectionAndControlCharactersAreWrittenOut) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"\u202Egnp.exe", "<U+202E>gnp.exe"},
        {"a\u200Fb\u200Ec\u061C", "a<U+200F>b<U+200E>c<U+061C>"},
        {"\u202A\u202B\u202C\u202D", "<U+202A><U+202B><U+202C><U+202D>"},
        {"\u2066x\u2067y\u2068z\u2069", "<U+2066>x<U+2067>y<U+2068>z<U+2069>"},
        // A NUL inside cannot come from the engine's strings; marked all the same.
        {std::string("a\0b", 3), "a\uFFFDb"},
        {"bell\a, esc\x1b, del\x7f, nel\u0085",
         "bell<U+0007>, esc<U+001B>, del<U+007F>, nel<U+0085>"},
        {"line\nnext\ttab\r", "line<U+000A>next<U+0009>tab<U+000D>"},
        // Letters of any direction, joiners of emoji and CJK stay as they are.
        {"质量检验系统 שלום مرحبا 👩\u200D💻", "质量检验系统 שלום مرحبا 👩\u200D💻"},
        {"bad \xff\xfe bytes", "bad \uFFFD\uFFFD bytes"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Visible(c.in), c.out) << c.in;
}

TEST(ForeignText, MultilineKeepsLinesAndTabsOnly) {
    EXPECT_EQ(Visible("one\ntwo\tthree\r\u202E", true), "one\ntwo\tthree<U+000D><U+202E>");
}

TEST(ForeignText, IsolatedTextCannotReachTheSentenceAroundIt) {
    // An override inside cannot stay open past the isolate: it is written out, and the text sits
    // between FSI and PDI.
    EXPECT_EQ(Isolated("请登录\u202E"), "\u2068请登录<U+202E>\u2069");
    EXPECT_EQ(Isolated("\u2069break out"), "\u2068<U+2069>break out\u2069");
    EXPECT_EQ(Isolated(""), "\u2068\u2069");
}

} // namespace
