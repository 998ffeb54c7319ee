// Date-time formatting with the classic pattern notation:
//   y/yy (2-digit year), yyy/yyyy (4-digit year), m/mm (month, or minutes after an hour field),
//   d/dd (day), h/hh (hour, 0-23), n/nn (minutes), s/ss (seconds), z/zzz (milliseconds),
//   "..." and '...' copied unchanged, ':' and '/' the time and date separators.
#pragma once

#include <string>
#include <string_view>

namespace telvane::ui {

struct DateTimeParts {
    int year = 1899, month = 12, day = 30;
    int hour = 0, minute = 0, second = 0, millisecond = 0;
};

struct FormatSettings {
    std::string dateSeparator = "-";
    std::string timeSeparator = ":";
};

std::string FormatDateTime(std::string_view pattern, const DateTimeParts& t,
                           const FormatSettings& settings = {});

// The current local time.
DateTimeParts Now();

} // namespace telvane::ui
