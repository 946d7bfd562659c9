// The divergence analysis window's update after a keystroke: refresh() reads the form, analyses the
// wing (two-term root, Ritz series N = 1 … 16, both mode shapes), fills the labels and the table and
// replots the mode shapes; it also updates the lift effectiveness curves (51 speeds, two-term and
// converged), the sensitivities of both models and the margin, and the loads at the loads speed, and
// replots the panel on screen. The pending paint is flushed too. Goal: under 16 ms, one frame, with
// any page of the window in front.
// Run: QT_QPA_PLATFORM=offscreen build/bench/analysis_window_bench   (or under xvfb-run)
#include <QApplication>
#include <QTest>
#include <algorithm>
#include <array>
#include <cstdio>
#include <fmt/format.h>
#include <numeric>
#include <string>
#include <vector>

#include "bench_support.h"
#include "core/wing_params.hpp"
#include "divergence/divergence_analysis_window.h"
#include <QTabWidget>

using namespace wing;
using wing::bench::Clock;
using wing::bench::ms_since;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget owner;
    std::array<std::string, kParamCount> texts = initial_texts();
    auto* window = new DivergenceAnalysisWindow(&owner, [&] { return texts; });
    window->show();
    (void)QTest::qWaitForWindowExposed(window);
    QCoreApplication::processEvents();

    // The user types into the shear modulus field: each keystroke a new wing, and now and then a
    // half-typed exponent ("3e") that does not read: every tab shows the reason instead of results.
    const std::size_t g = static_cast<std::size_t>(Param::G);
    constexpr int kKeystrokes = 400;
    const auto type = [&](std::vector<double>& refreshes, std::vector<double>& updates) {
        for (int i = 0; i < kKeystrokes; ++i) {
            texts[g] = (i % 50 == 49) ? std::string("3e") : fmt::format("{:.2f}", 25.0 + 0.05 * i);
            const auto t = Clock::now();
            window->refresh();
            refreshes.push_back(ms_since(t));
            QCoreApplication::processEvents(); // the layout and repaint that the new texts and the replot asked for
            updates.push_back(ms_since(t));
        }
    };
    const auto report = [](const char* what, std::vector<double> runs, const char* target) {
        const double mean = std::accumulate(runs.begin(), runs.end(), 0.0) / double(runs.size());
        std::sort(runs.begin(), runs.end());
        // The worst single keystroke is at the mercy of the scheduler on a busy machine; the 99th
        // percentile shows whether slow updates are a pattern or a stray.
        std::printf("%s\n  mean %7.3f ms, median %7.3f ms, 99th percentile %7.3f ms, worst %7.3f ms%s\n", what, mean,
                    runs[runs.size() / 2], runs[runs.size() * 99 / 100], runs.back(), target);
    };
    std::printf("analysis window, %d keystrokes with each page in front\n", kKeystrokes);
    // Every page costs the same analysis; they differ in the plot that is drawn.
    for (int page = 0; page < window->tabs()->count(); ++page) {
        window->tabs()->setCurrentIndex(page);
        QCoreApplication::processEvents();
        std::vector<double> refreshes, updates;
        type(refreshes, updates);
        std::printf("page \"%s\"\n", qPrintable(window->tabs()->tabText(page)));
        report(" refresh() (read, analyse, labels, table, panels, replot):", refreshes, "");
        report(" refresh() and the repaint it causes (one keystroke on screen):", updates, "   (target < 16 ms)");
    }
    delete window;
    return 0;
}
