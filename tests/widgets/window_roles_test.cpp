// Every window, as assistive tools see it: a window named by its title, among the application's
// top-level windows.

#include <QAccessible>
#include <QtTest>

#include "app/galerkin_app.h"
#include "app/wing_application.h"
#include "detail/data_popup.h"
#include "detail/logo_popup.h"
#include "detail/pop_out_window.h"
#include "divergence/divergence_analysis_window.h"
#include "divergence/divergence_graph_window.h"
#include "divergence/divergence_window.h"
#include "gui_support.h"

using namespace wing;

// Each kind of top-level window the test opens; each kind becomes one data row.
enum class Kind { main_window, pop_out, data_table, logo_viewer, sweep, curve, analysis };
// Registered so that Kind can be a QTest column.
Q_DECLARE_METATYPE(Kind)

namespace {

// Opens the window of that kind under `app` as the user would reach it, and returns it.
QWidget* open(GalerkinApp* app, Kind kind) {
    // A three-point sample for the windows that show a curve.
    const std::vector<double> x{0, 2.5, 5}, y{0, -0.5, -1};
    switch (kind) {
    // The main window is the application widget itself.
    case Kind::main_window: return app;
    case Kind::pop_out: return new PopOutWindow(app, twist_quantity(x, y), 300.0, Qt::red);
    // The data table is parented to a new pop-out, which itself is never shown.
    case Kind::data_table: return new DataPopup(new PopOutWindow(app, twist_quantity(x, y), 300.0, Qt::red), twist_quantity(x, y), 300.0);
    case Kind::logo_viewer: return new LogoPopup(app, (wing::test::source_resources() / "logo.png").string());
    // This window is reached through the app's own action; findChild gives null if none exists,
    // and the caller's QVERIFY then fails.
    case Kind::sweep: app->open_divergence_window(); return app->findChild<DivergenceWindow*>();
    case Kind::curve:
        app->open_divergence_window();
        return new DivergenceGraphWindow(app->findChild<DivergenceWindow*>(), {1, 2, 3}, {0.3, 0.2, -0.1});
    case Kind::analysis: app->open_divergence_analysis(); return app->findChild<DivergenceAnalysisWindow*>();
    }
    // Not reached for the listed kinds; a null result would fail the test.
    return nullptr;
}

} // namespace

class WindowRolesTest : public QObject {
    Q_OBJECT
private slots:
    void everyWindowIsAWindowNamedByItsTitle_data() {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("title");
        QTest::newRow("main window") << Kind::main_window << "3D Wing Divergence";
        // These titles contain en dashes, hence fromUtf8; the first two also have two blanks on
        // each side of the dash.
        QTest::newRow("graph pop-out") << Kind::pop_out << QString::fromUtf8("Graph  –  V = 300.0 m/s");
        QTest::newRow("data table") << Kind::data_table << QString::fromUtf8("Data table  –  V = 300.0 m/s");
        QTest::newRow("logo viewer") << Kind::logo_viewer << QString::fromUtf8("Logo – enlarged");
        QTest::newRow("sweep window") << Kind::sweep << "Find Divergence Speed";
        QTest::newRow("curve window") << Kind::curve << QString::fromUtf8("Divergence Speed – θ(V) curve");
        QTest::newRow("analysis window") << Kind::analysis << "Divergence analysis";
    }

    void everyWindowIsAWindowNamedByItsTitle() {
        QFETCH(Kind, kind);
        QFETCH(QString, title);
        // Each row gets a fresh application window, which is deleted when the row ends.
        auto* app = new GalerkinApp;
        app->show();
        QVERIFY(QTest::qWaitForWindowExposed(app));
        QWidget* window = open(app, kind);
        QVERIFY(window);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // The widget must be a top-level window, not one embedded in another.
        QVERIFY(window->isWindow());

        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(window);
        QVERIFY(face && face->isValid());
        QCOMPARE(face->role(), QAccessible::Window);
        QCOMPARE(window->windowTitle(), title);
        // Screen readers announce this accessible name, so it must match the title exactly.
        QCOMPARE(face->text(QAccessible::Name), title);

        // Listed among the application's windows, where a screen reader looks for them.
        QAccessibleInterface* application = QAccessible::queryAccessibleInterface(qApp);
        QVERIFY(application);
        bool listed = false;
        // Pointers are compared directly, because Qt caches one accessible interface per object.
        for (int i = 0; i < application->childCount(); ++i) listed |= application->child(i) == face;
        QVERIFY(listed);
        delete app;
    }
};

int main(int argc, char** argv) {
    // The application object must exist before the test creates any widget.
    WingApplication app(argc, argv);
    WindowRolesTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "window_roles_test.moc"
