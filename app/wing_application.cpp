#include "app/wing_application.h"

#include <iostream>

#include "app/galerkin_app.h"

namespace wing {

WingApplication::WingApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName("3D Wing Divergence");
}

bool WingApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        std::cerr << "Unhandled failure: " << e.what() << std::endl;
    } catch (...) {
        std::cerr << "Unhandled failure of unknown kind" << std::endl;
    }
    return false;
}

int run_main_window() {
    auto* window = new GalerkinApp;
    window->setAttribute(Qt::WA_DeleteOnClose);
    // Destroying the main window ends the program, whatever other windows exist.
    QObject::connect(window, &QObject::destroyed, qApp, &QCoreApplication::quit);
    window->show();
    return QApplication::exec();
}

} // namespace wing
