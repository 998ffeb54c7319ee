// Which addresses the pane shows itself. Pure: addresses as text.
#pragma once

#include <string>
#include <string_view>

namespace telvane::browser {

// True for the addresses the engine shows in a view (web pages, the engine's own pages, data the
// page made, script addresses it runs in the page). Anything else, such as mail, telephone or
// another program's scheme, or a scheme the engine no longer shows, leaves the page where it is:
// the program launches nothing outside.
bool ShowsInPane(std::string_view uri);

// The report page's address for the report host setting: "http://<host>/Vantrel", or with the
// scheme the setting names itself ("https://reports.example.com").
std::string ReportAddress(std::string_view host);

// The length of the address's scheme (0 when it has none).
std::string_view::size_type SchemeLength(std::string_view uri);

} // namespace telvane::browser
