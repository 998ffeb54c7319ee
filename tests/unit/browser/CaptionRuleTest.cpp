#include "platform/browser/CaptionRule.h"

#include <gtest/gtest.h>

using telvane::browser::RetitledCaption;

namespace {

struct Case {
    const char* caption;
    const char* expected;
};

class CaptionRule : public testing::TestWithParam<Case> {};

TEST_P(CaptionRule, Rewrites) {
    EXPECT_EQ(RetitledCaption(GetParam().caption, "Telvane"), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Captions, CaptionRule,
    testing::Values(
        // The control's own caption.
        Case{"Microsoft Internet Explorer", "Telvane"},
        Case{"Explorer User Prompt - Microsoft Internet Explorer",
             "Explorer User Prompt - Telvane"},
        // Either text alone.
        Case{"Microsoft Word", "Word"}, Case{"Internet Explorer", "Telvane"},
        Case{"About Internet Explorer 6", "About Telvane 6"},
        // The maker's name needs its blank; without it nothing is deleted.
        Case{"Microsoft", "Microsoft"}, Case{"MicrosoftInternet Explorer", "MicrosoftTelvane"},
        // Neither.
        Case{"Print", "Print"}, Case{"", ""}, Case{"\u786E\u8BA4", "\u786E\u8BA4"},
        // Other letter case is left alone.
        Case{"microsoft internet explorer", "microsoft internet explorer"},
        Case{"MICROSOFT INTERNET EXPLORER", "MICROSOFT INTERNET EXPLORER"},
        Case{"Microsoft internet explorer", "internet explorer"},
        // Only the first of each changes.
        Case{"Microsoft Microsoft Internet Explorer", "Microsoft Telvane"},
        Case{"Internet Explorer / Internet Explorer", "Telvane / Internet Explorer"},
        // The deletion comes first and can join the second text together.
        Case{"Internet Microsoft Explorer", "Telvane"},
        Case{"Internet Explorer - Microsoft ", "Telvane - "}));

TEST(CaptionRuleTitle, TheTitleIsInsertedAsGiven) {
    EXPECT_EQ(RetitledCaption("Microsoft Internet Explorer", ""), "");
    EXPECT_EQ(RetitledCaption("Internet Explorer", "Internet Explorer"), "Internet Explorer");
}

} // namespace
