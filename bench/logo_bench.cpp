// Lanczos-3 rescales of the full-size logo, as the viewer does at each size change.
//  - 980 x 480 and 979 x 480 in turn, a drag back and forth by one pixel: the resampler finds the
//    kernels of both sizes kept from the calls before.
//  - a drag from the minimum window (image 280 x 180) to a large one (1900 x 1000), every size new,
//    so each rescale also builds its kernels.
//  - the viewer's whole step at a size notification (rescale, pixmap, label), 980 x 480 and
//    979 x 480 in turn.
// The goal is a rescale within one frame with time to spare: a median under 8 ms.
// Run: build/bench/logo_bench [path/to/logo.png]
#include <QApplication>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "bench_support.h"
#include "detail/logo_popup.h"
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

long minor_faults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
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
    const long faults_before = minor_faults();
    for (int i = 0; i <= 80; ++i) {
        const int w = 280 + (1900 - 280) * i / 80, h = 180 + (1000 - 180) * i / 80;
        const auto t = Clock::now();
        const QImage img = full.scaled(w, h);
        drag.push_back(ms_since(t));
        if (img.width() != w) return 1;
    }
    const Figures d = figures(drag);
    // Each larger image is memory the process has not touched yet; on a virtual machine every page
    // of it costs a fault that may take several microseconds.
    std::printf("drag 280 x 180 -> 1900 x 1000, %zu sizes: median %.2f ms, worst %.2f ms (target < 8), "
                "%ld page faults a rescale\n",
                drag.size(), d.median, d.worst, (minor_faults() - faults_before) / long(drag.size()));

    QWidget owner;
    auto* popup = new wing::LogoPopup(&owner, path);
    std::vector<double> steps;
    for (int i = 0; i < 50; ++i) {
        const auto t = Clock::now();
        popup->_resize(QSize(990 - (i % 2), 490)); // the label's size; the image is 10 pixels smaller
        steps.push_back(ms_since(t));
        if (popup->img().width() < 979) return 1;
    }
    const Figures v = figures(steps);
    std::printf("viewer's step at 980 x 480: median %.2f ms, worst %.2f ms\n", v.median, v.worst);
    return 0;
}
