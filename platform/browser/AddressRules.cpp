/*
 * Judges addresses by their scheme and builds the report page's address. ShowsInPane takes the
 * scheme that SchemeLength finds and looks it up in a fixed list; both it and ReportAddress
 * compare without regard to case.
 */
#include "AddressRules.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace telvane::browser {

std::string_view::size_type SchemeLength(std::string_view uri) {
    // scheme = ALPHA *( ALPHA / DIGIT / "+" / "-" / "." ), then ":"
    if (uri.empty() || !std::isalpha(static_cast<unsigned char>(uri[0]))) return 0;
    for (std::string_view::size_type i = 1; i < uri.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(uri[i]);
        // The colon's index equals the scheme's length: "mailto:a" gives 6.
        if (c == ':') return i;
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return 0;
    }
    return 0;
}

namespace {
bool StartsWithNoCase(std::string_view text, std::string_view start) {
    return text.size() >= start.size() &&
           std::equal(start.begin(), start.end(), text.begin(), [](char a, char b) {
               // Only the text is lowered, so start has to be given in lower case.
               return a == std::tolower(static_cast<unsigned char>(b));
           });
}
} // namespace

std::string ReportAddress(std::string_view host) {
    std::string address;
    if (!StartsWithNoCase(host, "http://") && !StartsWithNoCase(host, "https://"))
        address = "http://";
    address += host;
    // Trailing slashes go first, so that a single one joins the path: "host//" ends up as
    // "host/Vantrel" after the scheme.
    while (!address.empty() && address.back() == '/')
        address.pop_back();
    return address + "/Vantrel";
}

bool ShowsInPane(std::string_view uri) {
    static constexpr std::array<std::string_view, 7> kShown{"http", "https", "about",     "data",
                                                            "blob", "file",  "javascript"};
    auto n = SchemeLength(uri);
    if (n == 0) return false;
    std::string_view scheme = uri.substr(0, n);
    return std::any_of(kShown.begin(), kShown.end(), [scheme](std::string_view s) {
        // Equal sizes keep "httpx" from matching "http" and the comparison within both strings.
        return s.size() == scheme.size() &&
               std::equal(s.begin(), s.end(), scheme.begin(), [](char a, char b) {
                   return a == std::tolower(static_cast<unsigned char>(b));
               });
    });
}

} // namespace telvane::browser
