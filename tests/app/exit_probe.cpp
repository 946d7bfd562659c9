// The real program with a script: it starts two sweeps with zero load (a million steps each), keeps
// the GUI thread busy so that they creep along at one step per few milliseconds, then closes the main
// window and says so on standard output. Waiting for the sweeps would keep the process alive for
// hours; exit_test watches it end without them.
#include <QLineEdit>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <thread>

#include "app/galerkin_app.h"
#include "app/wing_application.h"
#include "divergence/divergence_window.h"

int main(int, char** argv) {
    wing::program_main(argv[0], [](wing::GalerkinApp& app) {
        // The GUI thread busy between its events, as during a long Calculate: each sweep step waits
        // for its hand-over.
        auto* busy = new QTimer(&app);
        busy->setInterval(0);
        QObject::connect(busy, &QTimer::timeout, [] { std::this_thread::sleep_for(std::chrono::milliseconds(5)); });
        busy->start();
        app.entry("Cmac")->setText("0");
        app.entry("alpha_deg")->setText("0");
        app.open_divergence_window();
        app.open_divergence_window();
        for (auto* w : app.findChildren<wing::DivergenceWindow*>()) w->start_sweep();
        QTimer::singleShot(400, &app, [&app] {
            const auto windows = app.findChildren<wing::DivergenceWindow*>();
            std::printf("running %d\n", int(std::count_if(windows.begin(), windows.end(),
                                                          [](auto* w) { return w->sweep_running(); })));
            std::printf("closing\n");
            std::fflush(stdout);
            app.close();
        });
    });
}
