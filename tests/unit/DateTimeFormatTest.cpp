/*
 * Checks how date and time parts are turned into text by a format string. The parameterised cases
 * put whole timestamps through one quoted clock format, and the separate tests cover the
 * separators, the double meaning of m, and padding.
 */
#include "platform/ui/DateTimeFormat.h"

#include <gtest/gtest.h>

using namespace telvane::ui;

namespace {

// The same letter stands for the month after yyyy and for the minutes after hh; the quoted text
// between the fields does not affect that choice.
const char* kClock = "yyyy\"年\"m\"月\"d\"日\" hh\":\"mm\":\"ss";

struct ClockCase {
    DateTimeParts t;
    const char* expected;
};

class ClockFormat : public ::testing::TestWithParam<ClockCase> {};

TEST_P(ClockFormat, MatchesTheClockText) {
    EXPECT_EQ(FormatDateTime(kClock, GetParam().t), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ClockFormat,
    ::testing::Values(ClockCase{{2009, 3, 5, 8, 7, 6, 999}, "2009年3月5日 08:07:06"},
                      ClockCase{{2025, 1, 1, 0, 0, 0, 0}, "2025年1月1日 00:00:00"},
                      ClockCase{{2024, 12, 31, 23, 59, 59, 0}, "2024年12月31日 23:59:59"},
                      ClockCase{{2024, 7, 15, 13, 5, 9, 0}, "2024年7月15日 13:05:09"},
                      ClockCase{{2024, 11, 2, 12, 30, 0, 0}, "2024年11月2日 12:30:00"}));

TEST(DateTimeFormat, QuotedColonsIgnoreTheTimeSeparator) {
    FormatSettings dots;
    dots.timeSeparator = ".";
    EXPECT_EQ(FormatDateTime(kClock, {2009, 3, 5, 8, 7, 6, 0}, dots), "2009年3月5日 08:07:06");
    // An unquoted colon is the separator.
    EXPECT_EQ(FormatDateTime("hh:nn", {2009, 3, 5, 8, 7, 6, 0}, dots), "08.07");
}

// For 9 April, 17:42, the field before m decides: after h it gives 42, but in "hh d mm" the day
// comes between and mm gives 04.
TEST(DateTimeFormat, MonthOrMinuteByTheNearestLetterField) {
    DateTimeParts t{2021, 4, 9, 17, 42, 3, 0};
    EXPECT_EQ(FormatDateTime("m", t), "4");
    EXPECT_EQ(FormatDateTime("mm", t), "04");
    EXPECT_EQ(FormatDateTime("h m", t), "17 42");
    EXPECT_EQ(FormatDateTime("hh'h'mm", t), "17h42");
    EXPECT_EQ(FormatDateTime("hh d mm", t), "17 9 04");
    EXPECT_EQ(FormatDateTime("yy/mm/dd", t), "21-04-09");
    EXPECT_EQ(FormatDateTime("ss.zzz", {2021, 4, 9, 17, 42, 3, 7}), "03.007");
    // Padded to the field's width, and never cut to it.
    EXPECT_EQ(FormatDateTime("yyyy zzz d", {987, 1, 10, 0, 0, 0, 45}), "0987 045 10");
    EXPECT_EQ(FormatDateTime("yyyy z", {12345, 1, 1, 0, 0, 0, 0}), "12345 0");
}

} // namespace
