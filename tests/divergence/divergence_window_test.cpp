#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>
#include <cmath>
#include <fmt/format.h>
#include <qcustomplot.h>
#include <system_error>
#include <thread>

#include "app/galerkin_app.h"
#include "app/wing_application.h"
#include "divergence/divergence_graph_window.h"
#include "divergence/divergence_window.h"
#include "gui_support.h"
#include "widgets/log_view.h"
#include "widgets/navigation_toolbar.h"
#include "widgets/plot_style.h"

using namespace wing;
using wing::test::BoxWatcher;
using wing::test::StreamCapture;

namespace {

// How long a test waits for a sweep or a window before it gives up: far beyond what any of them
// takes, so that a loaded machine never fails a test; speed is measured by the benchmarks.
constexpr int kPatience = 60'000; // ms

std::unique_ptr<GalerkinApp> make_app() {
    wing::test::provide_logo(false);
    StreamCapture quiet(std::cout);
    auto app = std::make_unique<GalerkinApp>();
    app->show();
    return app;
}

DivergenceWindow* open_sweep_window(GalerkinApp* app) {
    const auto before = app->findChildren<DivergenceWindow*>();
    app->open_divergence_window();
    for (auto* w : app->findChildren<DivergenceWindow*>())
        if (!before.contains(w)) return w;
    return nullptr;
}

std::vector<std::string> lines(const DivergenceWindow* w) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < w->log_txt->line_count(); ++i) out.push_back(w->log_txt->line(i));
    return out;
}

// A sweep window whose first worker thread cannot be started, as when the system has no thread
// left to give; later ones start as usual.
class StartFailsOnce : public DivergenceWindow {
public:
    using DivergenceWindow::DivergenceWindow;
    int failures = 0;

private:
    void start_worker_thread(std::function<void()> body) override {
        if (failures++ == 0)
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again), "no thread");
        std::thread(std::move(body)).detach();
    }
};

// A sweep window whose workers a test can count and watch end: one flag per started worker, set
// once its body has returned. The flags are shared, so a test keeps them after the window is gone.
class WatchedWorkers : public DivergenceWindow {
public:
    using DivergenceWindow::DivergenceWindow;
    std::vector<std::shared_ptr<std::atomic<bool>>> ended;

private:
    void start_worker_thread(std::function<void()> body) override {
        auto done = std::make_shared<std::atomic<bool>>(false);
        std::thread([body = std::move(body), done] {
            body();
            done->store(true);
        }).detach();
        ended.push_back(std::move(done));
    }
};

WatchedWorkers* open_watched_window(GalerkinApp* app) {
    auto* w = new WatchedWorkers(app, [app] { return app->form_texts(); });
    w->show();
    return w;
}

QPushButton* start_button(const DivergenceWindow* w) { return w->findChild<QPushButton*>("start"); }

// The series of the last sweep, once its worker has ended.
SweepSeries series_of(const DivergenceWindow* w) {
    const auto series = w->last_series();
    if (!series) qFatal("the sweep is still running");
    return *series;
}

void zero_load(GalerkinApp* app) {
    app->entry("Cmac")->setText("0");
    app->entry("alpha_deg")->setText("0");
}

} // namespace

class DivergenceWindowTest : public QObject {
    Q_OBJECT
private slots:
    void windowLayout() {
        auto app = make_app();
        DivergenceWindow* w = open_sweep_window(app.get());
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QCOMPARE(w->windowTitle(), QString("Find Divergence Speed"));
        QCOMPARE(w->size(), QSize(700, 500));
        QCOMPARE(w->minimumSize(), QSize(600, 400));
        QCOMPARE(w->parentWidget(), app.get());
        QCOMPARE(lines(w), std::vector<std::string>{"Ready – press Start to sweep from 1 m/s upwards."});
        QCOMPARE(start_button(w)->text(), QString("Start"));
        QVERIFY(start_button(w)->x() < w->close_button()->x());
        QVERIFY(w->log_txt->geometry().bottom() < start_button(w)->y());
        QVERIFY(!w->sweep_running());
        QVERIFY(series_of(w).V_list.empty());
    }

    void shortSweepLogsEveryLineThenAnnouncesAndPlots() {
        auto app = make_app();
        app->entry("alpha_deg")->setText("1"); // the tip is negative at 1 m/s already
        DivergenceWindow* w = open_sweep_window(app.get());
        BoxWatcher watcher;
        QTest::mouseClick(start_button(w), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(w->findChild<DivergenceGraphWindow*>(), kPatience);
        QTRY_VERIFY_WITH_TIMEOUT(!w->sweep_running(), kPatience);
        const auto log = lines(w);
        QCOMPARE(log.size(), std::size_t(5));
        QCOMPARE(log[1], std::string("Starting divergence-speed sweep …"));
        QCOMPARE(log[2], std::string("V =     1.00 m/s   tip θ =    -0.0000°"));
        QCOMPARE(log[3], std::string(">>> DIVERGENCE SPEED FOUND <<<"));
        QCOMPARE(log[4], std::string("Divergence speed ≈ 1.00 m/s"));
        QCOMPARE(watcher.boxes.size(), std::size_t(1));
        QCOMPARE(watcher.boxes[0].title, QString("Divergence Speed"));
        QCOMPARE(watcher.boxes[0].text, QString("Divergence speed ≈ 1.00 m/s"));
        QCOMPARE(watcher.boxes[0].icon, QMessageBox::Information);
        const SweepSeries series = series_of(w);
        QCOMPARE(series.V_list, std::vector<double>{1.0});
        QCOMPARE(series.theta_list.size(), std::size_t(1));
        QVERIFY(series.theta_list[0] < 0);
        auto* curve = w->findChild<DivergenceGraphWindow*>();
        QCOMPARE(curve->canvas()->graph(0)->data()->size(), 1);
    }

    // Whose window each box of a sweep belongs to. The sweep window's own boxes belong to the main
    // window, as the program's description has it (modal to the main window alone, so the sweep
    // window can still be closed under the result); a box of the curve window's figure belongs to the
    // curve window, so the window system keeps it over that window instead of raising the main one.
    void boxesBelongToTheirWindow_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("owner");
        QTest::newRow("entry refused") << "refused" << "Input error" << "main";
        QTest::newRow("divergence found") << "found" << "Divergence Speed" << "main";
        QTest::newRow("curve not saved") << "save curve" << "Save error" << "curve";
    }
    void boxesBelongToTheirWindow() {
        QFETCH(QString, action);
        QFETCH(QString, title);
        QFETCH(QString, owner);
        auto app = make_app();
        if (action == "refused") app->entry("t")->setText("thin");
        if (action == "found") app->entry("alpha_deg")->setText("1"); // one step, then the box
        DivergenceWindow* w = open_sweep_window(app.get());
        QVERIFY(QTest::qWaitForWindowExposed(w));
        DivergenceGraphWindow* curve = nullptr;
        if (action == "save curve") {
            curve = new DivergenceGraphWindow(w, {1.0, 2.0}, {0.5, -0.5});
            curve->show();
            QVERIFY(QTest::qWaitForWindowExposed(curve));
        }

        std::vector<std::pair<QString, QWidget*>> seen;
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&seen] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
                dialog->selectFile("curve.unknown"); // a type the figure cannot be saved as
                static_cast<QDialog*>(dialog)->accept();
            } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                seen.emplace_back(box->windowTitle(), box->parentWidget());
                box->done(QMessageBox::Ok);
            }
        });
        answer.start(5);
        if (curve) curve->toolbar()->save_figure();
        else w->start_sweep();
        QTRY_COMPARE_WITH_TIMEOUT(seen.size(), std::size_t(1), kPatience);
        QTRY_VERIFY_WITH_TIMEOUT(!w->sweep_running(), kPatience);
        QCOMPARE(seen[0].first, title);
        QCOMPARE(seen[0].second, owner == "main" ? static_cast<QWidget*>(app.get()) : curve);
    }

    void defaultSweepFinds324() {
        auto app = make_app();
        DivergenceWindow* w = open_sweep_window(app.get());
        BoxWatcher watcher;
        w->start_sweep();
        QTRY_VERIFY_WITH_TIMEOUT(w->findChild<DivergenceGraphWindow*>(), kPatience);
        QTRY_VERIFY_WITH_TIMEOUT(!w->sweep_running(), kPatience);
        const SweepSeries series = series_of(w);
        const auto log = lines(w);
        QCOMPARE(log.size(), std::size_t(1 + 1 + 324 + 2));
        QCOMPARE(log[325], std::string("V =   324.00 m/s   tip θ = ") + fmt::format("{:10.4f}°", series.theta_list.back()));
        QCOMPARE(log.back(), std::string("Divergence speed ≈ 324.00 m/s"));
        QCOMPARE(series.V_list.size(), std::size_t(324));
        auto* curve = w->findChild<DivergenceGraphWindow*>();
        QCOMPARE(curve->windowTitle(), QString("Divergence Speed – θ(V) curve"));
        QCOMPARE(curve->size(), QSize(700, 500));
        QCOMPARE(curve->minimumSize(), QSize(600, 400));
        QCPGraph* g = curve->canvas()->graph(0);
        QCOMPARE(g->data()->size(), 324);
        QCOMPARE(g->pen().color(), QColor("crimson"));
        QCOMPARE(g->pen().widthF(), points_to_pixels(curve->canvas(), 3.0));
        QCOMPARE(g->scatterStyle().shape(), QCPScatterStyle::ssCircle);
        QCOMPARE(g->scatterStyle().size(), points_to_pixels(curve->canvas(), 4.0));
        QVERIFY(g->adaptiveSampling());
        QCOMPARE(curve->canvas()->xAxis->label(), QString("V [m/s]"));
        QCOMPARE(curve->canvas()->yAxis->label(), QString("θ [°]"));
        QVERIFY(curve->close_button()->geometry().bottom() < curve->toolbar()->geometry().top());
        QVERIFY(curve->canvas()->geometry().bottom() < curve->close_button()->geometry().top());
    }

    void startWhileRunningIsBusy() {
        auto app = make_app();
        zero_load(app.get());
        WatchedWorkers* w = open_watched_window(app.get());
        BoxWatcher watcher;
        w->start_sweep();
        QCOMPARE(w->ended.size(), std::size_t(1));
        w->start_sweep(); // the worker waits for its first hand-over: it is surely running
        QTRY_COMPARE_WITH_TIMEOUT(watcher.boxes.size(), std::size_t(1), kPatience);
        QCOMPARE(watcher.boxes[0].title, QString("Busy"));
        QCOMPARE(watcher.boxes[0].text, QString("Sweep already running…"));
        // No second worker: the window still runs the first sweep, which goes on logging.
        QCOMPARE(w->ended.size(), std::size_t(1));
        QVERIFY(w->sweep_running());
        QVERIFY(!w->ended[0]->load());
        QVERIFY(!w->last_series()); // not handed out while the worker writes it
        const std::size_t logged = w->log_txt->line_count();
        QTRY_VERIFY_WITH_TIMEOUT(w->log_txt->line_count() > logged + 10, kPatience);
        const auto log = lines(w);
        QCOMPARE(std::count(log.begin(), log.end(), std::string("Starting divergence-speed sweep …")), 1);
        w->close(); // ends the long sweep at its next hand-over
    }

    void formMustHoldNumbers_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("empty graphs") << "graphs" << "" << false;
        QTest::newRow("V not a number") << "V" << "fast" << false;
        QTest::newRow("graphs 0") << "graphs" << "0" << true;
        QTest::newRow("graphs 100") << "graphs" << "100" << true;
    }

    void formMustHoldNumbers() {
        QFETCH(QString, key);
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        auto app = make_app();
        app->entry(key.toStdString())->setText(text);
        app->entry("alpha_deg")->setText("1");
        WatchedWorkers* w = open_watched_window(app.get());
        BoxWatcher watcher;
        w->start_sweep();
        if (accepted) {
            QTRY_VERIFY_WITH_TIMEOUT(w->findChild<DivergenceGraphWindow*>(), kPatience);
            QCOMPARE(watcher.boxes.at(0).title, QString("Divergence Speed"));
        } else {
            QCOMPARE(watcher.boxes.size(), std::size_t(1));
            QCOMPARE(watcher.boxes[0].title, QString("Input error"));
            QCOMPARE(watcher.boxes[0].text, QString("Non-numeric value in entries"));
            QCOMPARE(watcher.boxes[0].icon, QMessageBox::Critical);
            QVERIFY(w->ended.empty()); // no worker was started
            QVERIFY(!w->sweep_running());
            QCOMPARE(w->log_txt->line_count(), std::size_t(1));
        }
    }

    void twoWindowsSweepSideBySide() {
        auto app = make_app();
        DivergenceWindow* a = open_sweep_window(app.get());
        app->entry("alpha_deg")->setText("1");
        DivergenceWindow* b = open_sweep_window(app.get());
        BoxWatcher watcher;
        b->start_sweep(); // reads alpha 1: one step
        app->entry("alpha_deg")->setText("4.0");
        a->start_sweep(); // reads the defaults: 324 steps
        QTRY_VERIFY_WITH_TIMEOUT(a->findChild<DivergenceGraphWindow*>() && b->findChild<DivergenceGraphWindow*>(), kPatience);
        QCOMPARE(a->log_txt->line_count(), std::size_t(328));
        QCOMPARE(b->log_txt->line_count(), std::size_t(5));
        QCOMPARE(a->findChildren<DivergenceGraphWindow*>().size(), 1);
        QCOMPARE(b->findChildren<DivergenceGraphWindow*>().size(), 1);
        QCOMPARE(watcher.boxes.size(), std::size_t(2));
    }

    void closingMidSweepShowsNothingMore() {
        auto app = make_app();
        zero_load(app.get());
        QPointer<WatchedWorkers> w = open_watched_window(app.get());
        BoxWatcher watcher;
        w->start_sweep();
        const auto sweep_ended = w->ended.at(0);
        QTRY_VERIFY_WITH_TIMEOUT(w->log_txt->line_count() > 100, kPatience);
        w->close();
        QTRY_VERIFY_WITH_TIMEOUT(!w, kPatience);
        // Ended at its next hand-over. Every hand-over is waited for, so once the worker has ended
        // nothing of it can still be on its way to the screen.
        QTRY_VERIFY_WITH_TIMEOUT(sweep_ended->load(), kPatience);
        QVERIFY(watcher.boxes.empty());
        QVERIFY(app->findChildren<DivergenceGraphWindow*>().isEmpty());
    }

    // The "Divergence Speed" box waits for the user and blocks the main window, but not the sweep
    // window: a user closes it there, through the window system as a real press or key does, and
    // no curve window opens once the box has been dismissed.
    void closingUnderTheResultBox_data() {
        QTest::addColumn<bool>("by_key");
        QTest::newRow("press on Close") << false;
        QTest::newRow("Space on the focused Close") << true;
    }

    void closingUnderTheResultBox() {
        QFETCH(bool, by_key);
        auto app = make_app();
        app->entry("alpha_deg")->setText("1"); // one step, then the box
        QPointer<WatchedWorkers> w = open_watched_window(app.get());
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QPushButton* find = nullptr;
        for (auto* b : app->findChildren<QPushButton*>())
            if (b->text() == "Find Divergence speed") find = b;
        QVERIFY(find);
        w->start_sweep();
        const auto sweep_ended = w->ended.at(0);

        // The box runs its own event loop: act from inside it, then dismiss it.
        struct Seen {
            bool handled = false;
            QString title;
            bool main_blocked = false, closed_under_box = false;
        } seen;
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || seen.handled) return;
            seen.handled = true;
            seen.title = box->windowTitle();
            // A press on the main window's button opens nothing while the box is up.
            const int sweeps = int(app->findChildren<DivergenceWindow*>().size());
            QTest::mouseClick(app->windowHandle(), Qt::LeftButton, {}, find->mapTo(app.get(), find->rect().center()));
            seen.main_blocked = int(app->findChildren<DivergenceWindow*>().size()) == sweeps;
            if (w) {
                if (by_key) {
                    w->close_button()->setFocus();
                    QTest::keyClick(w->windowHandle(), Qt::Key_Space);
                } else {
                    QTest::mouseClick(w->windowHandle(), Qt::LeftButton, {},
                                      w->close_button()->mapTo(w, w->close_button()->rect().center()));
                }
            }
            seen.closed_under_box = !w || !w->isVisible();
            box->done(QMessageBox::Ok);
        });
        poll.start();
        QTRY_VERIFY_WITH_TIMEOUT(seen.handled, kPatience);
        QCOMPARE(seen.title, QString("Divergence Speed"));
        QVERIFY(seen.main_blocked);
        QVERIFY(seen.closed_under_box);
        QTRY_VERIFY_WITH_TIMEOUT(!w, kPatience);
        QTRY_VERIFY_WITH_TIMEOUT(sweep_ended->load(), kPatience);
        QVERIFY(app->findChildren<DivergenceGraphWindow*>().isEmpty());
        QCOMPARE(app->findChildren<DivergenceWindow*>().size(), 0);
    }

    // A thread that cannot be started leaves the window idle, reported on standard error as any
    // unhandled failure; the next Start sweeps.
    void failureToStartTheWorkerLeavesTheWindowIdle() {
        auto app = make_app();
        app->entry("alpha_deg")->setText("1");
        auto* w = new StartFailsOnce(app.get(), [&app] { return app->form_texts(); });
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        BoxWatcher watcher;
        {
            StreamCapture err(std::cerr);
            QTest::mouseClick(start_button(w), Qt::LeftButton);
            // Caught at the edge of the button's action, before it could cross Qt: one line.
            const std::string printed = err.text();
            QVERIFY2(printed.rfind("Unhandled failure in Start: ", 0) == 0, printed.c_str());
            QCOMPARE(int(std::count(printed.begin(), printed.end(), '\n')), 1);
        }
        QCOMPARE(w->failures, 1);
        QVERIFY(!w->sweep_running());
        QVERIFY(series_of(w).V_list.empty());
        QVERIFY(watcher.boxes.empty());
        QTest::mouseClick(start_button(w), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(w->findChild<DivergenceGraphWindow*>(), kPatience);
        QCOMPARE(watcher.boxes.size(), std::size_t(1));
        QCOMPARE(watcher.boxes[0].title, QString("Divergence Speed")); // not "Busy"
        QTRY_VERIFY_WITH_TIMEOUT(!w->sweep_running(), kPatience);
    }

    // Every point whose value the plot can hold is inside the automatic ranges and drawn at its
    // place, however large against the span; values beyond the plot's limits leave the rest intact.
    void curveShowsEveryPointItCan_data() {
        QTest::addColumn<QVector<double>>("tips");
        const double inf = qInf(), nan = qQNaN();
        QTest::newRow("one step at -9.4e8") << QVector<double>{-9.4e8};
        QTest::newRow("one step at -9.4e201") << QVector<double>{-9.4e201};
        QTest::newRow("one step near the plot's limit") << QVector<double>{-9.9e249};
        QTest::newRow("both signs near the plot's limit") << QVector<double>{-4e249, 4e249};
        QTest::newRow("huge twists a step apart") << QVector<double>{1e15, 1e15 + 1, 1e15 + 2};
        QTest::newRow("tiny twists") << QVector<double>{1e-300, 2e-300};
        QTest::newRow("zero everywhere") << QVector<double>{0.0, -0.0, 0.0};
        QTest::newRow("a twist beyond the plot's limit") << QVector<double>{100.0, 1e300, 200.0};
        QTest::newRow("infinite and not a number") << QVector<double>{1.0, inf, nan, -inf, 2.0};
        QTest::newRow("plain sweep") << QVector<double>{0.5, 0.25, -0.25};
    }

    void curveShowsEveryPointItCan() {
        QFETCH(QVector<double>, tips);
        QWidget owner;
        std::vector<double> speeds;
        for (int i = 1; i <= tips.size(); ++i) speeds.push_back(i);
        auto* curve = new DivergenceGraphWindow(&owner, speeds, std::vector<double>(tips.begin(), tips.end()));
        curve->show();
        QVERIFY(QTest::qWaitForWindowExposed(curve));
        QCustomPlot* canvas = curve->canvas();
        canvas->replot();
        const QImage image = canvas->toPixmap().toImage();
        const QRect area = canvas->axisRect()->rect();
        int drawn = 0;
        for (std::size_t i = 0; i < speeds.size(); ++i) {
            const double v = speeds[i], tip = tips[int(i)];
            if (!std::isfinite(tip) || std::abs(tip) >= QCPRange::maxRange) continue;
            const QString where = QString("V = %1, tip = %2, ranges %3…%4, %5…%6")
                                      .arg(v).arg(tip).arg(canvas->xAxis->range().lower).arg(canvas->xAxis->range().upper)
                                      .arg(canvas->yAxis->range().lower).arg(canvas->yAxis->range().upper);
            QVERIFY2(canvas->xAxis->range().contains(v), qPrintable(where));
            QVERIFY2(canvas->yAxis->range().contains(tip), qPrintable(where));
            const QPoint at(int(std::lround(canvas->xAxis->coordToPixel(v))), int(std::lround(canvas->yAxis->coordToPixel(tip))));
            QVERIFY2(area.contains(at), qPrintable(where));
            QVERIFY2(image.pixelColor(at) == QColor("crimson"), qPrintable(where + " colour " + image.pixelColor(at).name()));
            ++drawn;
        }
        QVERIFY(drawn > 0);
    }

    void curveWindowsKeepTheirOwnCopies() {
        auto app = make_app();
        app->entry("alpha_deg")->setText("1");
        DivergenceWindow* w = open_sweep_window(app.get());
        BoxWatcher watcher;
        w->start_sweep();
        QTRY_VERIFY_WITH_TIMEOUT(w->findChild<DivergenceGraphWindow*>(), kPatience);
        QTRY_VERIFY_WITH_TIMEOUT(!w->sweep_running(), kPatience);
        auto* first = w->findChild<DivergenceGraphWindow*>();
        app->entry("alpha_deg")->setText("4.0");
        w->start_sweep();
        QTRY_COMPARE_WITH_TIMEOUT(w->findChildren<DivergenceGraphWindow*>().size(), 2, kPatience);
        QTRY_VERIFY_WITH_TIMEOUT(!w->sweep_running(), kPatience);
        QCOMPARE(first->canvas()->graph(0)->data()->size(), 1);
        QCOMPARE(series_of(w).V_list.size(), std::size_t(324));
        // The log keeps the first sweep's lines above the second's.
        QCOMPARE(w->log_txt->line_count(), std::size_t(5 + 1 + 324 + 2));
    }

    void solverFailureEndsTheSweepQuietly() {
        auto app = make_app();
        app->entry("b2")->setText("0");
        DivergenceWindow* w = open_sweep_window(app.get());
        BoxWatcher watcher;
        StreamCapture err(std::cerr);
        w->start_sweep();
        // The worker has ended, and it waited for each of its hand-overs: the log is complete.
        QTRY_VERIFY_WITH_TIMEOUT(!w->sweep_running(), kPatience);
        QCOMPARE(lines(w).size(), std::size_t(2)); // Ready, Starting
        QVERIFY(watcher.boxes.empty());
        QVERIFY(!w->findChild<DivergenceGraphWindow*>());
        QVERIFY2(err.text().find("Divergence sweep stopped: ") != std::string::npos, err.text().c_str());
        // Idle again: a new Start sweeps.
        app->entry("b2")->setText("5.0");
        app->entry("alpha_deg")->setText("1");
        w->start_sweep();
        QTRY_VERIFY_WITH_TIMEOUT(w->findChild<DivergenceGraphWindow*>(), kPatience);
    }
};

int main(int argc, char** argv) {
    WingApplication app(argc, argv);
    DivergenceWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "divergence_window_test.moc"
