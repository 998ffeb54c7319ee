#include "platform/browser/MemoryLimit.h"

#include <gtest/gtest.h>

using telvane::browser::AnonymousMemoryKB;
using telvane::browser::BackstopKB;
using telvane::browser::WebProcessMemoryLimitMB;

namespace {

constexpr std::uint64_t GiB = 1024ull * 1024 * 1024;

// Fractions are dropped: 7 GiB + 123456789 bytes is about 7285.7 MB, a quarter of which is 1821.4,
// giving 1821.
TEST(MemoryLimit, AQuarterOfTheMachineBetweenOneAndFourGigabytes) {
    struct {
        std::uint64_t physical;
        unsigned limit;
    } cases[] = {
        {0, 1024},       // unknown
        {2 * GiB, 1024}, // small machine: the floor
        {4 * GiB, 1024},  {6 * GiB, 1536},
        {8 * GiB, 2048},  {16 * GiB, 4096}, // from here on: the ceiling
        {64 * GiB, 4096}, {7 * GiB + 123456789, 1821},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WebProcessMemoryLimitMB(c.physical), c.limit) << c.physical;
}

TEST(MemoryLimit, BackstopIsAboveTheLimit) {
    // A quarter is added and MB become KB: 1024 + 256 = 1280, times 1024.
    EXPECT_EQ(BackstopKB(1024), 1280u * 1024);
    EXPECT_EQ(BackstopKB(4096), 5120u * 1024);
    EXPECT_EQ(BackstopKB(300), 375u * 1024);
}

TEST(MemoryLimit, AnonymousMemoryFromProcessStatus) {
    const char* status = "Name:\tWebKitWebProces\nVmRSS:\t  901234 kB\nRssAnon:\t  800000 kB\n"
                         "RssFile:\t   90000 kB\nRssShmem:\t    1234 kB\nVmSwap:\t   12000 kB\n";
    // RssAnon plus VmSwap, 800000 + 12000; the file and shared parts are left out.
    EXPECT_EQ(AnonymousMemoryKB(status), 812000u);
    EXPECT_EQ(AnonymousMemoryKB("RssAnon:\t 5 kB\n"), 5u); // no swap line without swap
    // Not a process's status, or a field that only starts like it.
    EXPECT_EQ(AnonymousMemoryKB(""), std::nullopt);
    EXPECT_EQ(AnonymousMemoryKB("RssAnonX:\t5 kB\n"), std::nullopt);
    EXPECT_EQ(AnonymousMemoryKB("RssAnon:\tmany\n"), std::nullopt);
}

TEST(MemoryLimit, AnOriginKeepsATenthOfTheVolumeAtMost200MiB) {
    using telvane::browser::kOriginStorageMaxBytes;
    using telvane::browser::OriginStorageRatio;
    constexpr std::uint64_t MiB = 1 << 20;
    struct Case {
        std::uint64_t volume, allowed;
    } cases[] = {
        {500 * MiB, 50 * MiB},                // a small volume: a tenth
        {2 * GiB, 200 * MiB},                 // the cap from 2 GiB on
        {512 * GiB, kOriginStorageMaxBytes},  // a desktop's disk
        {std::uint64_t(64) << 40, 200 * MiB}, // and a large array
    };
    for (const Case& c : cases)
        EXPECT_NEAR(OriginStorageRatio(c.volume) * double(c.volume), double(c.allowed), 1.0)
            << c.volume;
    // Unknown: the engine's own default.
    EXPECT_EQ(OriginStorageRatio(0), -1.0);
}

} // namespace
