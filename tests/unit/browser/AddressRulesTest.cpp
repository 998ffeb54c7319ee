/*
 * Checks two rules about addresses, each with a table of inputs and expected results: which URIs
 * the browser pane shows itself, judged by their scheme, and how a host setting becomes the
 * address of the report page.
 */
#include "platform/browser/AddressRules.h"

#include <gtest/gtest.h>

namespace {

using telvane::browser::ShowsInPane;

// A scheme counts only as a whole word and whatever its capitals: HTTPS passes, while httpx, which
// merely begins with http, does not. Text without a valid scheme, the empty string included, is
// refused.
TEST(AddressRules, OnlyThePaneSchemesAreShown) {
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

TEST(AddressRules, TheReportAddressTakesTheSchemeTheSettingNames) {
    using telvane::browser::ReportAddress;
    struct {
        const char* host;
        const char* address;
    } cases[] = {
        {"127.0.0.1:8770", "http://127.0.0.1:8770/Vantrel"}, // plain http unless it says so
        {"reports.example.com", "http://reports.example.com/Vantrel"},
        {"https://reports.example.com", "https://reports.example.com/Vantrel"},
        {"HTTPS://reports.example.com:8443/", "HTTPS://reports.example.com:8443/Vantrel"},
        {"http://reports.example.com", "http://reports.example.com/Vantrel"},
        // Not a scheme: a host whose name starts so.
        {"https.example.com", "http://https.example.com/Vantrel"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReportAddress(c.host), c.address) << c.host;
}
