/*
 * Walks the pattern from left to right, turning runs of the same letter into numeric fields and
 * copying quoted text and unknown characters. One flag is carried between steps, whether the last
 * field was an hour, and it decides what an m means. Now fills the parts from the system clock in
 * local time.
 */
#include "DateTimeFormat.h"

#include <cctype>
#include <chrono>
#include <cstdio>
#include <ctime>

namespace telvane::ui {

namespace {

// The sign counts towards minDigits here: -5 with three digits gives "-05".
void AppendNumber(std::string& out, int value, int minDigits) {
    if (value < 0) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%0*d", minDigits, value);
        out += buf;
        return;
    }
    // The clock formats six numbers a second: digits by hand, not through printf's parser.
    char buf[16];
    int n = 0;
    // Digits come out lowest first and are read back in reverse: 7 with two digits is stored as
    // "70" and appended as "07". The do loop gives zero its one digit.
    do {
        buf[n++] = char('0' + value % 10);
        value /= 10;
    } while (value > 0);
    while (n < minDigits && n < int(sizeof buf))
        buf[n++] = '0';
    while (n > 0)
        out += buf[--n];
}

// Case is ignored, so "Mm" is one run of two. i must lie inside the pattern.
int RunLength(std::string_view p, size_t i) {
    char c = char(std::tolower((unsigned char)p[i]));
    size_t j = i;
    while (j < p.size() && std::tolower((unsigned char)p[j]) == c)
        ++j;
    return int(j - i);
}

} // namespace

std::string FormatDateTime(std::string_view p, const DateTimeParts& t,
                           const FormatSettings& settings) {
    std::string out;
    out.reserve(p.size() + 8);
    // An m after an hour field, with no other letter field between, means minutes.
    bool lastWasHour = false;
    size_t i = 0;
    while (i < p.size()) {
        char c = p[i];
        char lc = char(std::tolower((unsigned char)c));
        if (c == '"' || c == '\'') {
            size_t end = p.find(c, i + 1);
            // An unclosed quote takes the rest of the pattern, and i then stops at the end instead
            // of one past it.
            if (end == std::string_view::npos) end = p.size();
            out.append(p.substr(i + 1, end - i - 1));
            i = end < p.size() ? end + 1 : end;
            continue;
        }
        if (c == ':') {
            out += settings.timeSeparator;
            ++i;
            continue;
        }
        if (c == '/') {
            out += settings.dateSeparator;
            ++i;
            continue;
        }
        int n = std::isalpha((unsigned char)c) ? RunLength(p, i) : 1;
        // A numeric field of `width` digits at most (a single letter: no leading zero); letters
        // beyond the longest form are copied as they are.
        auto field = [&](int value, int width) {
            // With width 2 and the value 7, "h" gives "7", "hh" gives "07" and "hhh" gives "07h".
            // A "zz" is below its width of 3, so it is not padded either.
            AppendNumber(out, value, n >= width ? width : 1);
            if (n > width) out.append(std::string(size_t(n - width), c));
            lastWasHour = lc == 'h';
        };
        switch (lc) {
        case 'y':
            if (n <= 2)
                AppendNumber(out, t.year % 100, 2);
            else
                AppendNumber(out, t.year, 4);
            lastWasHour = false;
            break;
        case 'm':
            // The value is chosen before field clears the flag, so in "hh:mm mm" the first mm is
            // minutes and the second the month. Separators and quoted text leave the flag as it
            // is.
            field(lastWasHour ? t.minute : t.month, 2);
            break;
        case 'd':
            field(t.day, 2);
            break;
        case 'h':
            field(t.hour, 2);
            break;
        case 'n':
            field(t.minute, 2);
            break;
        case 's':
            field(t.second, 2);
            break;
        case 'z':
            field(t.millisecond, 3);
            break;
        default:
            out.append(p.substr(i, size_t(n)));
            break;
        }
        i += size_t(n);
    }
    return out;
}

DateTimeParts Now() {
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t secs = system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&secs, &local);
    DateTimeParts t;
    t.year = local.tm_year + 1900;
    t.month = local.tm_mon + 1;
    t.day = local.tm_mday;
    t.hour = local.tm_hour;
    t.minute = local.tm_min;
    t.second = local.tm_sec;
    // The remainder is the part within the current second: a count of 5123 gives 123.
    t.millisecond = int(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    return t;
}

} // namespace telvane::ui
