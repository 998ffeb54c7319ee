// Times reading a stored skin the way the skin component does when its layout is read: unpack,
// member table, description, bitmaps.
//
//   telvane-bench-skin-read STORED-SKIN [RUNS]
// prints one line: runs, median, fastest and slowest in milliseconds.
#include "platform/skin/format/StoredSkin.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s STORED-SKIN [RUNS]\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 2;
    }
    std::vector<std::uint8_t> stored((std::istreambuf_iterator<char>(in)), {});
    int runs = argc > 2 ? std::atoi(argv[2]) : 200;
    if (runs < 1) runs = 1;

    using Clock = std::chrono::steady_clock;
    std::vector<double> ms;
    ms.reserve(size_t(runs));
    for (int i = 0; i < runs; ++i) {
        auto t0 = Clock::now();
        auto r = telvane::skin::ReadStoredSkin(stored);
        auto t1 = Clock::now();
        if (r.status != telvane::skin::StoredSkinResult::Status::Loaded) {
            std::fprintf(stderr, "the skin does not load: %s\n", r.message.c_str());
            return 1;
        }
        ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    double median =
        ms.size() % 2 ? ms[ms.size() / 2] : (ms[ms.size() / 2 - 1] + ms[ms.size() / 2]) / 2;
    std::printf("skin-read: %zu bytes, %d runs, median %.3f ms, fastest %.3f ms, slowest %.3f ms\n",
                stored.size(), runs, median, ms.front(), ms.back());
    return 0;
}
