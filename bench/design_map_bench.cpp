// The design map as the user types: a keystroke in the form asks for a 200 × 200 map, which the worker
// makes (recompute: the batch kernel over 40 000 wings) and the window draws (redraw: colours, the
// line V_D = 1.15·V_max, the marker, one replot). Goals: within one frame (16 ms) for the two-term
// model, within 100 ms converged.
//
// Printed for each model and pair of inputs, as medians over the keystrokes:
//   recompute       the worker's time for the full map (compute_design_map with the window's tapers);
//   redraw          the window's time to draw it (colours, line and label, marker, legend, replot);
//   on screen       keystroke to the full map drawn, through the worker thread and the event loop;
//   first picture   keystroke to the first picture drawn (a preview where the map is slow).
// The converged series costs one series per taper (l0, l1, b2 set it): typing G over an l1 × l0 map
// finds every taper solved; typing b2 there makes all 40 000 anew, the one case a preview is for.
//
// Run: QT_QPA_PLATFORM=offscreen build/bench/design_map_bench   (or under xvfb-run)
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <fmt/format.h>
#include <qcustomplot.h>
#include <string>
#include <vector>

#include "bench_support.h"
#include "core/design_map.hpp"
#include "divergence/design_map_window.h"

using namespace wing;
using wing::bench::Clock;
using wing::bench::ms_since;

namespace {

double median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Case {
    const char* name;
    MapQuantity quantity;
    Param x, y;
    Param typed; // the input typed into, one keystroke after another
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget owner;
    FormTexts texts = initial_texts();
    auto* window = new DesignMapWindow(&owner, [&] { return texts; }, [](const DesignMapWindow::InputTexts&) {});
    window->resize(900, 760);
    window->show();
    (void)QTest::qWaitForWindowExposed(window);

    const Case cases[] = {
        {"two-term, l1 × e, typing G", MapQuantity::two_term, Param::l1, Param::e, Param::G},
        {"two-term, t × G, typing e", MapQuantity::two_term, Param::t, Param::G, Param::e},
        {"two-term, l1 × l0, typing b2", MapQuantity::two_term, Param::l1, Param::l0, Param::b2},
        {"converged, l1 × e, typing G", MapQuantity::converged, Param::l1, Param::e, Param::G},
        {"converged, t × G, typing e", MapQuantity::converged, Param::t, Param::G, Param::e},
        {"converged, l1 × e, typing l0 (a new taper per column)", MapQuantity::converged, Param::l1, Param::e,
         Param::l0},
        {"converged, l1 × l0, typing G (every taper kept)", MapQuantity::converged, Param::l1, Param::l0, Param::G},
        {"converged, l1 × l0, typing b2 (every taper new)", MapQuantity::converged, Param::l1, Param::l0, Param::b2},
        {"reversal V_R, t × e, typing G (a preview first)", MapQuantity::reversal, Param::t, Param::e, Param::G},
    };
    const auto choose = [&](int side, Param p) {
        QComboBox* box = window->input_box(side);
        box->setCurrentIndex(box->findData(int(p)));
    };
    const auto wait_drawn = [&] {
        while (window->busy()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    };

    std::printf("design map, %zu × %zu wings, %u threads\n", kMapPoints, kMapPoints, batch_threads());
    std::printf("%-56s %10s %10s %10s %14s\n", "", "recompute", "redraw", "on screen", "first picture");
    for (const Case& c : cases) {
        texts = initial_texts();
        window->quantity_box()->setCurrentIndex(window->quantity_box()->findData(int(c.quantity)));
        // Two different inputs on the way: a side never holds the other's.
        choose(0, Param::k);
        choose(1, c.y);
        choose(0, c.x);
        window->centre_on_wing();
        wait_drawn();

        const std::size_t typed = std::size_t(c.typed);
        const double base = std::get<double>(read_number(texts[typed]));
        const bool slow = (c.typed == Param::b2 && c.y == Param::l0 && c.quantity == MapQuantity::converged) ||
                          c.quantity == MapQuantity::reversal;
        const int keystrokes = slow ? 6 : 40;
        std::vector<double> on_screen, first, recompute, redraw;
        for (int n = 0; n <= keystrokes; ++n) {
            texts[typed] = fmt::format("{}", base * (1.0 + 0.002 * (n + 1)));
            const auto t = Clock::now();
            window->refresh();
            // The first picture: a preview, or the full map.
            while (window->busy() && !(window->map() && window->showing_preview()))
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            const double to_first = ms_since(t);
            wait_drawn();
            const double full = ms_since(t);
            if (n == 0) continue; // the first keystroke fills the memories
            on_screen.push_back(full);
            first.push_back(to_first);
            recompute.push_back(window->compute_ms());
            redraw.push_back(window->draw_ms());
        }
        std::printf("%-56s %7.2f ms %7.2f ms %7.2f ms %11.2f ms\n", c.name, median(recompute), median(redraw),
                    median(on_screen), median(first));
    }
    std::printf("goals: on screen < 16 ms two-term, < 100 ms converged (first picture where every taper is new); "
                "the reversal's first picture a preview\n");
    delete window;
    return 0;
}
