// One Lanczos-3 rescale of the full-size logo to 980 x 480, as the viewer does at each size change.
// Run: build/bench/logo_bench [path/to/logo.png]
#include <QGuiApplication>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "bench_support.h"
#include "widgets/lanczos_image.h"

using wing::bench::Clock;
using wing::bench::ms_since;

int main(int argc, char** argv) {
    const char* path = argc > 1 ? argv[1] : WING_LOGO;
    wing::LanczosImage full(path);
    std::vector<double> runs;
    for (int i = 0; i < 50; ++i) {
        const auto t = Clock::now();
        const QImage img = full.scaled(980 - (i % 2), 480); // alternate sizes, as a drag does
        runs.push_back(ms_since(t));
        if (img.width() < 979) return 1;
    }
    std::sort(runs.begin(), runs.end());
    std::printf("logo %d x %d -> 980 x 480: median %.2f ms, worst %.2f ms (target < 10)\n", full.width(),
                full.height(), runs[runs.size() / 2], runs.back());
    return 0;
}
