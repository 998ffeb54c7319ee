#include "Fixtures.h"

#include "platform/controls/LabelText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace telvane::controls::test {
namespace {

[[maybe_unused]] auto* const kFonts = ::testing::AddGlobalTestEnvironment(new FontEnvironment);

// The question box of the confirmation dialog.
LabelStyle QuestionBox() {
    LabelStyle s;
    s.font = DialogFont();
    s.alignment = taCenter;
    s.layout = tlCenter;
    s.wordWrap = true;
    s.width = 300;
    s.height = 75;
    return s;
}

std::string Repeat(const std::string& s, int n) {
    std::string r;
    for (int i = 0; i < n; ++i)
        r += s;
    return r;
}

struct Placed {
    int x, y, width;
    bool operator==(const Placed&) const = default;
};
void PrintTo(const Placed& p, std::ostream* os) {
    *os << "(" << p.x << ", " << p.y << ", w " << p.width << ")";
}

struct Case {
    const char* name;
    std::string text;
    std::vector<Placed> lines;
};

class QuestionBoxLayout : public ::testing::TestWithParam<Case> {};

TEST_P(QuestionBoxLayout, PlacesEveryLine) {
    const Case& c = GetParam();
    LabelText t(c.text, QuestionBox());
    std::vector<Placed> got;
    for (const TextLine& l : t.Lines())
        got.push_back({l.x, l.y, l.width});
    EXPECT_EQ(got, c.lines);
}

const std::string kFull = "\u4E00"; // one full-width character, 15 pixels
const std::string kFifteen = Repeat(kFull, 20);

INSTANTIATE_TEST_SUITE_P(
    Texts, QuestionBoxLayout,
    ::testing::Values(
        // Seven full-width characters, 105 pixels: one line in the middle of the box.
        Case{"ExitQuestion", "确认退出系统？", {{97, 30, 105}}},
        // Twenty full-width characters fill a line; the twenty-first starts the next.
        Case{"TwentyFitOnALine", kFifteen, {{0, 30, 300}}},
        Case{"TwentyFirstWraps", kFifteen + "末", {{0, 22, 300}, {142, 37, 15}}},
        // Five lines fill the 75 pixels exactly.
        Case{"FiveLinesFill",
             Repeat(kFifteen, 5),
             {{0, 0, 300}, {0, 15, 300}, {0, 30, 300}, {0, 45, 300}, {0, 60, 300}}},
        // Six lines: 90 pixels centred on 75, so the block starts at -7 (truncated toward 0).
        Case{"SixLinesOverflowBothEnds",
             Repeat(kFifteen, 6),
             {{0, -7, 300}, {0, 8, 300}, {0, 23, 300}, {0, 38, 300}, {0, 53, 300}, {0, 68, 300}}},
        Case{"Empty", "", {}},
        // A line break starts a line; each line is centred on its own.
        Case{"CrLf", "第一行\r\n第二行字", {{127, 22, 45}, {120, 37, 60}}},
        Case{"CrLfAtTheEndOpensNoLine", "确认\r\n", {{135, 30, 30}}},
        // A tab runs to the next stop of eight half-width characters (64 pixels).
        Case{"Tab", kFull + "\t" + kFull, {{110, 30, 79}}},
        // The marks are not shown: "&确定" is two characters wide, "A&&B" three half-widths.
        Case{"Ampersand", "&确定", {{135, 30, 30}}}));

TEST(QuestionBoxText, AmpersandsUnderlineTheNextCharacterOrShowOne) {
    EXPECT_EQ(StripAccelerators("确&定"), (AccelText{"确定", {{3, 6}}}));
    EXPECT_EQ(StripAccelerators("A&&B"), (AccelText{"A&B", {}}));
    EXPECT_EQ(StripAccelerators("&&&x&"), (AccelText{"&x", {{1, 2}}}));
    LabelText both("A&&B", QuestionBox());
    ASSERT_EQ(both.Lines().size(), 1u);
    EXPECT_EQ(both.LineText(both.Lines()[0]), "A&B");
    LabelText plain("A&B", [] {
        LabelStyle s = QuestionBox();
        s.showAccelChar = false;
        return s;
    }());
    EXPECT_EQ(plain.LineText(plain.Lines()[0]), "A&B");
    EXPECT_EQ(plain.Lines()[0].width, both.Lines()[0].width);
}

TEST(QuestionBoxText, LongTextLosesNoCharacterToAnEllipsis) {
    const std::string text = Repeat(kFifteen, 7) + "尾";
    LabelText t(text, QuestionBox());
    std::string joined;
    for (const TextLine& l : t.Lines())
        joined += t.LineText(l);
    EXPECT_EQ(joined, text);
    EXPECT_EQ(t.Lines().size(), 8u);
    EXPECT_EQ(t.BlockTop(), (75 - 120) / 2);
}

// Everything drawn stays inside the label, and the lines cut at its edges still show their part.
TEST(QuestionBoxDrawing, ClipsToTheLabel) {
    Canvas canvas(340, 155);
    cairo_translate(canvas.cr, 20, 40);
    // A character with strokes from top to bottom, so that every cut shows.
    LabelText(Repeat("\u7530", 120), QuestionBox()).Draw(canvas.cr, telvane::ui::clNavy);
    bool insideTop = false, insideBottom = false;
    for (int y = 0; y < 155; ++y)
        for (int x = 0; x < 340; ++x) {
            if (canvas.White(x, y)) continue;
            ASSERT_TRUE(x >= 20 && x < 320 && y >= 40 && y < 115) << x << "," << y;
            if (y < 42) insideTop = true;
            if (y >= 113) insideBottom = true;
        }
    EXPECT_TRUE(insideTop);
    EXPECT_TRUE(insideBottom);
}

// Glyphs sit inside their 15-pixel cell, so that lines 15 pixels apart do not overlap.
TEST(QuestionBoxDrawing, LinesStayInTheirCells) {
    Canvas canvas(300, 75);
    LabelText t("确认退出系统？", QuestionBox());
    t.Draw(canvas.cr, telvane::ui::clNavy);
    int top = 75, bottom = -1;
    for (int y = 0; y < 75; ++y)
        for (int x = 0; x < 300; ++x)
            if (!canvas.White(x, y)) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    EXPECT_GE(top, 30);
    EXPECT_LT(bottom, 45);
    EXPECT_GT(bottom - top, 9); // and they are drawn at their size
}

TEST(QuestionBoxDrawing, UnderlinesTheMarkedCharacter) {
    auto darkBelowBaseline = [](const std::string& text) {
        Canvas canvas(300, 75);
        LabelText(text, QuestionBox()).Draw(canvas.cr, telvane::ui::clNavy);
        int n = 0;
        for (int y = 30 + 13; y < 45; ++y)
            for (int x = 0; x < 300; ++x)
                if (canvas.At(x, y).r < 128) ++n;
        return n;
    };
    EXPECT_EQ(darkBelowBaseline("AB"), 0);
    EXPECT_GT(darkBelowBaseline("&AB"), 3);
}

TEST(LabelText, AutoSizedHeadingFitsItsText) {
    LabelStyle s;
    s.font = DialogFont();
    LabelText t("提示：", s);
    EXPECT_EQ(t.TextWidth(), 45);
    EXPECT_EQ(t.TextHeight(), 15);
}

} // namespace
} // namespace telvane::controls::test
