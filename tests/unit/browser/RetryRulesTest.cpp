/*
 * Pins down two pure functions with tables: how long to wait after a number of failures, and which
 * failures are retried without the user.
 */
#include "platform/browser/RetryRules.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

using telvane::browser::RetriesByItself;
using telvane::browser::RetryDelaySeconds;

TEST(RetryRules, DelaysDoubleUpToAMinute) {
    // The delay is 2 shifted left by the count: 4 failures give 32, and 5 would give 64, which the
    // cap cuts to 60.
    const int expected[] = {2, 4, 8, 16, 32, 60, 60, 60};
    for (int i = 0; i < int(std::size(expected)); ++i)
        EXPECT_EQ(RetryDelaySeconds(i), expected[i]) << "after " << i << " failures";
    // A program left alone for weeks keeps its pace, and no count reads as "at once".
    EXPECT_EQ(RetryDelaySeconds(INT_MAX), 60);
    // A negative count is taken as no failures.
    EXPECT_EQ(RetryDelaySeconds(-1), 2);
}

TEST(RetryRules, OnlyFailuresThatMayMendThemselvesAreRetried) {
    struct Case {
        const char* kind;
        int status;
        bool memory;
        bool retried;
    } cases[] = {
        {"load-failed", 0, false, true},
        {"http-error", 500, false, true},
        {"http-error", 503, false, true},
        {"http-error", 599, false, true},
        {"http-error", 404, false, false},
        {"http-error", 403, false, false},
        {"http-error", 600, false, false},
        {"stopped", 0, false, true},
        {"stopped", 0, true, false},
        {"certificate", 0, false, false},
        {"", 0, false, false},
    };
    // The two "stopped" rows differ only in the memory flag, so it alone turns the retry off.
    for (const Case& c : cases)
        EXPECT_EQ(RetriesByItself(c.kind, c.status, c.memory), c.retried)
            << c.kind << " " << c.status << (c.memory ? " (memory)" : "");
}

} // namespace
