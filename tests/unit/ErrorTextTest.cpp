/*
 * Runs messages through ErrorDisplayText and compares the results. The last character decides: a
 * full stop is added only if it sorts after '.', and an empty message stays empty.
 */
#include "platform/ui/ErrorText.h"

#include <gtest/gtest.h>

using telvane::ui::ErrorDisplayText;

TEST(ErrorDisplayText, AppendsAFullStopAfterCharactersThatSortAfterIt) {
    struct {
        const char* message;
        const char* shown;
    } cases[] = {
        {"Access denied", "Access denied."},
        {"Failed.", "Failed."},
        {"Failed!", "Failed!"},         // '!' sorts before '.'
        {"Code (42)", "Code (42)"},     // ')' too
        {"Try again, ", "Try again, "}, // ' ' too
        {"Done/", "Done/."},            // '/' sorts after '.'
        {"version 2", "version 2."},
        {"无法打开", "无法打开."}, // any non-ASCII character sorts after it
        {"", ""},
    };
    // The message is streamed so that a failure names its case.
    for (const auto& c : cases)
        EXPECT_EQ(ErrorDisplayText(c.message), c.shown) << c.message;
}
