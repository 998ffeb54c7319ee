/*
 * Builds the HTML pages that stand in for a page that did not load, and works out what they say.
 * For a failed load, ClassifyLoadFailure reduces an error domain and code to a LoadFailure, and
 * LoadFailedPage turns that into sentences through LoadFailedLines and LoadFailureWords. The page
 * builders, whatever the failure, fill a Page and hand it to Render, the one place where markup is
 * written and text is escaped. No state is kept between calls: the result depends on the arguments
 * and the current translation.
 */
#include "ErrorPages.h"

#include "platform/ui/TextDomain.h"

#include <gio/gio.h> // the error codes only
#include <glib/gi18n-lib.h>

#include <utility>

namespace telvane::browser {

using telvane::ui::FormatText;

// Works in one pass, so the ampersands it writes are not escaped again: a"b&c becomes
// a&quot;b&amp;c. Text that is already escaped would be escaped twice, so callers pass it plain.
// UTF-8 passes through unharmed, because no byte of a multi-byte character equals one of these
// five ASCII characters. With both quotes replaced, the result also fits inside a quoted
// attribute.
std::string HtmlEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

namespace {

// The builders fill this by position, so the order of the fields matters. The views borrow their
// text, which has to live until Render returns; the strings are owned because many are put
// together on the spot.
struct Page {
    std::string title;
    std::string heading;
    std::vector<std::string> lines; // plain text, escaped when written
    std::string_view address;
    std::string_view button; // empty: none
    // Written unescaped into both an attribute and a script string, so it has to be a plain word
    // such as "retry".
    std::string_view buttonId;
    std::string_view nextTry = {};
};

// The address, the next-try text and the button are left out when empty; the reason lines come in
// the order given.
std::string Render(const Page& p) {
    std::string html = "<!DOCTYPE html>\n<html lang=\"";
    // TRANSLATORS: the language of the program's own pages as a language tag (zh-CN, zh-TW);
    // it picks the page's fonts (the Chinese forms of the characters).
    html += HtmlEscape(C_("language tag", "en"));
    html += "\"><head><meta charset=\"utf-8\">"
            "<meta name=\"color-scheme\" content=\"light\"><title>";
    html += HtmlEscape(p.title);
    html += "</title><style>"
            "body{font:14px sans-serif;color:#222;background:#fff;margin:0;padding:48px 64px}"
            "h1{font-size:22px;font-weight:normal;color:#1a3b7a;margin:0 0 16px}"
            "p{margin:8px 0;max-width:48em}"
            ".address{color:#555;word-break:break-all}"
            "button{margin-top:20px;font:inherit;padding:4px 20px}"
            "</style></head><body>\n<h1 id=\"heading\">";
    html += HtmlEscape(p.heading);
    html += "</h1>\n";
    for (const std::string& line : p.lines)
        html += "<p class=\"reason\">" + HtmlEscape(line) + "</p>\n";
    if (!p.address.empty()) html += "<p class=\"address\">" + HtmlEscape(p.address) + "</p>\n";
    if (!p.nextTry.empty()) html += "<p id=\"next-try\">" + HtmlEscape(p.nextTry) + "</p>\n";
    if (!p.button.empty()) {
        // The page stands in for the failed address: going there again replaces it.
        html += "<button id=\"";
        html += p.buttonId;
        // The address sits in a data attribute and the click handler reads it back from there.
        // HTML escaping is therefore enough; inside the script text it would need JavaScript
        // quoting as well.
        html += "\" type=\"button\" autofocus data-address=\"" + HtmlEscape(p.address) +
                "\" onclick=\"location.replace(this.dataset.address)\">";
        html += HtmlEscape(p.button);
        html += "</button>\n";
        // Focused while the page is read, so that Enter works as soon as it has loaded.
        html += "<script>document.getElementById('";
        html += p.buttonId;
        html += "').focus()</script>\n";
    }
    html += "</body></html>\n";
    return html;
}

} // namespace

// A code has meaning only within its domain, so the domain is compared first: 2 is a redirect loop
// for libsoup but "file exists" for GIO, which ends as Other.
LoadFailure ClassifyLoadFailure(std::string_view domain, int code) {
    using F = LoadFailure;
    if (domain == "g-io-error-quark") {
        switch (code) {
        case G_IO_ERROR_CONNECTION_REFUSED:
            return F::ConnectionRefused;
        case G_IO_ERROR_HOST_NOT_FOUND:
            return F::HostNotFound;
        case G_IO_ERROR_TIMED_OUT:
            return F::TimedOut;
        case G_IO_ERROR_CONNECTION_CLOSED: // also "broken pipe"
        case G_IO_ERROR_PARTIAL_INPUT:     // "Connection terminated unexpectedly"
        case G_IO_ERROR_NOT_CONNECTED:
            return F::ConnectionReset;
        case G_IO_ERROR_PROXY_FAILED:
        case G_IO_ERROR_PROXY_AUTH_FAILED:
        case G_IO_ERROR_PROXY_NEED_AUTH:
        case G_IO_ERROR_PROXY_NOT_ALLOWED:
            return F::Proxy;
        case G_IO_ERROR_CANCELLED:
            return F::Cancelled;
        case G_IO_ERROR_NETWORK_UNREACHABLE:
        case G_IO_ERROR_HOST_UNREACHABLE:
            return F::NetworkUnreachable;
        default:
            return F::Other;
        }
    }
    // These two domains count as a whole, whatever the code, so a temporary resolver failure is
    // also reported as a name that was not found.
    if (domain == "g-resolver-error-quark") return F::HostNotFound;
    if (domain == "g-tls-error-quark") return F::Tls;
    // libsoup 3's SOUP_SESSION_ERROR_TOO_MANY_REDIRECTS and _TOO_MANY_RESTARTS.
    if (domain == "soup-session-error-quark" && (code == 2 || code == 3))
        return F::TooManyRedirects;
    // The engine's WEBKIT_NETWORK_ERROR_CANCELLED.
    if (domain == "WebKitNetworkError" && code == 302) return F::Cancelled;
    return F::Other;
}

// An empty result means there are no words for this failure, and LoadFailedLines relies on that to
// fall back to the engine's own description.
std::string LoadFailureWords(LoadFailure failure) {
    switch (failure) {
    case LoadFailure::ConnectionRefused:
        return _("The server refused the connection: the report service is not running there, "
                 "or it listens on another port.");
    case LoadFailure::HostNotFound:
        return _("The server's name could not be found. Check the address and the network "
                 "settings.");
    case LoadFailure::TimedOut:
        return _("The server took too long to answer.");
    case LoadFailure::ConnectionReset:
        return _("The connection to the server was broken off before the page had arrived.");
    case LoadFailure::Tls:
        return _("A secure connection to the server could not be set up.");
    case LoadFailure::Proxy:
        return _("The proxy server could not be reached, or it refused the connection.");
    case LoadFailure::TooManyRedirects:
        return _("The server sent the page on to other addresses too many times; the page may "
                 "be sending itself in a circle.");
    case LoadFailure::Cancelled:
        return _("Loading the page was cancelled.");
    case LoadFailure::NetworkUnreachable:
        return _("The network that leads to the server cannot be reached. Check that this "
                 "computer is connected.");
    // Named rather than covered by a default, so that the compiler can warn when a new kind of
    // failure has no case here.
    case LoadFailure::Other:
        break;
    }
    return {};
}

// The detail is shown only when the failure has no words of its own. Other with a detail gives
// three lines, TimedOut gives two and Cancelled just one.
std::vector<std::string> LoadFailedLines(LoadFailure failure, std::string_view detail) {
    std::string words = LoadFailureWords(failure);
    std::vector<std::string> lines;
    if (words.empty()) {
        lines.emplace_back(_("The page could not be loaded."));
        // TRANSLATORS: %s is the engine's own description of the failure, in English.
        if (!detail.empty())
            lines.push_back(FormatText(_("Details: %s"), std::string(detail).c_str()));
    } else {
        lines.push_back(std::move(words));
    }
    // A cancelled load says nothing about the server, so the advice to check it would mislead.
    if (failure != LoadFailure::Cancelled)
        lines.emplace_back(
            _("Check that the server is running and can be reached, then try again."));
    return lines;
}

std::string LoadFailedPage(std::string_view address, LoadFailure failure, std::string_view detail,
                           std::string_view nextTry) {
    return Render({_("Cannot display the page"), _("This page cannot be displayed"),
                   LoadFailedLines(failure, detail), address, _("Retry"), "retry", nextTry});
}

// The text sent with the status wins over the built-in phrase. With no text, 404 reads "HTTP error
// 404 (Not Found)", while 418, which has no phrase here, is shown without brackets.
std::string HttpErrorPage(std::string_view address, int status, std::string_view statusText,
                          std::string_view nextTry) {
    // The view may now point at a phrase instead of the caller's text; that phrase is a literal or
    // a loaded translation, so it outlives this call.
    if (statusText.empty()) statusText = HttpStatusPhrase(status);
    std::string words = statusText.empty()
                            ? FormatText(_("The server answered with HTTP error %d."), status)
                            : FormatText(_("The server answered with HTTP error %d (%s)."), status,
                                         std::string(statusText).c_str());
    return Render({FormatText(_("HTTP error %d"), status),
                   _("This page cannot be displayed"),
                   {words},
                   address,
                   _("Retry"),
                   "retry",
                   nextTry});
}

// Without a button, the page offers no way to go on to the address or to try again. Each problem
// becomes a paragraph below the introductory line.
std::string CertificateErrorPage(std::string_view address,
                                 const std::vector<std::string>& problems) {
    Page p{_("Connection not secure"),
           _("The connection to this site is not secure"),
           {_("The page was not loaded, because the site's security certificate cannot be "
              "trusted:")},
           address,
           {},
           {}};
    for (const std::string& s : problems)
        p.lines.push_back(s);
    return Render(p);
}

std::string LoginCancelledPage(std::string_view address) {
    return Render({_("Login required"),
                   _("This page needs a user name and password"),
                   {_("The login was cancelled, so the page was not loaded. Retry to log in.")},
                   address,
                   _("Retry"),
                   "retry"});
}

std::string PageStoppedPage(std::string_view address, std::string_view reason,
                            std::string_view nextTry) {
    return Render({_("The page stopped"),
                   _("The page stopped working"),
                   {std::string(reason)},
                   address,
                   _("Reload"),
                   "reload",
                   nextTry});
}

// Returns an empty view for a status outside the table, which HttpErrorPage takes as "no phrase".
std::string_view HttpStatusPhrase(int status) {
    static constexpr std::pair<int, const char*> kPhrases[] = {
        // TRANSLATORS: the standard phrases of HTTP status codes, shown after the code.
        {400, N_("Bad Request")},
        {401, N_("Unauthorized")},
        {403, N_("Forbidden")},
        {404, N_("Not Found")},
        {405, N_("Method Not Allowed")},
        {408, N_("Request Timeout")},
        {410, N_("Gone")},
        {429, N_("Too Many Requests")},
        {500, N_("Internal Server Error")},
        {501, N_("Not Implemented")},
        {502, N_("Bad Gateway")},
        {503, N_("Service Unavailable")},
        {504, N_("Gateway Timeout")},
    };
    // The table holds the untranslated phrases, since a constexpr array cannot call the
    // translation lookup; it happens here, on each call, in the language then in force.
    for (const auto& [code, phrase] : kPhrases)
        if (code == status) return _(phrase);
    return {};
}

} // namespace telvane::browser
