// The real program with a script: it starts a sweep with zero load (a million steps), lets it run,
// then closes the main window and says so on standard output. exit_test times the rest.
#include <QLineEdit>
#include <QTimer>
#include <cstdio>

#include "app/galerkin_app.h"
#include "app/wing_application.h"
#include "divergence/divergence_window.h"

int main(int, char** argv) {
    wing::program_main(argv[0], [](wing::GalerkinApp& app) {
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
