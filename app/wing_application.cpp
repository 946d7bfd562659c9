#include "app/wing_application.h"

#include <QIcon>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "app/galerkin_app.h"
#include "widgets/guarded.h"

namespace wing {

WingApplication::WingApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName("3D Wing Divergence");
    // The application icon, compiled in at the sizes the icon theme installs: every window without an
    // icon of its own takes it, and the window manager picks the size it needs.
    QIcon icon;
    for (const int size : {48, 128, 256})
        icon.addFile(QString(":/icons/wing-divergence-%1.png").arg(size), QSize(size, size));
    setWindowIcon(icon);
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

int run_main_window(const std::function<void(GalerkinApp&)>& on_shown, const QString& wing_file) {
    auto* window = new GalerkinApp;
    window->setAttribute(Qt::WA_DeleteOnClose);
    // Destroying the main window ends the program, whatever other windows exist.
    QObject::connect(window, &QObject::destroyed, qApp, &QCoreApplication::quit);
    window->show();
    // Opened from the event loop, so that the window is on screen behind a refusal's box.
    if (!wing_file.isEmpty())
        QTimer::singleShot(0, window, guarded("the wing file argument", [window, wing_file] { window->open_wing(wing_file); }));
    if (on_shown) on_shown(*window);
    return QApplication::exec();
}

void program_main(char* program_name, const std::function<void(GalerkinApp&)>& on_shown, const char* wing_file) {
    // The program's only argument is a wing file; Qt is given only the program's name, so no
    // argument is ever taken for one of Qt's options.
    int qt_argc = 1;
    char* qt_argv[] = {program_name, nullptr};
    WingApplication app(qt_argc, qt_argv);
    const int code = run_main_window(on_shown, wing_file ? QString::fromLocal8Bit(wing_file) : QString());
    // Sweeps may still be solving or waiting for a hand-over: end the process now, without
    // waiting for them or tearing down what they might still reach.
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    std::_Exit(code);
}

} // namespace wing
