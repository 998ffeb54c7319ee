/*
 * Checks the HTML that the page builders return for a failed load, an HTTP error, a bad
 * certificate, a stopped page and a cancelled login. The tests work on the returned strings alone,
 * so they need no engine and no network. For failed loads the path has two steps:
 * ClassifyLoadFailure turns an error domain and code into a LoadFailure, and LoadFailedPage turns
 * that into words. Most checks search for a fragment, so the layout around it can change freely,
 * while ids, attributes and the quoted wording cannot.
 */
#include "platform/browser/ErrorPages.h"

#include <gio/gio.h> // the error codes only
#include <gtest/gtest.h>

using namespace telvane::browser;

namespace {

// Holds all five characters that matter in HTML text and attributes: both angle brackets, the
// ampersand and both kinds of quote.
const char* kHostile = "http://x/<script>alert(1)</script>?a=\"b\"&c='d'";

TEST(ErrorPages, TextFromTheNetworkIsEscaped) {
    // Each builder gets the hostile address, and those that take a second text get markup there
    // too, with a different tag for each so that a failure shows which argument came through.
    const std::string pages[] = {
        LoadFailedPage(kHostile, LoadFailure::Other, "<img src=x onerror=alert(1)>"),
        HttpErrorPage(kHostile, 404, "<b>Not</b> Found"),
        CertificateErrorPage(kHostile, {"<i>expired</i>"}),
        PageStoppedPage(kHostile, "<crash>"),
        LoginCancelledPage(kHostile),
    };
    for (const std::string& html : pages) {
        // Every search runs on every page, though only one builder was given each of the later
        // tags. The page is printed on failure, as the loop has no other name for it.
        EXPECT_EQ(html.find("<script>alert"), std::string::npos) << html;
        EXPECT_EQ(html.find("<img"), std::string::npos) << html;
        EXPECT_EQ(html.find("<b>Not"), std::string::npos) << html;
        EXPECT_EQ(html.find("<i>"), std::string::npos) << html;
        EXPECT_EQ(html.find("<crash>"), std::string::npos) << html;
        // The address must still be shown, escaped exactly once. Leaving it out would pass the
        // searches above but fail here, and so would escaping twice, which turns &lt; into
        // &amp;lt;.
        EXPECT_NE(
            html.find("&lt;script&gt;alert(1)&lt;/script&gt;?a=&quot;b&quot;&amp;c=&#39;d&#39;"),
            std::string::npos)
            << html;
    }
}

TEST(ErrorPages, TheErrorIsPutInWords) {
    // The server sent no reason phrase, so "Not Found" has to come from the code itself.
    std::string p = HttpErrorPage("http://h/x", 404, "");
    EXPECT_NE(p.find("HTTP error 404 (Not Found)"), std::string::npos) << p;
    // For a code without a known phrase the full stop follows the number directly: no empty
    // brackets are left behind.
    p = HttpErrorPage("http://h/x", 599, "");
    EXPECT_NE(p.find("HTTP error 599."), std::string::npos) << p;
    // A failure the program has no words for: the engine's text as a line of details.
    p = LoadFailedPage("http://h/x", LoadFailure::Other, "Error resolving: something odd");
    EXPECT_NE(p.find("The page could not be loaded."), std::string::npos) << p;
    EXPECT_NE(p.find("Details: Error resolving: something odd"), std::string::npos) << p;
}

TEST(ErrorPages, EachKnownFailureIsExplainedInTheProgramsOwnWords) {
    // The engine's English message never reaches the page of a failure the program knows.
    const char* engine = "Could not connect to 127.0.0.1: Connection refused";
    struct Case {
        // The domain is compared by its text, which lets the libsoup and WebKit rows use plain
        // strings and numbers without including those headers.
        const char* domain;
        int code;
        LoadFailure kind;
        const char* words; // a piece of the program's sentence
    } cases[] = {
        {"g-io-error-quark", G_IO_ERROR_CONNECTION_REFUSED, LoadFailure::ConnectionRefused,
         "refused the connection"},
        {"g-io-error-quark", G_IO_ERROR_HOST_NOT_FOUND, LoadFailure::HostNotFound,
         "name could not be found"},
        {"g-resolver-error-quark", G_RESOLVER_ERROR_NOT_FOUND, LoadFailure::HostNotFound,
         "name could not be found"},
        {"g-resolver-error-quark", G_RESOLVER_ERROR_TEMPORARY_FAILURE, LoadFailure::HostNotFound,
         "name could not be found"},
        {"g-io-error-quark", G_IO_ERROR_TIMED_OUT, LoadFailure::TimedOut, "too long"},
        {"g-io-error-quark", G_IO_ERROR_CONNECTION_CLOSED, LoadFailure::ConnectionReset,
         "broken off"},
        {"g-io-error-quark", G_IO_ERROR_PARTIAL_INPUT, LoadFailure::ConnectionReset, "broken off"},
        {"g-tls-error-quark", G_TLS_ERROR_NOT_TLS, LoadFailure::Tls, "secure connection"},
        {"g-tls-error-quark", G_TLS_ERROR_HANDSHAKE, LoadFailure::Tls, "secure connection"},
        {"g-io-error-quark", G_IO_ERROR_PROXY_FAILED, LoadFailure::Proxy, "proxy server"},
        {"g-io-error-quark", G_IO_ERROR_PROXY_NEED_AUTH, LoadFailure::Proxy, "proxy server"},
        {"soup-session-error-quark", 2, LoadFailure::TooManyRedirects, "too many times"},
        {"g-io-error-quark", G_IO_ERROR_CANCELLED, LoadFailure::Cancelled, "cancelled"},
        {"WebKitNetworkError", 302, LoadFailure::Cancelled, "cancelled"},
        {"g-io-error-quark", G_IO_ERROR_NETWORK_UNREACHABLE, LoadFailure::NetworkUnreachable,
         "network"},
        {"g-io-error-quark", G_IO_ERROR_FAILED, LoadFailure::Other, "could not be loaded"},
        {"soup-session-error-quark", 0, LoadFailure::Other, "could not be loaded"},
        {"WebKitNetworkError", 399, LoadFailure::Other, "could not be loaded"},
        {"some-other-quark", G_IO_ERROR_CONNECTION_REFUSED, LoadFailure::Other,
         "could not be loaded"},
    };
    // Domain and code count together: G_IO_ERROR_CONNECTION_REFUSED under "some-other-quark" must
    // end as Other, although the same number under "g-io-error-quark" is ConnectionRefused.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.domain) + " " + std::to_string(c.code));
        LoadFailure kind = ClassifyLoadFailure(c.domain, c.code);
        EXPECT_EQ(kind, c.kind);
        // The page is built from the kind just returned, not from the expected one, so each row
        // tests the whole way from error code to sentence.
        std::string p = LoadFailedPage("http://h/x", kind, engine);
        EXPECT_NE(p.find(c.words), std::string::npos) << p;
        // An equality of two truth values: the engine's text must be present for Other and absent
        // for every other kind. It holds no character that escaping would change, so a plain
        // search finds it.
        EXPECT_EQ(p.find(engine) != std::string::npos, kind == LoadFailure::Other) << p;
    }
}

TEST(ErrorPages, FailuresOfTheServerOfferToTryAgain) {
    // A cancelled login too: Retry goes to the address again, and the server asks again.
    for (const std::string& html :
         {LoadFailedPage("http://h/x", LoadFailure::ConnectionRefused),
          HttpErrorPage("http://h/x", 500, ""), LoginCancelledPage("http://h/x")}) {
        EXPECT_NE(html.find("id=\"retry\""), std::string::npos) << html;
        // The address to try again travels in an attribute of the page, so it must be there in
        // full beside the button's id.
        EXPECT_NE(html.find("data-address=\"http://h/x\""), std::string::npos) << html;
    }
    // A stopped page has a different id on its button, "reload" instead of "retry".
    EXPECT_NE(PageStoppedPage("http://h/x", "r").find("id=\"reload\""), std::string::npos);
}

TEST(ErrorPages, APageTriedAgainByItselfSaysWhenAndKeepsItsButton) {
    // The angle brackets show that this text is escaped like the others.
    const char* when = "Trying again <soon> at 10:00:02.";
    for (const std::string& html :
         {LoadFailedPage("http://h/x", LoadFailure::TimedOut, {}, when),
          HttpErrorPage("http://h/x", 503, "", when), PageStoppedPage("http://h/x", "r", when)}) {
        EXPECT_NE(html.find("<p id=\"next-try\">Trying again &lt;soon&gt; at 10:00:02.</p>"),
                  std::string::npos)
            << html;
        // Any button will do here, since the stopped page's id differs from that of the other two.
        EXPECT_NE(html.find("<button"), std::string::npos) << html;
    }
    // Without a time the whole paragraph is left out, not written empty; even a style rule naming
    // the id would fail this.
    EXPECT_EQ(LoadFailedPage("http://h/x", LoadFailure::Other, "r").find("next-try"),
              std::string::npos);
}

TEST(ErrorPages, ACertificateErrorOffersNoWayPast) {
    std::string html = CertificateErrorPage("https://h/x", {"It has expired."});
    // The reason given must be shown, so that a page with nothing on it cannot pass the checks for
    // absence below.
    EXPECT_NE(html.find("It has expired."), std::string::npos);
    EXPECT_EQ(html.find("<button"), std::string::npos) << html;
    EXPECT_EQ(html.find("<a "), std::string::npos) << html;
    EXPECT_EQ(html.find("onclick"), std::string::npos) << html;
    // This search covers the whole text, so the word "location" may not appear in the page's prose
    // either.
    EXPECT_EQ(html.find("location"), std::string::npos) << html;
}

} // namespace
