#include "MemoryLimit.h"

#include <algorithm>
#include <charconv>

namespace telvane::browser {

namespace {
// A report page holds some 60 MB; a large table or a long scroll of pictures a few hundred. A
// gigabyte is far above what any of them needs, and still leaves a small machine (4 GB) room
// for the rest of the desktop.
constexpr std::uint64_t kFloorMB = 1024;
// Beyond this the limit would only let a runaway page take longer to be stopped.
constexpr std::uint64_t kCeilingMB = 4096;

std::optional<std::uint64_t> Field(std::string_view status, std::string_view name) {
    for (size_t at = 0; at < status.size();) {
        size_t end = status.find('\n', at);
        if (end == std::string_view::npos) end = status.size();
        std::string_view line = status.substr(at, end - at);
        at = end + 1;
        if (line.size() <= name.size() || line.substr(0, name.size()) != name ||
            line[name.size()] != ':')
            continue;
        line.remove_prefix(name.size() + 1);
        line.remove_prefix(std::min(line.find_first_not_of(" \t"), line.size()));
        std::uint64_t kb = 0;
        auto [p, ec] = std::from_chars(line.data(), line.data() + line.size(), kb);
        if (ec != std::errc()) return std::nullopt;
        return kb;
    }
    return std::nullopt;
}
} // namespace

unsigned WebProcessMemoryLimitMB(std::uint64_t physicalBytes) {
    std::uint64_t quarter = physicalBytes / 4 / (1024 * 1024);
    return unsigned(std::clamp(quarter, kFloorMB, kCeilingMB));
}

std::uint64_t BackstopKB(unsigned limitMB) {
    return std::uint64_t(limitMB) * 1024 * 5 / 4;
}

std::optional<std::uint64_t> AnonymousMemoryKB(std::string_view status) {
    std::optional<std::uint64_t> anon = Field(status, "RssAnon");
    if (!anon) return std::nullopt;
    return *anon + Field(status, "VmSwap").value_or(0);
}

double OriginStorageRatio(std::uint64_t volumeBytes) {
    if (volumeBytes == 0) return -1.0;
    std::uint64_t allowed = std::min(volumeBytes / 10, kOriginStorageMaxBytes);
    return double(allowed) / double(volumeBytes);
}

} // namespace telvane::browser
