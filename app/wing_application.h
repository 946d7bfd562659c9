#pragma once
#include <QApplication>

namespace wing {

// The application object. A failure that no action handles ends that action only: it is reported
// on standard error and the event loop goes on.
class WingApplication : public QApplication {
public:
    WingApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// Shows the main window and runs the event loop until the main window is gone. Returns the exit code.
int run_main_window();

} // namespace wing
