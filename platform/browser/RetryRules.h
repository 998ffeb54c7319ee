// When the control tries again, by itself, a page it could not show.
#pragma once

#include <string_view>

namespace telvane::browser {

// Seconds before the next try after `failures` tries in a row that failed (the first after 0):
// 2, 4, 8 ... at most 60, so that a server down for the afternoon is asked once a minute.
int RetryDelaySeconds(int failures);

// Whether the control's stand-in page of this kind ("load-failed", "http-error", "certificate",
// "stopped") is worth loading again without the user: the cause may have gone by itself. A
// certificate does not mend itself, a 4xx answer is the server's final word, and a page that
// was stopped for its memory would only be stopped again.
bool RetriesByItself(std::string_view kind, int httpStatus, bool exceededMemory);

} // namespace telvane::browser
