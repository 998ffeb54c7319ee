/*
 * Checks the list of downloads that is kept as text: what Serialize writes, Parse must read back,
 * the list holds a limited number of entries, and unreadable records are dropped without losing
 * the good ones.
 */
#include "platform/browser/DownloadHistory.h"

#include <gtest/gtest.h>

namespace {

using telvane::browser::DownloadEntry;
using telvane::browser::DownloadHistory;
using telvane::browser::DownloadState;

// The paths hold an equals sign, a semicolon, a hash, a line break and Chinese letters, because
// several of these have a meaning in a key file and would split or cut a path stored carelessly.
TEST(DownloadHistory, KeepsWhatItStoredAcrossARead) {
    DownloadHistory h;
    h.Add({"/home/clerk/下载/月报 2026=12.pdf", DownloadState::Done, 12345, 1767225600});
    h.Add({"/home/clerk/a;b#c.xlsx", DownloadState::Failed, 0, 1767225601});
    h.Add({"/home/clerk/x\nlines.bin", DownloadState::Cancelled, 0, 1767225602});
    DownloadHistory back = DownloadHistory::Parse(h.Serialize());
    ASSERT_EQ(back.Entries().size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(back.Entries()[i].path, h.Entries()[i].path);
        EXPECT_EQ(back.Entries()[i].state, h.Entries()[i].state);
        EXPECT_EQ(back.Entries()[i].size, h.Entries()[i].size);
        EXPECT_EQ(back.Entries()[i].when, h.Entries()[i].when);
    }
}

TEST(DownloadHistory, KeepsTheNewestHundred) {
    DownloadHistory h;
    // Of the 130 entries the first 30, f0 to f29, give way to newer ones, which leaves f30 to
    // f129, oldest first.
    for (int i = 0; i < 130; ++i)
        h.Add({"/tmp/f" + std::to_string(i), DownloadState::Done, 1, i});
    ASSERT_EQ(h.Entries().size(), DownloadHistory::kMaxEntries);
    EXPECT_EQ(h.Entries().front().path, "/tmp/f30");
    EXPECT_EQ(h.Entries().back().path, "/tmp/f129");
    EXPECT_EQ(DownloadHistory::Parse(h.Serialize()).Entries().size(), DownloadHistory::kMaxEntries);
}

// A record needs an absolute path and a known state. An unreadable size does not cost it its
// place: in the last case "size=x" is kept and the empty path is dropped, leaving 1.
TEST(DownloadHistory, LeavesOutWhatItCannotRead) {
    struct Case {
        const char* name;
        const char* text;
        size_t kept;
    } cases[] = {
        {"not a key file", "\x01garbage", 0},
        {"a relative path", "[download 1]\npath=report.pdf\nstate=done\n", 0},
        {"an unknown state", "[download 1]\npath=/r.pdf\nstate=opened\n", 0},
        {"no path", "[download 1]\nstate=done\n", 0},
        {"another group", "[settings]\npath=/r.pdf\nstate=done\n", 0},
        {"one good among bad",
         "[download 1]\npath=/r.pdf\nstate=done\nsize=x\n[download 2]\npath=\nstate=done\n", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DownloadHistory::Parse(c.text).Entries().size(), c.kept) << c.name;
}

} // namespace
