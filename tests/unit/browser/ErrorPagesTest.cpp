#include "platform/browser/ErrorPages.h"

#include <gtest/gtest.h>

using namespace telvane::browser;

namespace {

const char* kHostile = "http://x/<script>alert(1)</script>?a=\"b\"&c='d'";

TEST(ErrorPages, TextFromTheNetworkIsEscaped) {
    const std::string pages[] = {
        LoadFailedPage(kHostile, "<img src=x onerror=alert(1)>"),
        HttpErrorPage(kHostile, 404, "<b>Not</b> Found"),
        CertificateErrorPage(kHostile, {"<i>expired</i>"}),
        PageStoppedPage(kHostile, "<crash>"),
        LoginCancelledPage(kHostile),
    };
    for (const std::string& html : pages) {
        EXPECT_EQ(html.find("<script>alert"), std::string::npos) << html;
        EXPECT_EQ(html.find("<img"), std::string::npos) << html;
        EXPECT_EQ(html.find("<b>Not"), std::string::npos) << html;
        EXPECT_EQ(html.find("<i>"), std::string::npos) << html;
        EXPECT_EQ(html.find("<crash>"), std::string::npos) << html;
        EXPECT_NE(
            html.find("&lt;script&gt;alert(1)&lt;/script&gt;?a=&quot;b&quot;&amp;c=&#39;d&#39;"),
            std::string::npos)
            << html;
    }
}

TEST(ErrorPages, TheErrorIsPutInWords) {
    std::string p = HttpErrorPage("http://h/x", 404, "");
    EXPECT_NE(p.find("HTTP error 404 (Not Found)"), std::string::npos) << p;
    p = HttpErrorPage("http://h/x", 599, "");
    EXPECT_NE(p.find("HTTP error 599."), std::string::npos) << p;
    p = LoadFailedPage("http://h/x", "Could not connect: Connection refused");
    EXPECT_NE(p.find("Could not connect: Connection refused"), std::string::npos) << p;
}

TEST(ErrorPages, FailuresOfTheServerOfferToTryAgain) {
    // A cancelled login too: Retry goes to the address again, and the server asks again.
    for (const std::string& html :
         {LoadFailedPage("http://h/x", "r"), HttpErrorPage("http://h/x", 500, ""),
          LoginCancelledPage("http://h/x")}) {
        EXPECT_NE(html.find("id=\"retry\""), std::string::npos) << html;
        EXPECT_NE(html.find("data-address=\"http://h/x\""), std::string::npos) << html;
    }
    EXPECT_NE(PageStoppedPage("http://h/x", "r").find("id=\"reload\""), std::string::npos);
}

TEST(ErrorPages, APageTriedAgainByItselfSaysWhenAndKeepsItsButton) {
    const char* when = "Trying again <soon> at 10:00:02.";
    for (const std::string& html :
         {LoadFailedPage("http://h/x", "r", when), HttpErrorPage("http://h/x", 503, "", when),
          PageStoppedPage("http://h/x", "r", when)}) {
        EXPECT_NE(html.find("<p id=\"next-try\">Trying again &lt;soon&gt; at 10:00:02.</p>"),
                  std::string::npos)
            << html;
        EXPECT_NE(html.find("<button"), std::string::npos) << html;
    }
    EXPECT_EQ(LoadFailedPage("http://h/x", "r").find("next-try"), std::string::npos);
}

TEST(ErrorPages, ACertificateErrorOffersNoWayPast) {
    std::string html = CertificateErrorPage("https://h/x", {"It has expired."});
    EXPECT_NE(html.find("It has expired."), std::string::npos);
    EXPECT_EQ(html.find("<button"), std::string::npos) << html;
    EXPECT_EQ(html.find("<a "), std::string::npos) << html;
    EXPECT_EQ(html.find("onclick"), std::string::npos) << html;
    EXPECT_EQ(html.find("location"), std::string::npos) << html;
}

} // namespace
