// Lanczos-3 rescales of the full-size logo, as the viewer does at each size change.
//  - 980 x 480 and 979 x 480 in turn, a drag back and forth by one pixel: the resampler finds the
//    kernels of both sizes kept from the calls before.
//  - a drag from the minimum window (image 280 x 180) to a large one (1900 x 1000), every size new,
//    so each rescale also builds its kernels.
// The goal is a rescale within one frame with time to spare: a median under 8 ms.
// Run: build/bench/logo_bench [path/to/logo.png]
#include <QGuiApplication>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "bench_support.h"
#include "widgets/lanczos_image.h"

using wing::bench::Clock;
using wing::bench::ms_since;

namespace {

struct Figures {
    double median, worst;
};

Figures figures(std::vector<double> runs) {
    std::sort(runs.begin(), runs.end());
    return {runs[runs.size() / 2], runs.back()};
}

} // namespace

int main(int argc, char** argv) {
    const char* path = argc > 1 ? argv[1] : WING_LOGO;
    wing::LanczosImage full(path);

    std::vector<double> alternating;
    for (int i = 0; i < 50; ++i) {
        const auto t = Clock::now();
        const QImage img = full.scaled(980 - (i % 2), 480);
        alternating.push_back(ms_since(t));
        if (img.width() < 979) return 1;
    }
    const Figures a = figures(alternating);
    std::printf("logo %d x %d -> 980 x 480: median %.2f ms, worst %.2f ms (target < 8)\n", full.width(),
                full.height(), a.median, a.worst);

    std::vector<double> drag;
    for (int i = 0; i <= 80; ++i) {
        const int w = 280 + (1900 - 280) * i / 80, h = 180 + (1000 - 180) * i / 80;
        const auto t = Clock::now();
        const QImage img = full.scaled(w, h);
        drag.push_back(ms_since(t));
        if (img.width() != w) return 1;
    }
    const Figures d = figures(drag);
    std::printf("drag 280 x 180 -> 1900 x 1000, %zu sizes: median %.2f ms, worst %.2f ms (target < 8)\n",
                drag.size(), d.median, d.worst);
    return 0;
}
