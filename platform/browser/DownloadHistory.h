// The list of past downloads as the program keeps it in its own data: the newest last, at most
// kMaxEntries. Pure: the text of the file in, the text of the file out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace telvane::browser {

enum class DownloadState { Done, Failed, Cancelled };

struct DownloadEntry {
    std::string path; // where the file went (or was to go)
    DownloadState state = DownloadState::Done;
    std::uint64_t size = 0; // bytes, when done
    std::int64_t when = 0;  // seconds since the epoch, when it ended
};

class DownloadHistory {
public:
    static constexpr std::size_t kMaxEntries = 100;

    // Reads the stored text; what it cannot read is left out.
    static DownloadHistory Parse(const std::string& text);
    std::string Serialize() const;

    // A download that ended; the oldest go beyond kMaxEntries.
    void Add(DownloadEntry entry);
    const std::vector<DownloadEntry>& Entries() const { return entries_; }

private:
    std::vector<DownloadEntry> entries_;
};

} // namespace telvane::browser
