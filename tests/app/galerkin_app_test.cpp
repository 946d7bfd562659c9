/*
 * Qt Test suite that drives the main window, GalerkinApp, through its widgets, its public calls
 * and the GalerkinAppProbe accessors, then checks what a user and a screen reader would find. Each
 * test builds its own window with shown_app, fills the form (often through prepare_form), clicks
 * buttons or calls calculate, save_plots or menu actions, and then reads back the right pane's
 * visibility, the plot grid and its records, the status bar and the message boxes. BoxWatcher
 * collects message boxes and StreamCapture collects standard output or error, so refusals and
 * failures can be checked without blocking. init runs before every test and resets the logo and
 * the introduction file in the working directory. main builds the WingApplication before qExec
 * runs the tests, so every window and event loop below runs under it.
 */
#include <QAccessible>
#include <QAction>
#include <QLabel>
#include <QMenuBar>
#include <QRegularExpression>
#include <QStatusBar>
#include <QLineEdit>
#include <QPushButton>
#include <QGridLayout>
#include <QTextEdit>
#include <QtTest>
#include <QStandardPaths>
#include <QProcess>
#include <filesystem>
#include <fstream>
#include <memory>
#include <fmt/format.h>
#include <qcustomplot.h>

#include "app/galerkin_app.h"
#include "app/galerkin_app_probe.h"
#include "app/plot_grid.h"
#include "app/wing_application.h"
#include "detail/logo_popup.h"
#include "detail/pop_out_window.h"
#include "core/version.hpp"
#include "solver/divergence.hpp"
#include "divergence/divergence_analysis_window.h"
#include "divergence/divergence_window.h"
#include "gui_support.h"
#include "widgets/busy_overlay.h"
#include "widgets/plot_style.h"

using namespace wing;
using wing::test::BoxWatcher;
using wing::test::StreamCapture;

namespace {

// Each test gets its own window, deleted when the returned pointer goes out of scope. A window
// that is never exposed only produces a warning, so the test goes on and its geometry checks
// decide the outcome.
std::unique_ptr<GalerkinApp> shown_app() {
    auto app = std::make_unique<GalerkinApp>();
    app->show();
    if (!QTest::qWaitForWindowExposed(app.get())) qWarning("window not exposed");
    return app;
}

// Finds a button by its exact, case-sensitive text among all push buttons under the window. The
// first match in findChildren order wins; nullptr means no button has that text.
QPushButton* button(GalerkinApp* app, const QString& text) {
    for (auto* b : app->findChildren<QPushButton*>())
        if (b->text() == text) return b;
    return nullptr;
}

// The plot cells as laid out on screen: once the pane's layout has placed the canvas, a replot lays
// the cells out at that size (QCustomPlot lays out on replot).
void settle(GalerkinApp* app) {
    // QTRY_ macros keep spinning the event loop until the condition holds or the default timeout
    // runs out, which gives the layout a chance to place the canvas at its final size.
    QTRY_VERIFY(GalerkinAppProbe::fig(*app)->isVisible());
    QTRY_COMPARE(GalerkinAppProbe::fig(*app)->geometry(), GalerkinAppProbe::fig(*app)->parentWidget()->layout()->contentsRect());
    // rpImmediateRefresh repaints at once instead of queueing the replot. Cell rectangles read
    // after this, such as ax->rect(), are in on-screen canvas coordinates, and the click tests
    // depend on that.
    GalerkinAppProbe::fig(*app)->replot(QCustomPlot::rpImmediateRefresh);
}

// Looked up by object name, so it returns nullptr if no action has that name.
QAction* save_action(GalerkinApp* app) { return app->findChild<QAction*>("save_plots"); }

// The status text lives in a QLabel named "status" inside the status bar, not in the bar's
// temporary message.
QString status_text(GalerkinApp* app) { return app->statusBar()->findChild<QLabel*>("status")->text(); }

// Sets the form to the defaults with four graphs, then applies one named change: "bad" makes a field
// unreadable, "fail" makes the solver fail at the second speed (q overflows at 1.5e154 m/s),
// "nospan" makes it fail at the first (b2 = 0, at 150 m/s with two graphs).
void prepare_form(GalerkinApp* app, const QString& how) {
    // Resets every field to its table default, in table order, so edits from an earlier action in
    // a sequence never carry over. Any action text other than "bad", "fail" or "nospan" (for
    // example "calc", "help" or "one") leaves just these defaults with four graphs.
    for (std::size_t i = 0; i < kFormParamCount; ++i) GalerkinAppProbe::entries(*app)[i].second->setText(QString::fromUtf8(kWingParams[i].initial.data()));
    app->entry("graphs")->setText("4");
    // The decimal comma makes the value unreadable. The refusal box then reads "Not a number:
    // '0,25'", which rightPaneTransitions checks word for word.
    if (how == "bad") app->entry("e")->setText("0,25");
    if (how == "fail") {
        app->entry("V")->setText("1.5e154");
        app->entry("graphs")->setText("2");
    }
    if (how == "nospan") {
        app->entry("b2")->setText("0");
        app->entry("graphs")->setText("2");
    }
}

// The rectangle of `widget` in the coordinates of `ancestor`.
QRect rect_in(const QWidget* widget, const QWidget* ancestor) {
    // QRect(topLeft, size) sets right() to left + width - 1. For example, a widget at x 10 with
    // width 100 has right() == 109, which the four-pixel checks below rely on.
    return QRect(widget->mapTo(ancestor, QPoint(0, 0)), widget->size());
}

} // namespace

// Each private slot is one test, run in declaration order. A slot named X_data supplies rows for
// X, which then reads them with QFETCH or QTEST.
class GalerkinAppTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        // Asks for the logo to be present before each test, so a test that removed or spoiled it
        // cannot change the layout of the next.
        wing::test::provide_logo(true);
        // With no introduction file, the window shows its built-in introduction text unless a test
        // writes the file first.
        std::filesystem::remove_all("Divergence_Intro.txt");
    }

    void initialFormWithLogo() {
        // Captures standard output so the test can prove that a successful logo load prints
        // nothing.
        StreamCapture out(std::cout);
        auto app = shown_app();
        QVERIFY(out.text().empty());
        QCOMPARE(app->windowTitle(), QString("3D Wing Divergence"));
        // The default and minimum sizes; rightPaneHasFourPixelsAround resizes to these same
        // values.
        QCOMPARE(app->size(), QSize(1400, 850));
        QCOMPARE(app->minimumSize(), QSize(1100, 700));
        QVERIFY(GalerkinAppProbe::img(*app).has_value());
        QCOMPARE(GalerkinAppProbe::img(*app)->size(), QSize(200, 80));
        QCOMPARE(app->logo_label()->cursor().shape(), Qt::PointingHandCursor);
        // With a logo the form starts at row 2: fields fill rows 2 to 14 of column 1, "Control" is
        // at row 15 and the buttons at row 16. Without a logo every row moves up by one (1 to 13,
        // 14 and 15).
        QCOMPARE(GalerkinAppProbe::start_row(*app), 2);
        // The expected initial texts, in the same order as kWingParams.
        const char* texts[] = {"4.774", "-0.04", "5.0", "0.25", "300.0", "1.225", "30.0",
                               "0.001", "4.0", "0.8", "0.06", "0.0257", "6"};
        QCOMPARE(GalerkinAppProbe::entries(*app).size(), std::size_t(13));
        for (int i = 0; i < 13; ++i) {
            QCOMPARE(GalerkinAppProbe::entries(*app)[i].first, std::string(kWingParams[i].key));
            QCOMPARE(GalerkinAppProbe::entries(*app)[i].second->text(), QString(texts[i]));
            // The layout cell holds a widget that contains the line edit, so ancestry is checked
            // rather than equality.
            QVERIFY(GalerkinAppProbe::form_layout(*app)->itemAtPosition(2 + i, 1)->widget()->isAncestorOf(GalerkinAppProbe::entries(*app)[i].second));
        }
        auto* control = qobject_cast<QLabel*>(GalerkinAppProbe::form_layout(*app)->itemAtPosition(15, 0)->widget());
        QCOMPARE(control->text(), QString("Control"));
        QVERIFY(GalerkinAppProbe::form_layout(*app)->itemAtPosition(16, 0)->widget()->isAncestorOf(button(app.get(), "Calculate")));
        // The four buttons stacked top to bottom.
        QVERIFY(button(app.get(), "Calculate")->y() < button(app.get(), "Find Divergence speed")->y());
        QVERIFY(button(app.get(), "Help")->y() < button(app.get(), "Exit")->y());
        // Initial introduction: the built-in text, no banner, no canvas.
        QCOMPARE(GalerkinAppProbe::intro_view(*app)->toPlainText(),
                 QString("3-D Wing Divergence\n\nCreate Divergence_Intro.txt next to the exe for custom help."));
        QVERIFY(GalerkinAppProbe::intro_view(*app)->isVisible());
        QVERIFY(GalerkinAppProbe::intro_view(*app)->isReadOnly());
        QVERIFY(!GalerkinAppProbe::fig(*app)->isVisible());
        QVERIFY(!GalerkinAppProbe::calc_label(*app)->isVisible());
        // Before any action there is no click hook and first_calc_done is false; the transition
        // table starts from this state.
        QVERIFY(!GalerkinAppProbe::click_cid(*app));
        QVERIFY(!GalerkinAppProbe::first_calc_done(*app));
    }

    void formWithoutLogo() {
        wing::test::provide_logo(false);
        StreamCapture out(std::cout);
        auto app = shown_app();
        const std::string printed = out.text();
        // rfind(prefix, 0) == 0 is a starts-with test. A single newline means the message was
        // printed exactly once.
        QVERIFY2(printed.rfind("Image not loaded: ", 0) == 0, printed.c_str());
        QVERIFY2(std::count(printed.begin(), printed.end(), '\n') == 1, printed.c_str());
        QVERIFY(!GalerkinAppProbe::img(*app).has_value());
        // Without a logo there is no label at all. That is why tests that press the logo depend on
        // init providing it.
        QVERIFY(app->logo_label() == nullptr);
        QCOMPARE(GalerkinAppProbe::start_row(*app), 1);
        for (int i = 0; i < 13; ++i)
            QVERIFY(GalerkinAppProbe::form_layout(*app)->itemAtPosition(1 + i, 1)->widget()->isAncestorOf(GalerkinAppProbe::entries(*app)[i].second));
        QCOMPARE(qobject_cast<QLabel*>(GalerkinAppProbe::form_layout(*app)->itemAtPosition(14, 0)->widget())->text(), QString("Control"));
        QVERIFY(GalerkinAppProbe::form_layout(*app)->itemAtPosition(15, 0)->widget()->isAncestorOf(button(app.get(), "Exit")));
    }

    void undecodableLogoIsReportedOnce() {
        // Removed first so the write below creates the file fresh rather than appending to it.
        std::filesystem::remove("logo.png");
        // The stream is a temporary, so the file is closed and flushed before the window reads it.
        // Bytes that are not an image must give the same message and layout as having no file at
        // all.
        std::ofstream("logo.png") << "not an image";
        StreamCapture out(std::cout);
        auto app = shown_app();
        QVERIFY2(out.text().rfind("Image not loaded: ", 0) == 0, out.text().c_str());
        QCOMPARE(GalerkinAppProbe::start_row(*app), 1);
    }

    void introFileIsReadOnceAndHelpResetsIt() {
        // Binary mode writes the CRLF endings unchanged. The view must show LF endings and the
        // UTF-8 θ intact, so the reader converts line endings and decodes UTF-8.
        std::ofstream("Divergence_Intro.txt", std::ios::binary) << "Line one\r\nLine two θ\r\n";
        auto app = shown_app();
        QCOMPARE(GalerkinAppProbe::intro_view(*app)->toPlainText(), QString::fromUtf8("Line one\nLine two θ\n"));
        // The file is gone before Help is pressed, yet Help still shows its text. The text was
        // therefore read once, when the window was built, and kept.
        std::filesystem::remove("Divergence_Intro.txt");
        // The view is made editable and scribbled on, so Help has to restore both the text and the
        // read-only state.
        GalerkinAppProbe::intro_view(*app)->setReadOnly(false);
        GalerkinAppProbe::intro_view(*app)->setPlainText("scribbled");
        // Pressed twice to show that Help gives the same result whatever the previous action was.
        for (int i = 0; i < 2; ++i) {
            QTest::mouseClick(button(app.get(), "Help"), Qt::LeftButton);
            QCOMPARE(GalerkinAppProbe::intro_view(*app)->toPlainText(), QString::fromUtf8("Line one\nLine two θ\n"));
            QVERIFY(GalerkinAppProbe::intro_view(*app)->isReadOnly());
            QVERIFY(GalerkinAppProbe::intro_view(*app)->isVisible());
        }
    }

    // Each row is a comma-separated action sequence and the right-pane state it must leave behind.
    // "records" is the number of axes records, "hooked" means a click connection exists, and
    // "boxes" counts the error boxes shown.
    void rightPaneTransitions_data() {
        QTest::addColumn<QString>("actions");
        QTest::addColumn<bool>("intro");
        QTest::addColumn<bool>("canvas");
        QTest::addColumn<bool>("banner");
        QTest::addColumn<bool>("first_calc_done");
        QTest::addColumn<int>("records");
        QTest::addColumn<bool>("hooked");
        QTest::addColumn<int>("boxes");
        QTest::addColumn<bool>("savable"); // File → Save plots as… enabled: a completed grid is on screen
        //                                      actions                intro  canvas banner done  recs hook boxes save
        QTest::newRow("initial")             << ""                  << true  << false << false << false << 0 << false << 0 << false;
        // Help counts as the first action too: first_calc_done turns true without any Calculate.
        QTest::newRow("help at start")       << "help"              << true  << false << false << true  << 0 << false << 0 << false;
        QTest::newRow("refused first")       << "bad"               << false << true  << false << true  << 0 << false << 1 << false;
        QTest::newRow("help, refused")       << "help,bad"          << true  << false << false << true  << 0 << false << 1 << false;
        // An accepted default run draws four plots, hooks clicks and enables saving.
        QTest::newRow("accepted")            << "calc"              << false << true  << false << true  << 4 << true  << 0 << true;
        QTest::newRow("plot, refused")       << "calc,bad"          << false << true  << false << true  << 4 << true  << 1 << true;
        // Help after a plot drops the records and the click hook and disables saving. A refused
        // Calculate after that changes none of this.
        QTest::newRow("plot, help")          << "calc,help"         << true  << false << false << true  << 0 << false << 0 << false;
        QTest::newRow("plot, help, refused") << "calc,help,bad"     << true  << false << false << true  << 0 << false << 1 << false;
        // A run that stops at the second speed keeps one record and shows the banner instead of
        // the canvas. Saving stays off because the grid is not complete.
        QTest::newRow("failure")             << "fail"              << false << false << true  << true  << 1 << false << 0 << false;
        // A stop after an earlier plot keeps the click hook from that plot but still disables
        // saving.
        QTest::newRow("plot, failure")       << "calc,fail"         << false << false << true  << true  << 1 << true  << 0 << false;
        QTest::newRow("failure, help")       << "fail,help"         << true  << false << false << true  << 0 << false << 0 << false;
        QTest::newRow("failure, accepted")   << "fail,calc"         << false << true  << false << true  << 4 << true  << 0 << true;
        // A refused Calculate after a stop leaves the banner and the single record as they were.
        QTest::newRow("failure, refused")    << "fail,bad"          << false << false << true  << true  << 1 << false << 1 << false;
        QTest::newRow("two accepted")        << "calc,calc"         << false << true  << false << true  << 4 << true  << 0 << true;
    }

    void rightPaneTransitions() {
        QFETCH(QString, actions);
        auto app = shown_app();
        BoxWatcher watcher;
        StreamCapture err(std::cerr);
        // SkipEmptyParts turns the empty action list of the "initial" row into no actions at all.
        for (const QString& action : actions.split(',', Qt::SkipEmptyParts)) {
            prepare_form(app.get(), action); // each action starts from the defaults with four graphs
            // Every action except "help" presses Calculate, including "bad" and "fail", which only
            // differ in the form they leave.
            QTest::mouseClick(button(app.get(), action == "help" ? "Help" : "Calculate"), Qt::LeftButton);
        }
        QTEST(GalerkinAppProbe::intro_view(*app)->isVisible(), "intro");
        QTEST(GalerkinAppProbe::fig(*app)->isVisible(), "canvas");
        QTEST(GalerkinAppProbe::calc_label(*app)->isVisible(), "banner");
        QTEST(GalerkinAppProbe::first_calc_done(*app), "first_calc_done");
        QTEST(int(GalerkinAppProbe::axes_data(*app).size()), "records");
        QTEST(GalerkinAppProbe::click_cid(*app).has_value(), "hooked");
        QTEST(int(watcher.boxes.size()), "boxes");
        QTEST(save_action(app.get())->isEnabled(), "savable");
        for (const auto& box : watcher.boxes) {
            QCOMPARE(box.title, QString("Input error"));
            QCOMPARE(box.text, QString("Not a number: '0,25'"));
        }
        // A stopped run also writes its reason to standard error, which is captured for the whole
        // sequence.
        if (actions.contains("fail")) QVERIFY(err.text().find("Calculate stopped:") != std::string::npos);
        // When shown, the banner covers the whole pane, exactly as the canvas would.
        if (GalerkinAppProbe::calc_label(*app)->isVisible()) QCOMPARE(GalerkinAppProbe::calc_label(*app)->geometry(), GalerkinAppProbe::fig(*app)->parentWidget()->rect());
    }

    // The grey pane keeps 4 pixels of window background on every side, whatever it shows, and its
    // occupants fill it to its edges.
    void rightPaneHasFourPixelsAround_data() {
        // One row for each occupant of the pane: the introduction, the plot canvas, and the banner
        // left by a stopped run.
        QTest::addColumn<QString>("action");
        QTest::newRow("introduction") << "";
        QTest::newRow("plot area") << "calc";
        QTest::newRow("busy") << "fail";
    }

    void rightPaneHasFourPixelsAround() {
        QFETCH(QString, action);
        StreamCapture err(std::cerr);
        auto app = shown_app();
        QWidget* pane = GalerkinAppProbe::intro_view(*app)->parentWidget();
        QWidget* shown = GalerkinAppProbe::intro_view(*app);
        if (action == "calc") {
            app->calculate();
            shown = GalerkinAppProbe::fig(*app);
        } else if (action == "fail") {
            // With V at 1.5e154 and two graphs, the run stops and the banner replaces the canvas.
            prepare_form(app.get(), action); // the solver fails at the second speed
            app->calculate();
            shown = GalerkinAppProbe::calc_label(*app);
        }
        QVERIFY(shown->isVisible());
        QWidget* central = app->centralWidget();
        const QColor background = central->palette().color(QPalette::Window);
        const QColor grey("lightgray");
        // If the window background were the same light grey, the pixel checks could not tell pane
        // from margin.
        QVERIFY(background != grey);
        // Checked at the default size, the minimum size and one larger size, so the margin is not
        // fixed to one size.
        for (const QSize size : {QSize(1400, 850), QSize(1100, 700), QSize(1600, 1000)}) {
            app->resize(size);
            // The window less its menu bar and status bar.
            QTRY_COMPARE(central->size(), QSize(app->width(), app->height() - app->menuBar()->height() - app->statusBar()->height()));
            const QRect left = rect_in(GalerkinAppProbe::form_layout(*app)->parentWidget(), central);
            // At a central width of 1400 the pane's right() must be 1395: pixels 1396 to 1399 are
            // the four-pixel margin.
            QTRY_COMPARE(rect_in(pane, central).right(), central->width() - 1 - 4);
            const QRect r = rect_in(pane, central);
            QCOMPARE(r.top(), 4);
            QCOMPARE(r.bottom(), central->height() - 1 - 4);
            // The pane starts five pixels past the form's last pixel column, which leaves four
            // columns of background between them.
            QCOMPARE(r.left(), left.right() + 1 + 4);
            QTRY_COMPARE(shown->geometry(), pane->rect());

            // What the user sees: window background just outside the pane, grey just inside it.
            const QImage image = central->grab().toImage();
            const int mid_x = r.center().x(), mid_y = r.center().y();
            // Two pixels outside each edge, at its midpoint, falls inside the four-pixel margin.
            for (const QPoint outside : {QPoint(r.left() - 2, mid_y), QPoint(r.right() + 2, mid_y),
                                         QPoint(mid_x, r.top() - 2), QPoint(mid_x, r.bottom() + 2)})
                QCOMPARE(image.pixelColor(outside), background);
            // One pixel inside two opposite corners must already be grey, so the occupant's
            // painting reaches the pane's edges.
            for (const QPoint inside : {r.topLeft() + QPoint(1, 1), r.bottomRight() - QPoint(1, 1)})
                QCOMPARE(image.pixelColor(inside), grey);
        }
    }

    // Tick labels carry a decimal point whatever the user's locale, as every other number drawn.
    void tickLabelsUseAPointUnderAGermanLocale_data() {
        QTest::addColumn<QString>("speed");
        QTest::addColumn<QString>("alpha");
        QTest::newRow("hundredths of a degree") << "30.0" << "4.0";
        QTest::newRow("negative twist") << "30.0" << "-4.0";
        // At 0.01 m/s the expected twist of order 1e-9 degrees is what gives the axis
        // exponent-style labels.
        QTest::newRow("exponent labels") << "0.01" << "4.0"; // a twist of order 1e-9 degrees
    }

    void tickLabelsUseAPointUnderAGermanLocale() {
        QFETCH(QString, speed);
        QFETCH(QString, alpha);
        // Held for the whole test. The check below stops the test if the platform cannot produce a
        // decimal-comma locale, because then a point in the labels would prove nothing.
        wing::test::GermanDefaultLocale german;
        QVERIFY2(german.writes_decimal_comma(), "no German locale: the tick labels would prove nothing");
        auto app = shown_app();
        // A single graph, so axes_data[0] is the only plot and its tick labels are the ones
        // checked.
        app->entry("graphs")->setText("1");
        app->entry("V")->setText(speed);
        app->entry("alpha_deg")->setText(alpha);
        app->calculate();
        // Tick vectors and their labels are computed during a replot, so the canvas must be at its
        // on-screen size first.
        settle(app.get());
        QStringList labels;
        for (const auto type : {QCPAxis::atBottom, QCPAxis::atLeft})
            for (const QString& label : GalerkinAppProbe::axes_data(*app)[0].ax->axis(type)->tickVectorLabels()) labels << label;
        // At least one label must carry a decimal point. The labels are joined into the failure
        // message so a failure shows them all.
        QVERIFY2(std::any_of(labels.begin(), labels.end(), [](const QString& l) { return l.contains('.'); }),
                 qPrintable(labels.join(" | ")));
        // A negative twist must produce at least one label starting with a hyphen.
        if (alpha.startsWith('-'))
            QVERIFY2(std::any_of(labels.begin(), labels.end(), [](const QString& l) { return l.startsWith('-'); }),
                     qPrintable(labels.join(" | ")));
        for (const QString& label : labels) {
            // Only a capital E is rejected; lower-case exponent letters are not checked.
            QVERIFY2(!label.contains(',') && !label.contains('E'), qPrintable(label));
            // U+2212 is the typographic minus sign; labels must use the ASCII hyphen-minus
            // instead.
            QVERIFY2(!label.contains(QChar(0x2212)), qPrintable(label)); // a plain hyphen-minus, as in the table
        }
    }

    // Graph counts are truncated, not rounded: "6.9" gives 6 plots and "16.5" gives 16. The grid
    // is the smallest layout that holds them: 3 plots use 2×2, 6 use 2×3, 7 use 3×3 and 13 use
    // 4×4.
    void calculateSeries_data() {
        QTest::addColumn<QString>("graphs");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("cols");
        QTest::addColumn<int>("plots");
        QTest::newRow("1") << "1" << 1 << 1 << 1;
        QTest::newRow("3") << "3" << 2 << 2 << 3;
        QTest::newRow("4") << "4" << 2 << 2 << 4;
        QTest::newRow("6.9") << "6.9" << 2 << 3 << 6;
        QTest::newRow("7") << "7" << 3 << 3 << 7;
        QTest::newRow("13") << "13" << 4 << 4 << 13;
        QTest::newRow("16.5") << "16.5" << 4 << 4 << 16;
    }

    void calculateSeries() {
        QFETCH(QString, graphs);
        QFETCH(int, rows);
        QFETCH(int, cols);
        QFETCH(int, plots);
        auto app = shown_app();
        app->entry("graphs")->setText(graphs);
        QTest::mouseClick(button(app.get(), "Calculate"), Qt::LeftButton);
        const PlotGrid& grid = GalerkinAppProbe::plot_grid(*app);
        // The grid always has rows × cols cells, and only the first "plots" of them are visible.
        QCOMPARE(grid.cells().size(), rows * cols);
        QCOMPARE(int(GalerkinAppProbe::axes_data(*app).size()), plots);
        QCOMPARE(grid.figure_title(), QString("Galerkin FEM – %1 speeds").arg(plots));
        for (int i = 0; i < rows * cols; ++i) QCOMPARE(grid.cells()[i]->visible(), i < plots);
        for (int i = 0; i < plots; ++i) {
            const AxesRecord& r = GalerkinAppProbe::axes_data(*app)[i];
            // Speeds are evenly spaced up to the default V of 300. The last one is taken as
            // exactly 300 rather than computed, so it has no rounding error. With seven plots the
            // speeds are 300/7 ≈ 42.86, then 85.71, and so on up to 300.
            const double v = i + 1 == plots ? 300.0 : (i + 1) * 300.0 / plots;
            QCOMPARE(r.v, v);
            QCOMPARE(r.ax, grid.cells()[i]);
            // Titles show one decimal place, e.g. "V = 42.9 m/s" for 300/7.
            QCOMPARE(grid.cell_title(i), QString::fromStdString(fmt::format("V = {:.1f} m/s", v)));
            // Each twist curve has 11 stations and is zero at the first one.
            QCOMPARE(r.twist.stations.size(), std::size_t(11));
            QCOMPARE(r.twist.values.front(), 0.0);
            QCOMPARE(r.ax->axis(QCPAxis::atBottom)->label(), QString("y [m]"));
            QCOMPARE(r.ax->axis(QCPAxis::atLeft)->label(), kThetaLabel);
            QVERIFY(r.ax->axis(QCPAxis::atLeft)->grid()->visible());
            QCOMPARE(r.ax->graphs().size(), 1);
            const QPen pen = r.ax->graphs().first()->pen();
            QCOMPARE(pen.color(), to_qcolor(r.colour));
            // The pen is 3 points wide, converted to pixels for this canvas's screen.
            QCOMPARE(pen.widthF(), points_to_pixels(GalerkinAppProbe::fig(*app), 3.0));
        }
        // The first plot uses the green end of the ramp. The last uses the red end only when there
        // is more than one plot, because a single plot is both first and last.
        QCOMPARE(GalerkinAppProbe::axes_data(*app).front().colour, green_to_red(0.0));
        if (plots > 1) QCOMPARE(GalerkinAppProbe::axes_data(*app).back().colour, green_to_red(1.0));
        QVERIFY(GalerkinAppProbe::fig(*app)->isVisible());
        QVERIFY(!GalerkinAppProbe::calc_label(*app)->isVisible());
    }

    void calculateRefusals_data() {
        QTest::addColumn<QString>("graphs");
        QTest::addColumn<QString>("e");
        QTest::addColumn<QString>("message");
        // A count of 0.5 or -0.5 is refused, although 16.5 is accepted as 16 in calculateSeries.
        QTest::newRow("0.5") << "0.5" << "0.25" << "Number of graphs must be 1-16";
        QTest::newRow("-0.5") << "-0.5" << "0.25" << "Number of graphs must be 1-16";
        QTest::newRow("17") << "17" << "0.25" << "Number of graphs must be 1-16";
        QTest::newRow("inf") << "inf" << "0.25" << "The number of graphs must be a finite number, not inf";
        QTest::newRow("nan") << "nan" << "0.25" << "The number of graphs must be a finite number, not nan";
        // An unreadable field is reported before the graph count's range is checked, even though
        // 20 is itself out of range.
        QTest::newRow("unreadable before range") << "20" << "abc" << "Not a number: 'abc'";
    }

    void calculateRefusals() {
        QFETCH(QString, graphs);
        QFETCH(QString, e);
        QFETCH(QString, message);
        auto app = shown_app();
        app->entry("graphs")->setText("2");
        // A valid two-graph series is drawn first, so the refusal can be shown to leave it
        // untouched.
        app->calculate();
        // A copy of the records, made before the refusal.
        const auto records_before = GalerkinAppProbe::axes_data(*app);
        BoxWatcher watcher;
        app->entry("graphs")->setText(graphs);
        app->entry("e")->setText(e);
        app->calculate();
        QCOMPARE(watcher.boxes.size(), std::size_t(1));
        QCOMPARE(watcher.boxes[0].title, QString("Input error"));
        QCOMPARE(watcher.boxes[0].icon, QMessageBox::Critical);
        QCOMPARE(watcher.boxes[0].text, message);
        // Nothing of the previous series changes; the entries keep their texts.
        QCOMPARE(GalerkinAppProbe::axes_data(*app).size(), records_before.size());
        // The same axes pointer shows that the grid was not rebuilt.
        QCOMPARE(GalerkinAppProbe::axes_data(*app)[0].ax, records_before[0].ax);
        QVERIFY(GalerkinAppProbe::click_cid(*app).has_value());
        QVERIFY(!GalerkinAppProbe::calc_label(*app)->isVisible());
        // The refused text stays in the field as typed and is not normalised.
        QCOMPARE(app->entry("graphs")->text(), graphs);
    }

    void twoCalculatesLeaveOneHookAndTheSecondSeries() {
        auto app = shown_app();
        app->entry("graphs")->setText("4");
        app->calculate();
        app->entry("graphs")->setText("2");
        app->entry("V")->setText("100");
        app->calculate();
        // The second run replaces the first: two records, the last at the new V of 100.
        QCOMPARE(GalerkinAppProbe::axes_data(*app).size(), std::size_t(2));
        QCOMPARE(GalerkinAppProbe::axes_data(*app)[1].v, 100.0);
        settle(app.get());
        // The cell's axis rectangle is in canvas coordinates and only valid after settle.
        const QPoint inside = GalerkinAppProbe::axes_data(*app)[0].ax->rect().center();
        QTest::mousePress(GalerkinAppProbe::fig(*app), Qt::LeftButton, {}, inside);
        QTest::mouseRelease(GalerkinAppProbe::fig(*app), Qt::LeftButton, {}, inside);
        // Exactly one pop-out window: a click connection left over from the first run would have
        // opened a second.
        QCOMPARE(app->findChildren<PopOutWindow*>().size(), 1);
    }

    void clickLookup() {
        auto app = shown_app();
        // Seven graphs give a 3×3 grid with cells 7 and 8 hidden.
        app->entry("graphs")->setText("7");
        app->calculate();
        settle(app.get());
        const PlotGrid& grid = GalerkinAppProbe::plot_grid(*app);
        for (int i = 0; i < 7; ++i) {
            // rect() is the plot area inside the axes; outerRect() also includes the tick labels
            // and the margins around them.
            const QRect r = grid.cells()[i]->rect();
            QCOMPARE(grid.cell_at(r.center()), grid.cells()[i]);
            QCOMPARE(grid.cell_at(r.topLeft() + QPoint(1, 1)), grid.cells()[i]);
            QCOMPARE(grid.cell_at(r.bottomRight() - QPoint(1, 1)), grid.cells()[i]);
            const QRect outer = grid.cells()[i]->outerRect();
            // Six pixels above the outer rectangle, where the cell's title is drawn, lies outside
            // every cell.
            QVERIFY(!grid.cell_at(QPoint(r.center().x(), outer.top() - 6)));   // the cell's title
            QVERIFY(!grid.cell_at(QPoint(r.left() - 12, r.center().y())));     // tick labels
            QVERIFY(!grid.cell_at(QPoint(r.center().x(), r.bottom() + 12)));   // tick labels below
        }
        // The gap between two columns, the figure title, the hidden cells.
        QVERIFY(!grid.cell_at(QPoint(grid.cells()[0]->outerRect().right() + 3, grid.cells()[0]->rect().center().y())));
        // Eight pixels from the top of the canvas is the figure title.
        QVERIFY(!grid.cell_at(QPoint(GalerkinAppProbe::fig(*app)->width() / 2, 8)));
        for (int i = 7; i < 9; ++i) QVERIFY(!grid.cell_at(grid.cells()[i]->rect().center()));

        // Every button opens the plot under the pointer; a press elsewhere opens nothing.
        const Qt::MouseButton buttons[] = {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton};
        // Cells 2, 3 and 4, one per button, should open windows for 3×300/7 ≈ 128.6, 4×300/7 ≈
        // 171.4 and 5×300/7 ≈ 214.3 m/s.
        for (int i = 0; i < 3; ++i) {
            QTest::mousePress(GalerkinAppProbe::fig(*app), buttons[i], {}, grid.cells()[i + 2]->rect().center());
            QTest::mouseRelease(GalerkinAppProbe::fig(*app), buttons[i], {}, grid.cells()[i + 2]->rect().center());
        }
        // A hidden cell and the figure title open nothing, so the count stays at three.
        QTest::mousePress(GalerkinAppProbe::fig(*app), Qt::LeftButton, {}, grid.cells()[8]->rect().center());
        QTest::mouseRelease(GalerkinAppProbe::fig(*app), Qt::LeftButton, {}, grid.cells()[8]->rect().center());
        QTest::mousePress(GalerkinAppProbe::fig(*app), Qt::LeftButton, {}, QPoint(GalerkinAppProbe::fig(*app)->width() / 2, 8));
        QTest::mouseRelease(GalerkinAppProbe::fig(*app), Qt::LeftButton, {}, QPoint(GalerkinAppProbe::fig(*app)->width() / 2, 8));
        const auto popouts = app->findChildren<PopOutWindow*>();
        QCOMPARE(popouts.size(), 3);
        QList<double> speeds;
        for (auto* p : popouts) speeds << p->v();
        // findChildren gives no promised order, so the speeds are sorted before comparing.
        std::sort(speeds.begin(), speeds.end());
        QCOMPARE(speeds, (QList<double>{3 * 300.0 / 7, 4 * 300.0 / 7, 5 * 300.0 / 7}));
        // A double click is two presses: two more windows. Sent through the window, as the window
        // system delivers it: press, release, double click, release.
        QTest::mouseDClick(app->windowHandle(), Qt::LeftButton, {}, GalerkinAppProbe::fig(*app)->mapTo(app.get(), grid.cells()[0]->rect().center()));
        QCOMPARE(app->findChildren<PopOutWindow*>().size(), 5);
    }

    void logoPressOpensViewers() {
        auto app = shown_app();
        // The left press opens one popup. The release and the right press open nothing more, so
        // there is still one after the right press.
        QTest::mousePress(app->logo_label(), Qt::LeftButton);
        QTest::mouseRelease(app->logo_label(), Qt::LeftButton);
        QTest::mousePress(app->logo_label(), Qt::RightButton);
        QCOMPARE(app->findChildren<LogoPopup*>().size(), 1);
        // Through the window, as the window system delivers it: press, release, double click, release.
        QTest::mouseDClick(app->windowHandle(), Qt::LeftButton, {}, app->logo_label()->mapTo(app.get(), QPoint(5, 5)));
        QCOMPARE(app->findChildren<LogoPopup*>().size(), 3);
    }

    void exitClosesEverything() {
        // Created with new and WA_DeleteOnClose because Exit deletes the window. A unique_ptr here
        // would delete it a second time.
        auto* app = new GalerkinApp;
        app->setAttribute(Qt::WA_DeleteOnClose);
        app->show();
        QVERIFY(QTest::qWaitForWindowExposed(app));
        app->calculate();
        QTest::mouseClick(button(app, "Find Divergence speed"), Qt::LeftButton);
        QTest::mousePress(app->logo_label(), Qt::LeftButton);
        // QPointers clear themselves when their object is destroyed, which lets the test observe
        // the deletions.
        QPointer<QWidget> sweep = app->findChild<DivergenceWindow*>();
        QPointer<QWidget> logo = app->findChild<LogoPopup*>();
        QPointer<GalerkinApp> main = app;
        QVERIFY(sweep && logo && sweep->isVisible() && logo->isVisible());
        QTest::mouseClick(button(app, "Exit"), Qt::LeftButton);
        // Deletion happens through the event loop, so the test waits for it. The sweep window and
        // the logo popup go with the main window.
        QTRY_VERIFY(!main);
        QVERIFY(!sweep);
        QVERIFY(!logo);
    }

    // The status bar says how the last accepted Calculate ended; a refused one changes nothing there.
    void statusBarTellsHowTheCalculateEnded_data() {
        QTest::addColumn<QString>("actions");
        // Each pattern is anchored and must match the whole text; an empty pattern matches only an
        // empty status.
        QTest::addColumn<QString>("status"); // a pattern for the whole text
        QTest::newRow("at start") << "" << "";
        QTest::newRow("completed") << "calc" << R"(Solved 4 speeds in \d+ ms)";
        QTest::newRow("one speed") << "one" << R"(Solved 1 speed in \d+ ms)";
        // b2 = 0 with two graphs stops at the first speed, 300/2 = 150.
        QTest::newRow("stopped at the first speed") << "nospan"
                                                    << R"(Stopped at V = 150\.0 m/s: the semi-span b2 is zero: the wing has no span)";
        QTest::newRow("stopped at the second speed")
            << "fail" << QString(R"(Stopped at V = \d{155}\.0 m/s: the Galerkin system is not finite: .+)");
        QTest::newRow("refused after completed") << "calc,bad" << R"(Solved 4 speeds in \d+ ms)";
        // A refusal after a stop keeps the stop message.
        QTest::newRow("refused after stopped") << "nospan,bad" << R"(Stopped at V = 150\.0 m/s: .+)";
        QTest::newRow("refused first") << "bad" << "";
        QTest::newRow("stopped after completed") << "calc,nospan" << R"(Stopped at V = 150\.0 m/s: .+)";
        QTest::newRow("completed after stopped") << "nospan,calc" << R"(Solved 4 speeds in \d+ ms)";
        // Help takes the grid away but leaves the status text alone.
        QTest::newRow("help keeps it") << "calc,help" << R"(Solved 4 speeds in \d+ ms)";
    }

    void statusBarTellsHowTheCalculateEnded() {
        QFETCH(QString, actions);
        QFETCH(QString, status);
        auto app = shown_app();
        BoxWatcher watcher;
        StreamCapture err(std::cerr);
        for (const QString& action : actions.split(',', Qt::SkipEmptyParts)) {
            prepare_form(app.get(), action);
            // "one" starts from the defaults, then asks for a single graph, which checks the
            // singular "speed".
            if (action == "one") app->entry("graphs")->setText("1");
            QTest::mouseClick(button(app.get(), action == "help" ? "Help" : "Calculate"), Qt::LeftButton);
        }
        const QString shown = status_text(app.get());
        QVERIFY2(QRegularExpression(QRegularExpression::anchoredPattern(status)).match(shown).hasMatch(), qPrintable(shown));
        // A screen reader reads the same line.
        if (!shown.isEmpty()) {
            // The label's accessible name must equal its visible text.
            QAccessibleInterface* read = QAccessible::queryAccessibleInterface(app->statusBar()->findChild<QLabel*>("status"));
            QCOMPARE(read->text(QAccessible::Name), shown);
        }
        // A stop is still reported on standard error, with the same reason, and the banner stays.
        if (shown.startsWith("Stopped")) {
            // The reason is everything after the first ": ". In "Stopped at V = 150.0 m/s: the
            // semi-span b2 is zero: the wing has no span" that is "the semi-span b2 is zero: the
            // wing has no span".
            const QString reason = shown.mid(shown.indexOf(": ") + 2);
            QVERIFY2(err.text().find("Calculate stopped: " + reason.toStdString()) != std::string::npos, err.text().c_str());
            // The banner stays on screen after a stop.
            QVERIFY(GalerkinAppProbe::calc_label(*app)->isVisible());
        }
    }

    void menuBarHoldsFileAnalysisHelp() {
        auto app = shown_app();
        QStringList titles;
        // Ampersand mnemonic markers are removed before comparing menu titles.
        for (QAction* menu : app->menuBar()->actions()) titles << menu->text().remove('&');
        QCOMPARE(titles, (QStringList{"File", "Edit", "Analysis", "Help"}));
        struct Item {
            const char* name;
            QString text;
            QKeySequence shortcut;
        };
        const Item items[] = {{"save_plots", "Save plots as…", {}},
                              {"quit", "Quit", QKeySequence(Qt::CTRL | Qt::Key_Q)},
                              {"divergence_analysis", "Divergence analysis…", QKeySequence(Qt::CTRL | Qt::Key_D)},
                              {"about", "About 3D Wing Divergence", {}}};
        // Index of the top-level menu that holds each item. Edit, at index 1, holds none of these
        // four.
        const int menu_of[] = {0, 0, 2, 3};
        for (int i = 0; i < 4; ++i) {
            auto* action = app->findChild<QAction*>(items[i].name);
            QVERIFY2(action, items[i].name);
            QCOMPARE(action->text(), items[i].text);
            QCOMPARE(action->shortcut(), items[i].shortcut);
            // Each action must sit in the menu at its given index, not merely exist somewhere.
            QVERIFY(app->menuBar()->actions()[menu_of[i]]->menu()->actions().contains(action));
        }
    }

    // Ctrl+D, typed in a field of the form, opens one more analysis window, owned by the main window,
    // which follows the form as it is typed; once it is closed, typing reaches nothing.
    void ctrlDOpensTheAnalysisThatFollowsTheForm() {
        auto app = shown_app();
        // The window must be active for the key presses to reach the shortcut.
        app->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(app.get()));
        app->entry("l1")->setFocus();
        QTest::keyClick(app->entry("l1"), Qt::Key_D, Qt::ControlModifier);
        // Each Ctrl+D opens one more window, so two presses give two windows.
        QTest::keyClick(app->entry("l1"), Qt::Key_D, Qt::ControlModifier);
        QTRY_COMPARE(app->findChildren<DivergenceAnalysisWindow*>().size(), 2);
        // The field's text is unchanged, so the shortcut took the key and the field never saw it.
        QCOMPARE(app->entry("l1")->text(), QString("0.06")); // the key did not edit the field
        QPointer<DivergenceAnalysisWindow> w = app->findChildren<DivergenceAnalysisWindow*>().first();
        QCOMPARE(w->parentWidget(), app.get());
        // Parented to the main window, yet a top-level window of its own.
        QVERIFY(w->isWindow());
        // The label is read again on each call, so each check sees the window's current value.
        auto two_term = [&w] { return w->findChild<QLabel*>("two_term_v")->text(); };
        QVERIFY2(two_term().startsWith("V_D = 323.19"), qPrintable(two_term()));
        app->entry("l1")->setText("0"); // a uniform wing
        // The value changes as soon as the field is edited, with no Calculate in between.
        QVERIFY2(two_term().startsWith("V_D = 288.61"), qPrintable(two_term()));
        w->close();
        // Closing destroys the window, and the destruction is waited for.
        QTRY_VERIFY(!w);
        app->entry("l1")->setText("0.06");
        // Editing the field after the close reaches no destroyed window and leaves the other
        // window in place.
        QCOMPARE(app->findChildren<DivergenceAnalysisWindow*>().size(), 1);
    }

    void quitIsExit() {
        // Raw new with WA_DeleteOnClose for the same reason as in exitClosesEverything.
        auto* app = new GalerkinApp;
        app->setAttribute(Qt::WA_DeleteOnClose);
        app->show();
        QVERIFY(QTest::qWaitForWindowExposed(app));
        app->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(app));
        QTest::mouseClick(button(app, "Find Divergence speed"), Qt::LeftButton);
        QPointer<QWidget> sweep = app->findChild<DivergenceWindow*>();
        QPointer<GalerkinApp> main = app;
        GalerkinAppProbe::entries(*app)[0].second->setFocus();
        // Ctrl+Q typed in a field must close the main window and the sweep window, just as Exit
        // does.
        QTest::keyClick(GalerkinAppProbe::entries(*app)[0].second, Qt::Key_Q, Qt::ControlModifier);
        QTRY_VERIFY(!main);
        QVERIFY(!sweep);
    }

    // The grid on screen, written by its file's suffix; refused without a grid or with another suffix.
    void savePlots_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("calculated");
        QTest::addColumn<QByteArray>("starts"); // the file's first bytes, or empty when it is refused
        // Expected starts: the PNG signature (0x89 "PNG"), "%PDF" and an XML declaration. An empty
        // value means the save must be refused.
        QTest::newRow("png") << "grid.png" << true << QByteArray("\x89PNG");
        // The suffix is matched without regard to case.
        QTest::newRow("PNG in capitals") << "grid.PNG" << true << QByteArray("\x89PNG");
        QTest::newRow("pdf") << "grid.pdf" << true << QByteArray("%PDF");
        QTest::newRow("svg") << "grid.svg" << true << QByteArray("<?xml");
        QTest::newRow("other suffix") << "grid.jpg" << true << QByteArray();
        QTest::newRow("no folder") << "no/such/folder/grid.png" << true << QByteArray();
        QTest::newRow("no grid yet") << "grid.png" << false << QByteArray();
    }

    void savePlots() {
        QFETCH(QString, name);
        QFETCH(bool, calculated);
        QFETCH(QByteArray, starts);
        // Removed first, so the existence checks apply only to this run.
        std::filesystem::remove(name.toStdString());
        auto app = shown_app();
        if (calculated) app->calculate();
        const auto failure = app->save_plots(name);
        QFile file(name);
        if (starts.isEmpty()) {
            QVERIFY(failure.has_value());
            // The failure names the file, except when there is no grid, where the message need not
            // mention it.
            QVERIFY2(failure->find(name.toStdString()) != std::string::npos || !calculated, failure->c_str());
            QVERIFY(!file.exists());
            return;
        }
        QVERIFY2(!failure, failure ? failure->c_str() : "");
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QVERIFY(bytes.startsWith(starts));
        if (name.endsWith("png", Qt::CaseInsensitive)) {
            // The grid at its size on screen, and its caption below it.
            QCOMPARE(QImage(name).width(), GalerkinAppProbe::fig(*app)->width());
            QVERIFY(QImage(name).height() > GalerkinAppProbe::fig(*app)->height());
        }
        if (name.endsWith(".svg")) {
            QVERIFY(bytes.contains("<svg"));
            // The figure title appears in the SVG as text.
            QVERIFY(bytes.contains("Galerkin FEM"));    // the figure title, as text
        }
        if (name.endsWith(".pdf")) {
            // θ is text in the file, so it can be searched and copied.
            const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
            QVERIFY2(!pdftotext.isEmpty(), "pdftotext (poppler-utils) is missing: scripts/install-deps.sh installs it");
            QProcess process;
            process.start(pdftotext, {"-enc", "UTF-8", name, "-"});
            // Waits for pdftotext for up to 60 seconds.
            QVERIFY(process.waitForFinished(60000));
            const QString text = QString::fromUtf8(process.readAllStandardOutput());
            QVERIFY2(text.contains(QString::fromUtf8("θ [°]")) && text.contains("V = 300.0 m/s"), qPrintable(text));
        }
        file.remove();
    }

    // A saved figure says what it shows: the thirteen inputs the grid was drawn from and that wing's
    // divergence speed, on the page and (PDF) in the document's metadata, even after the form has
    // been edited since; the grid on screen stays as it was.
    void savedFigureSaysWhatItShows_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("pdf") << "said.pdf";
        QTest::newRow("svg") << "said.svg";
        QTest::newRow("png") << "said.png";
    }
    void savedFigureSaysWhatItShows() {
        QFETCH(QString, name);
        auto app = shown_app();
        prepare_form(app.get(), "calc"); // the defaults with four graphs
        // G is typed as "3_0", and the page is expected to say "G = 30", so the form reads it as
        // thirty.
        app->entry("G")->setText("3_0");
        app->calculate();
        settle(app.get());
        QCustomPlot* fig = GalerkinAppProbe::fig(*app);
        const QImage screen_before = fig->grab().toImage();
        // Edited after drawing: the saved figure must still describe the 300 m/s wing.
        app->entry("V")->setText("350"); // edited after drawing: the page still tells the drawn wing

        // The drawn parameters are rebuilt independently from the initial texts with four graphs.
        // std::get throws if read_params returned anything but WingParams.
        const WingParams drawn = std::get<WingParams>(read_params([] {
            FormTexts t = initial_texts();
            t[std::size_t(Param::graphs)] = "4";
            return t;
        }()));
        // The expected divergence speeds come from the same analysis at 300 m/s, formatted to two
        // decimals.
        const DivergenceAnalysis a = analyse_divergence(drawn.solver_inputs(300.0));
        QVERIFY(a.converged);
        const QString converged = QString::fromStdString(fmt::format("V_D = {:.2f} m/s converged", a.converged->V_D));
        const QString two_term =
            QString::fromStdString(fmt::format("two-term V_D = {:.2f} m/s", std::get<TwoTermDivergence>(a.two_term).V_D));
        const QString title_vd = QString::fromStdString(fmt::format("(V_D = {:.2f} m/s)", a.converged->V_D));

        std::filesystem::remove(name.toStdString());
        const auto failure = app->save_plots(name);
        QVERIFY2(!failure, failure ? failure->c_str() : "");
        // Unlike the QVERIFY2 in savePlots, qFatal aborts the whole test run if the tool cannot be
        // found.
        const auto run = [](const QString& tool, const QStringList& args) {
            const QString program = QStandardPaths::findExecutable(tool);
            if (program.isEmpty()) qFatal("%s (poppler-utils) is missing: scripts/install-deps.sh installs it", qPrintable(tool));
            QProcess process;
            process.start(program, args);
            process.waitForFinished(60000);
            return QString::fromUtf8(process.readAllStandardOutput());
        };
        QString page; // the text on the page
        if (name.endsWith(".pdf")) {
            page = run("pdftotext", {"-enc", "UTF-8", name, "-"});
            const QString info = run("pdfinfo", {"-enc", "UTF-8", name});
            // The PDF Title metadata holds the figure title followed by the converged V_D in
            // brackets.
            QVERIFY2(info.contains(QRegularExpression("Title: +Galerkin FEM – 4 speeds " + QRegularExpression::escape(title_vd))),
                     qPrintable(info));
            // -meta prints the XMP metadata, which must hold the inputs and both speeds as well as
            // the Keywords and description entries.
            const QString meta = run("pdfinfo", {"-enc", "UTF-8", "-meta", name});
            for (const QString& said : {converged, two_term, QString("ag = 4.774"), QString("G = 30"), QString("graphs = 4")})
                QVERIFY2(meta.contains(said), qPrintable(said + " not in\n" + meta));
            QVERIFY2(meta.contains("<pdf:Keywords>") && meta.contains("<dc:description>"), qPrintable(meta));
        } else if (name.endsWith(".svg")) {
            QFile file(name);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QString svg = QString::fromUtf8(file.readAll());
            // The caption is the document's description and text drawn on its page.
            const QString desc = svg.section("<desc>", 1).section("</desc>", 0, 0);
            QVERIFY2(desc.contains(converged) && desc.contains("ag = 4.774"), qPrintable(desc));
            // Only the text after the description counts as the page, so the description alone
            // cannot satisfy the page checks.
            page = svg.section("</desc>", 1);
            QVERIFY2(svg.contains("<title>Galerkin FEM – 4 speeds " + title_vd + "</title>"), qPrintable(svg.left(2000)));
        } else {
            const QImage image(name);
            // The caption is expected in the PNG's "Description" text entry.
            page = image.text("Description");
            // The caption is drawn below the grid: dark text on the pane's grey.
            int dark = 0;
            // Counts dark pixels (grey level below 100) in the rows below the canvas height. More
            // than 200 shows that text was drawn there.
            for (int y = fig->height(); y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) dark += qGray(image.pixel(x, y)) < 100;
            QVERIFY2(dark > 200, qPrintable(QString::number(dark)));
        }
        // The comma after "V = 300" means the page must show 300 followed by a comma, not a longer
        // number such as 3000.
        for (const QString& said : {converged, two_term, QString("ag = 4.774"), QString("Cmac = -0.04"), QString("G = 30"),
                                    QString("V = 300,"), QString("alpha_deg = 4"), QString("graphs = 4")})
            QVERIFY2(page.contains(said), qPrintable(said + " not in\n" + page));
        QVERIFY2(!page.contains("V = 350"), qPrintable(page));

        // Gives any queued replot 50 ms to run; the on-screen grid must then be exactly as it was
        // before saving.
        QTest::qWait(50); // a queued replot, if the saving asked for one
        QCOMPARE(fig->grab().toImage(), screen_before);
        std::filesystem::remove(name.toStdString());
    }

    // Once a field differs from what the grid on screen was drawn from, the status bar says so
    // before the Calculate's own status, which keeps its text; the next completed Calculate, or the
    // drawn value typed back, clears the mark. Without a grid on screen nothing is marked.
    void staleGridIsMarked_data() {
        QTest::addColumn<QString>("actions");
        // Actions are "calc", "help", "new", or name=value to type into a field.
        QTest::addColumn<QString>("stale"); // the mark's text, empty when hidden
        QTest::addColumn<QString>("status"); // a pattern for the whole status
        const QString solved = R"(Solved 4 speeds in \d+ ms)";
        QTest::newRow("no grid yet") << "V=350" << "" << "";
        QTest::newRow("drawn") << "calc" << "" << solved;
        QTest::newRow("edited") << "calc,V=350" << "Plots out of date: V changed since Calculate —" << solved;
        QTest::newRow("two fields, in table order")
            << "calc,graphs=5,ag=5" << "Plots out of date: ag, graphs changed since Calculate —" << solved;
        QTest::newRow("typed back") << "calc,V=350,V=300.0" << "" << solved;
        // 3e2 equals 300, so fields are compared by value, not by text.
        QTest::newRow("the same number") << "calc,V=3e2" << "" << solved;
        QTest::newRow("calculated again") << "calc,V=310,calc" << "" << solved;
        QTest::newRow("a refused Calculate keeps it")
            << "calc,e=0_,calc" << "Plots out of date: e changed since Calculate —" << solved;
        QTest::newRow("Help takes the grid away") << "calc,V=350,help" << "" << solved;
        QTest::newRow("a stopped series shows no grid")
            << "calc,b2=0,calc" << "" << R"(Stopped at V = 75\.0 m/s: .+)";
        // File → New restores the initial values, where graphs is 6, not the drawn 4, so graphs is
        // marked as changed.
        QTest::newRow("File → New") << "calc,new" << "Plots out of date: graphs changed since Calculate —" << "New wing: the initial values";
    }
    void staleGridIsMarked() {
        QFETCH(QString, actions);
        QFETCH(QString, stale);
        QFETCH(QString, status);
        auto app = shown_app();
        // Four graphs, so every "calc" in the table draws four speeds.
        app->entry("graphs")->setText("4");
        BoxWatcher watcher;
        StreamCapture err(std::cerr);
        // No SkipEmptyParts here: every row has at least one action.
        for (const QString& action : actions.split(',')) {
            if (action == "calc") QTest::mouseClick(button(app.get(), "Calculate"), Qt::LeftButton);
            else if (action == "help") QTest::mouseClick(button(app.get(), "Help"), Qt::LeftButton);
            else if (action == "new") app->findChild<QAction*>("new_wing")->trigger();
            else app->entry(action.section('=', 0, 0).toStdString())->setText(action.section('=', 1));
        }
        auto* mark = app->statusBar()->findChild<QLabel*>("stale");
        QVERIFY(mark);
        // A hidden mark counts as an empty text.
        QCOMPARE(mark->isVisible() ? mark->text() : QString(), stale);
        const QString shown = status_text(app.get());
        QVERIFY2(QRegularExpression(QRegularExpression::anchoredPattern(status)).match(shown).hasMatch(), qPrintable(shown));
        if (stale.isEmpty()) return;
        // Read before the status, left of it, in the part of the bar that tells the Calculate.
        auto* status_label = app->statusBar()->findChild<QLabel*>("status");
        // The mark sits wholly to the left of the status text.
        QVERIFY(mark->geometry().right() <= status_label->geometry().left());
        QCOMPARE(QAccessible::queryAccessibleInterface(mark)->text(QAccessible::Name), stale);
    }

    void aboutBoxNamesTheVersion() {
        auto app = shown_app();
        BoxWatcher watcher;
        app->findChild<QAction*>("about")->trigger();
        // Waits, because the box may appear only after the event loop runs.
        QTRY_COMPARE(watcher.boxes.size(), std::size_t(1));
        QCOMPARE(watcher.boxes[0].title, QString("About 3D Wing Divergence"));
        const QString text = watcher.boxes[0].text;
        QVERIFY2(text.contains("3D Wing Divergence"), qPrintable(text));
        // The version string comes from core/version.hpp.
        QVERIFY2(text.contains(QString("Version ") + wing::kVersion), qPrintable(text));
        QVERIFY2(text.contains("MIT"), qPrintable(text));
        QVERIFY2(text.contains("Galerkin"), qPrintable(text));
    }

    // Screen readers: the window with its title, every field named by its label, Tab in table order.
    void fieldsAreNamedByTheirLabels() {
        auto app = shown_app();
        QAccessibleInterface* window = QAccessible::queryAccessibleInterface(app.get());
        // The window is exposed to screen readers as a Window, named by its title.
        QCOMPARE(window->role(), QAccessible::Window);
        QCOMPARE(window->text(QAccessible::Name), QString("3D Wing Divergence"));
        QList<QLabel*> labels = app->findChildren<QLabel*>();
        for (std::size_t i = 0; i < kFormParamCount; ++i) {
            QLineEdit* field = GalerkinAppProbe::entries(*app)[i].second;
            // The label is built with an explicit length from the table's data and size.
            const QString label = QString::fromUtf8(kWingParams[i].label.data(), qsizetype(kWingParams[i].label.size()));
            QAccessibleInterface* named = QAccessible::queryAccessibleInterface(field);
            QCOMPARE(named->role(), QAccessible::EditableText);
            QCOMPARE(named->text(QAccessible::Name), label);
            // Exactly one QLabel must have this field as its buddy and carry the label text.
            const auto buddies = std::count_if(labels.begin(), labels.end(), [&](QLabel* l) { return l->buddy() == field && l->text() == label; });
            QCOMPARE(int(buddies), 1);
        }
        app->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(app.get()));
        GalerkinAppProbe::entries(*app)[0].second->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), GalerkinAppProbe::entries(*app)[0].second);
        // Tab from the first field visits every field in table order.
        for (std::size_t i = 1; i < kFormParamCount; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), GalerkinAppProbe::entries(*app)[i].second);
        }
        // After the last field, Tab continues through the four buttons from top to bottom.
        for (const char* next : {"Calculate", "Find Divergence speed", "Help", "Exit"}) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), button(app.get(), next));
        }
    }

    void unhandledFailureIsReportedAndTheLoopGoesOn() {
        // argc is unused here.
        int argc = 0;
        (void)argc;
        StreamCapture err(std::cerr);
        QObject target;
        // The throw happens inside a signal emitted from a timer callback, so it escapes into the
        // event loop rather than into the test.
        QObject::connect(&target, &QObject::objectNameChanged, [] { throw std::runtime_error("boom"); });
        // The timer's context is target, so the callback is dropped if target is destroyed before
        // it fires.
        QTimer::singleShot(0, &target, [&] { target.setObjectName("x"); });
        QTRY_VERIFY2(err.text().find("Unhandled failure: boom") != std::string::npos, err.text().c_str());
        // The loop goes on: a later call still runs.
        bool later = false;
        // A second callback still runs, which shows the event loop survived the exception.
        QTimer::singleShot(0, &target, [&] { later = true; });
        QTRY_VERIFY(later);
    }
};

int main(int argc, char** argv) {
    // The application object must exist before any widget is created, and qExec reads argc and
    // argv to choose which tests to run.
    WingApplication app(argc, argv);
    GalerkinAppTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "galerkin_app_test.moc"
