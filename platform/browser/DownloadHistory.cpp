/*
 * Turns the download list into GKeyFile text and back, one numbered group per entry. Parse feeds
 * each entry it accepts through Add, so stored text obeys the same limit as new downloads. Order
 * in the text is the order of the list; nothing is sorted by time.
 */
#include "DownloadHistory.h"

#include <glib.h>

#include <string_view>
#include <utility>

namespace telvane::browser {

namespace {

constexpr const char* kGroupPrefix = "download ";

const char* StateName(DownloadState s) {
    switch (s) {
    case DownloadState::Done:
        return "done";
    case DownloadState::Failed:
        return "failed";
    case DownloadState::Cancelled:
        return "cancelled";
    }
    return "failed";
}

// Searches through StateName, so reading and writing share one spelling; a new state must join
// this list too. A null name matches nothing, and out is then left untouched.
bool StateOf(const char* name, DownloadState& out) {
    for (DownloadState s : {DownloadState::Done, DownloadState::Failed, DownloadState::Cancelled})
        if (g_strcmp0(name, StateName(s)) == 0) {
            out = s;
            return true;
        }
    return false;
}

} // namespace

DownloadHistory DownloadHistory::Parse(const std::string& text) {
    DownloadHistory h;
    GKeyFile* file = g_key_file_new();
    if (g_key_file_load_from_data(file, text.data(), text.size(), G_KEY_FILE_NONE, nullptr)) {
        gsize n = 0;
        gchar** groups = g_key_file_get_groups(file, &n);
        for (gsize i = 0; i < n; ++i) {
            if (!g_str_has_prefix(groups[i], kGroupPrefix)) continue;
            DownloadEntry e;
            gchar* path = g_key_file_get_string(file, groups[i], "path", nullptr);
            gchar* state = g_key_file_get_string(file, groups[i], "state", nullptr);
            // A missing key reads as null, so an entry without a path or a known state is dropped
            // and the rest still load.
            bool ok = path && *path && g_path_is_absolute(path) && StateOf(state, e.state);
            if (ok) {
                e.path = path;
                // A missing or malformed number reads as 0 and does not drop the entry.
                e.size = g_key_file_get_uint64(file, groups[i], "size", nullptr);
                e.when = g_key_file_get_int64(file, groups[i], "when", nullptr);
                h.Add(std::move(e));
            }
            g_free(path);
            g_free(state);
        }
        g_strfreev(groups);
    }
    g_key_file_free(file);
    return h;
}

std::string DownloadHistory::Serialize() const {
    GKeyFile* file = g_key_file_new();
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const DownloadEntry& e = entries_[i];
        // The number keeps group names distinct, as equal ones would merge; Parse ignores its
        // value.
        std::string group = kGroupPrefix + std::to_string(i + 1);
        g_key_file_set_string(file, group.c_str(), "path", e.path.c_str());
        g_key_file_set_string(file, group.c_str(), "state", StateName(e.state));
        g_key_file_set_uint64(file, group.c_str(), "size", e.size);
        g_key_file_set_int64(file, group.c_str(), "when", e.when);
    }
    gchar* data = g_key_file_to_data(file, nullptr, nullptr);
    std::string out = data ? data : "";
    g_free(data);
    g_key_file_free(file);
    return out;
}

void DownloadHistory::Add(DownloadEntry entry) {
    entries_.push_back(std::move(entry));
    // With 101 entries, end minus 100 is the second, so just the oldest goes.
    if (entries_.size() > kMaxEntries)
        entries_.erase(entries_.begin(), entries_.end() - std::ptrdiff_t(kMaxEntries));
}

} // namespace telvane::browser
