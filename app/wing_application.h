#pragma once
#include <QApplication>
#include <functional>

namespace wing {

// The application object. A failure that no action handles ends that action only: it is reported
// on standard error and the event loop goes on. Every action catches at its own edge (guarded in
// widgets/guarded.h), before the failure could unwind through Qt; notify is the last resort for
// whatever slips past that, such as a failure inside an event handler.
class WingApplication : public QApplication {
public:
    WingApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

class GalerkinApp;

// Shows the main window and runs the event loop until the main window is gone. Returns the exit code.
// `on_shown`, if given, runs once the window is shown. A `wing_file`, if given, is opened as the event
// loop starts; one that is refused shows its "Input error" box and leaves the initial texts.
int run_main_window(const std::function<void(GalerkinApp&)>& on_shown = {}, const QString& wing_file = {});

// The whole program: the application object, the main window, the event loop, and the end of the
// process once the main window is gone, without waiting for sweeps still running. Never returns.
// `wing_file` (the program's one argument, or null) is opened at start.
[[noreturn]] void program_main(char* program_name, const std::function<void(GalerkinApp&)>& on_shown = {},
                               const char* wing_file = nullptr);

// `wing-divergence --report FILE -o PDF` (the options in either order): the analysis report of the wing
// file, written without a window on the offscreen platform, so it runs without a display. A usage
// error or a refused wing file gives status 2 and writes nothing; see report_command
// (app/report_export.h) for the others. Returns the exit status.
int report_main(char* program_name, int argc, char** argv);

} // namespace wing
