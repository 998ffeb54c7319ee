/*
 * Runs one table of addresses through ShowsInPane and compares each answer with the row's flag.
 * The rows mix schemes that are shown, one of them in capitals, with well-formed schemes that are
 * refused and texts with no valid scheme at all.
 */
#include "platform/browser/AddressRules.h"

#include <gtest/gtest.h>

namespace {

using telvane::browser::ShowsInPane;

TEST(AddressRules, OnlyThePaneSchemesAreShown) {
    // "httpx:" must fail although it begins with "http", so comparing only the start of the
    // address is not enough.
    struct Case {
        const char* uri;
        bool shown;
    } cases[] = {
        {"http://reports.example/Vantrel", true},
        {"HTTPS://reports.example/", true},
        {"about:blank", true},
        {"data:text/html,hello", true},
        {"blob:http://reports.example/0b6c", true},
        {"file:///tmp/report.html", true},
        {"mailto:inspector@example.com", false},
        {"tel:+861012345678", false},
        {"ms-settings:network", false},
        {"foo:bar", false},
        {"view-source:http://reports.example/", false},
        {"ftp://files.example/report.pdf", false},
        {"javascript:void(0)", true}, // run by the engine inside the page
        {"httpx://reports.example/", false},
        {"", false},
        {"reports.example/Vantrel", false}, // no scheme
        {"1http://x", false},               // a scheme starts with a letter
        {"ht tp://x", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShowsInPane(c.uri), c.shown) << c.uri;
}

} // namespace
