// Start-up of the main window and one Calculate of 16 graphs, from the press to the rendered grid.
// Run: QT_QPA_PLATFORM=offscreen build/bench/gui_bench   (or under xvfb-run without the variable)
#include <QLineEdit>
#include <QTest>
#include <algorithm>
#include <iostream>
#include <qcustomplot.h>
#include <vector>

#include "app/galerkin_app.h"
#include "app/wing_application.h"
#include "bench_support.h"

using namespace wing;
using wing::bench::Clock;
using wing::bench::ms_since;

int main(int argc, char** argv) {
    const auto process_start = Clock::now();
    WingApplication app(argc, argv);
    auto* window = new GalerkinApp;
    window->show();
    (void)QTest::qWaitForWindowExposed(window);
    QCoreApplication::processEvents();
    const double startup_ms = ms_since(process_start);

    window->entry("graphs")->setText("16");
    std::vector<double> runs;
    for (int i = 0; i < 21; ++i) {
        const auto t = Clock::now();
        window->calculate();
        QCoreApplication::processEvents(); // whatever layout work the shown canvas still asks for
        runs.push_back(ms_since(t));
    }
    std::sort(runs.begin() + 1, runs.end());
    std::printf("start to shown main window:            %7.1f ms (target < 500)\n", startup_ms);
    std::printf("Calculate 16 graphs, first press:      %7.1f ms (target < 100)\n", runs[0]);
    std::printf("Calculate 16 graphs, median of 20:     %7.1f ms\n", runs[10]);
    std::printf("Calculate 16 graphs, worst of 20:      %7.1f ms\n", runs.back());
    delete window;
    return 0;
}
