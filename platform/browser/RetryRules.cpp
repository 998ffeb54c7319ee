#include "RetryRules.h"

#include <algorithm>

namespace telvane::browser {

namespace {
constexpr int kFirstDelay = 2;
constexpr int kLongestDelay = 60;
} // namespace

int RetryDelaySeconds(int failures) {
    failures = std::max(failures, 0);
    // 2 << 5 is already past the longest delay: no shift can overflow.
    if (failures >= 5) return kLongestDelay;
    return std::min(kFirstDelay << failures, kLongestDelay);
}

bool RetriesByItself(std::string_view kind, int httpStatus, bool exceededMemory) {
    if (kind == "load-failed") return true;
    if (kind == "http-error") return httpStatus >= 500 && httpStatus <= 599;
    if (kind == "stopped") return !exceededMemory;
    return false;
}

} // namespace telvane::browser
