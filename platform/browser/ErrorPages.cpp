#include "ErrorPages.h"

namespace telvane::browser {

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

struct Page {
    std::string title;
    std::string heading;
    std::vector<std::string> lines; // plain text, escaped when written
    std::string_view address;
    std::string_view button; // empty: none
    std::string_view buttonId;
};

std::string Render(const Page& p) {
    std::string html = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">"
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
    if (!p.button.empty()) {
        // The page stands in for the failed address: going there again replaces it.
        html += "<button id=\"";
        html += p.buttonId;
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

std::string LoadFailedPage(std::string_view address, std::string_view reason) {
    return Render({"Cannot display the page",
                   "This page cannot be displayed",
                   {std::string(reason), "Check that the server is running and can be reached, "
                                         "then try again."},
                   address,
                   "Retry",
                   "retry"});
}

std::string HttpErrorPage(std::string_view address, int status, std::string_view statusText) {
    std::string words = "The server answered with HTTP error " + std::to_string(status);
    if (statusText.empty()) statusText = HttpStatusPhrase(status);
    if (!statusText.empty()) words += " (" + std::string(statusText) + ")";
    words += ".";
    return Render({"HTTP error " + std::to_string(status),
                   "This page cannot be displayed",
                   {words},
                   address,
                   "Retry",
                   "retry"});
}

std::string CertificateErrorPage(std::string_view address,
                                 const std::vector<std::string>& problems) {
    Page p{"Connection not secure",
           "The connection to this site is not secure",
           {"The page was not loaded, because the site's security certificate cannot be trusted:"},
           address,
           {},
           {}};
    for (const std::string& s : problems)
        p.lines.push_back(s);
    return Render(p);
}

std::string PageStoppedPage(std::string_view address, std::string_view reason) {
    return Render({"The page stopped",
                   "The page stopped working",
                   {std::string(reason)},
                   address,
                   "Reload",
                   "reload"});
}

std::string_view HttpStatusPhrase(int status) {
    switch (status) {
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 410:
        return "Gone";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    case 504:
        return "Gateway Timeout";
    default:
        return {};
    }
}

} // namespace telvane::browser
