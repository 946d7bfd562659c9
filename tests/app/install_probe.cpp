// The real program's start-up, run from an installed layout: install_test.sh copies this probe into
// the installation's bin folder beside wing-divergence, so that it finds its resources exactly as the
// installed program does. Once the main window is shown it checks that both resources came from the
// installed folder given as its one argument, then exits 0, or 1 with one line per fault on stderr.
// (The program itself reads no argument; only this probe does.)
#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QTextEdit>
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/galerkin_app.h"
#include "app/galerkin_app_probe.h"
#include "core/resources.hpp"
#include "app/wing_application.h"

namespace fs = std::filesystem;

namespace {

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int check(wing::GalerkinApp& app, const fs::path& expected) {
    int faults = 0;
    const auto fault = [&faults](const std::string& what) {
        std::fprintf(stderr, "install probe: %s\n", what.c_str());
        ++faults;
    };
    // Paths compared with links and "." or ".." parts resolved, whether or not the file exists.
    const auto same = [](const fs::path& a, const fs::path& b) {
        std::error_code ec1, ec2;
        return fs::weakly_canonical(a, ec1) == fs::weakly_canonical(b, ec2) && !ec1 && !ec2;
    };
    const std::string dir = wing::resource_dir();
    if (!same(dir, expected))
        fault("resources looked up in '" + dir + "', not in '" + expected.string() + "'");

    // The introduction: the installed file's text, shown in the introduction view.
    const std::string installed_text = wing::normalise_line_ends(read_file(expected / wing::kIntroFile));
    if (installed_text.empty()) fault("the installed introduction text is missing or empty");
    if (wing::GalerkinAppProbe::intro_text(app) != installed_text) fault("the introduction text is not the installed file's");
    if (!wing::GalerkinAppProbe::intro_view(app) || wing::GalerkinAppProbe::intro_view(app)->toPlainText() != QString::fromStdString(installed_text))
        fault("the introduction view does not show the installed text");

    // The logo: the installed file, decoded into the 200 x 80 thumbnail that the logo label shows.
    if (!same(app.logo_path(), expected / wing::kLogoFile))
        fault("the logo was read from '" + app.logo_path() + "'");
    if (!wing::GalerkinAppProbe::img(app) || wing::GalerkinAppProbe::img(app)->size() != QSize(200, 80)) fault("no 200 x 80 logo thumbnail");
    if (!app.logo_label() || app.logo_label()->pixmap().isNull()) fault("no logo label showing the thumbnail");

    // The window icon, compiled into the program at the sizes the icon theme installs.
    const QIcon icon = QApplication::windowIcon();
    for (const int size : {48, 128, 256})
        if (!icon.availableSizes().contains(QSize(size, size)) || icon.pixmap(size, size).isNull())
            fault("no " + std::to_string(size) + " px window icon");
    if (app.windowIcon().isNull()) fault("the main window has no icon");
    return faults == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s INSTALLED_RESOURCE_DIR\n", argv[0]);
        return 2;
    }
    const fs::path expected = argv[1];
    wing::program_main(argv[0], [expected](wing::GalerkinApp& app) {
        const int code = check(app, expected);
        if (code == 0) std::printf("resources loaded from %s\n", expected.c_str());
        std::fflush(stdout);
        QTimer::singleShot(0, &app, [code] { QCoreApplication::exit(code); });
    });
}
