// The pages the browser control shows in place of a page it could not show, in the user's
// language. Pure: the caller puts the failure into words.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace telvane::browser {

std::string HtmlEscape(std::string_view text);

// nextTry, where given, says when the control tries the address again by itself.

// What went wrong with a load, as far as the user can act on it.
enum class LoadFailure {
    ConnectionRefused,
    HostNotFound,
    TimedOut,
    ConnectionReset,
    Tls,
    Proxy,
    TooManyRedirects,
    Cancelled,
    NetworkUnreachable,
    Other,
};
// From the error's domain (the GLib error quark's name: "g-io-error-quark",
// "g-resolver-error-quark", "g-tls-error-quark", "soup-session-error-quark",
// "WebKitNetworkError") and code.
LoadFailure ClassifyLoadFailure(std::string_view domain, int code);
// The program's own sentence for it, translated; empty for Other.
std::string LoadFailureWords(LoadFailure failure);

// The server could not be reached or the load failed; the page offers Retry. The page explains
// the failure in the program's own words; only a failure it has no words for shows the engine's
// text (detail), as a line of details.
std::string LoadFailedPage(std::string_view address, LoadFailure failure,
                           std::string_view detail = {}, std::string_view nextTry = {});
// The explanation lines of that page, as shown.
std::vector<std::string> LoadFailedLines(LoadFailure failure, std::string_view detail);
// The server answered with an HTTP error and little else to show; the page offers Retry.
std::string HttpErrorPage(std::string_view address, int status, std::string_view statusText,
                          std::string_view nextTry = {});
// The server's certificate cannot be trusted. The page explains why and offers no way past it.
std::string CertificateErrorPage(std::string_view address,
                                 const std::vector<std::string>& problems);
// The user cancelled the login that the page asked for; the page offers Retry, which asks again.
std::string LoginCancelledPage(std::string_view address);
// The page's process ended; the page offers Reload.
std::string PageStoppedPage(std::string_view address, std::string_view reason,
                            std::string_view nextTry = {});

// Words for an HTTP status code ("Not Found", translated); empty for codes without a standard
// phrase.
std::string_view HttpStatusPhrase(int status);

} // namespace telvane::browser
