#include "app/wing_application.h"

#include <QIcon>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "app/galerkin_app.h"
#include "app/report_export.h"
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

int report_main(char* program_name, int argc, char** argv) {
    const char* wing_file = nullptr;
    const char* output = nullptr;
    std::string usage_error;
    for (int i = 1; i < argc && usage_error.empty(); ++i) {
        const bool report = std::strcmp(argv[i], "--report") == 0, out = std::strcmp(argv[i], "-o") == 0;
        if ((report || out) && i + 1 >= argc) usage_error = std::string(argv[i]) + " needs a file name";
        else if (report && !wing_file) wing_file = argv[++i];
        else if (out && !output) output = argv[++i];
        else usage_error = std::string("unexpected argument '") + argv[i] + "'";
    }
    if (usage_error.empty() && !wing_file) usage_error = "-o needs --report FILE";
    if (usage_error.empty() && !output) usage_error = "--report needs -o PDF, the report to write";
    if (!usage_error.empty()) {
        std::cerr << "wing-divergence: " << usage_error << "\nusage: wing-divergence --report FILE -o PDF" << std::endl;
        return 2;
    }
    // Chosen before the application object exists, which is when Qt picks its platform: the report
    // needs fonts and the plotting library, not a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int qt_argc = 1;
    char* qt_argv[] = {program_name, nullptr};
    WingApplication app(qt_argc, qt_argv);
    return report_command(wing_file, output, std::cerr);
}

} // namespace wing
