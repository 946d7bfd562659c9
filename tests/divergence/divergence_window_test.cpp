#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <fmt/format.h>
#include <qcustomplot.h>

#include "app/galerkin_app.h"
#include "app/wing_application.h"
#include "divergence/divergence_graph_window.h"
#include "divergence/divergence_window.h"
#include "gui_support.h"
#include "widgets/log_view.h"
#include "widgets/navigation_toolbar.h"
#include "widgets/plot_style.h"
#include "widgets/thinned_graph.h"

using namespace wing;
using wing::test::BoxWatcher;
using wing::test::StreamCapture;

namespace {

struct ThinnedProbe : ThinnedGraph {
    using ThinnedGraph::ThinnedGraph;
    QVector<QCPGraphData> markers() const {
        QVector<QCPGraphData> out;
        getOptimizedScatterData(&out, data()->constBegin(), data()->constEnd());
        return out;
    }
};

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
        QVERIFY(w->start_button()->x() < w->close_button()->x());
        QVERIFY(w->log_txt->geometry().bottom() < w->start_button()->y());
        QVERIFY(!w->current_sweep());
    }

    void shortSweepLogsEveryLineThenAnnouncesAndPlots() {
        auto app = make_app();
        app->entry("alpha_deg")->setText("1"); // the tip is negative at 1 m/s already
        DivergenceWindow* w = open_sweep_window(app.get());
        BoxWatcher watcher;
        QTest::mouseClick(w->start_button(), Qt::LeftButton);
        QTRY_VERIFY(w->findChild<DivergenceGraphWindow*>());
        QTRY_VERIFY(!w->sweep_running());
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
        QCOMPARE(w->V_list(), std::vector<double>{1.0});
        QCOMPARE(w->theta_list().size(), std::size_t(1));
        QVERIFY(w->theta_list()[0] < 0);
        auto* curve = w->findChild<DivergenceGraphWindow*>();
        QCOMPARE(curve->canvas()->graph(0)->data()->size(), 1);
    }

    void defaultSweepFinds324() {
        auto app = make_app();
        DivergenceWindow* w = open_sweep_window(app.get());
        BoxWatcher watcher;
        w->start_sweep();
        QTRY_VERIFY_WITH_TIMEOUT(w->findChild<DivergenceGraphWindow*>(), 10000);
        const auto log = lines(w);
        QCOMPARE(log.size(), std::size_t(1 + 1 + 324 + 2));
        QCOMPARE(log[325], std::string("V =   324.00 m/s   tip θ = ") + fmt::format("{:10.4f}°", w->theta_list().back()));
        QCOMPARE(log.back(), std::string("Divergence speed ≈ 324.00 m/s"));
        QCOMPARE(w->V_list().size(), std::size_t(324));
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
        DivergenceWindow* w = open_sweep_window(app.get());
        BoxWatcher watcher;
        w->start_sweep();
        w->start_sweep(); // the worker waits for its first hand-over: it is surely running
        QTRY_COMPARE(watcher.boxes.size(), std::size_t(1));
        QCOMPARE(watcher.boxes[0].title, QString("Busy"));
        QCOMPARE(watcher.boxes[0].text, QString("Sweep already running…"));
        QTest::qWait(50);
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
        DivergenceWindow* w = open_sweep_window(app.get());
        BoxWatcher watcher;
        w->start_sweep();
        if (accepted) {
            QTRY_VERIFY(w->findChild<DivergenceGraphWindow*>());
            QCOMPARE(watcher.boxes.at(0).title, QString("Divergence Speed"));
        } else {
            QCOMPARE(watcher.boxes.size(), std::size_t(1));
            QCOMPARE(watcher.boxes[0].title, QString("Input error"));
            QCOMPARE(watcher.boxes[0].text, QString("Non-numeric value in entries"));
            QCOMPARE(watcher.boxes[0].icon, QMessageBox::Critical);
            QVERIFY(!w->current_sweep());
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
        QTRY_VERIFY_WITH_TIMEOUT(a->findChild<DivergenceGraphWindow*>() && b->findChild<DivergenceGraphWindow*>(), 10000);
        QCOMPARE(a->log_txt->line_count(), std::size_t(328));
        QCOMPARE(b->log_txt->line_count(), std::size_t(5));
        QCOMPARE(a->findChildren<DivergenceGraphWindow*>().size(), 1);
        QCOMPARE(b->findChildren<DivergenceGraphWindow*>().size(), 1);
        QCOMPARE(watcher.boxes.size(), std::size_t(2));
    }

    void closingMidSweepShowsNothingMore() {
        auto app = make_app();
        zero_load(app.get());
        QPointer<DivergenceWindow> w = open_sweep_window(app.get());
        BoxWatcher watcher;
        w->start_sweep();
        const auto sweep = w->current_sweep();
        QTRY_VERIFY(w->log_txt->line_count() > 100);
        w->close();
        QTRY_VERIFY(!w);
        QTRY_VERIFY(!sweep->running.load()); // ended at its next hand-over
        QTest::qWait(50);
        QVERIFY(watcher.boxes.empty());
        QVERIFY(app->findChildren<DivergenceGraphWindow*>().isEmpty());
    }

    void closingWhileTheBoxIsOpenOpensNoCurve() {
        auto app = make_app();
        app->entry("alpha_deg")->setText("1");
        QPointer<DivergenceWindow> w = open_sweep_window(app.get());
        w->start_sweep();
        const auto sweep = w->current_sweep();
        // The box runs its own event loop: close the sweep window from inside it, then dismiss it.
        bool handled = false;
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || handled) return;
            handled = true;
            QVERIFY(w);
            w->close();
            box->done(QMessageBox::Ok);
        });
        poll.start();
        QTRY_VERIFY(handled);
        QTRY_VERIFY(!w);
        QTRY_VERIFY(!sweep->running.load());
        QVERIFY(app->findChildren<DivergenceGraphWindow*>().isEmpty());
    }

    void curveWindowsKeepTheirOwnCopies() {
        auto app = make_app();
        app->entry("alpha_deg")->setText("1");
        DivergenceWindow* w = open_sweep_window(app.get());
        BoxWatcher watcher;
        w->start_sweep();
        QTRY_VERIFY(w->findChild<DivergenceGraphWindow*>());
        QTRY_VERIFY(!w->sweep_running());
        auto* first = w->findChild<DivergenceGraphWindow*>();
        app->entry("alpha_deg")->setText("4.0");
        w->start_sweep();
        QTRY_COMPARE_WITH_TIMEOUT(w->findChildren<DivergenceGraphWindow*>().size(), 2, 10000);
        QTRY_VERIFY(!w->sweep_running());
        QCOMPARE(first->canvas()->graph(0)->data()->size(), 1);
        QCOMPARE(w->V_list().size(), std::size_t(324));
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
        QTRY_VERIFY(!w->sweep_running());
        QTest::qWait(30);
        QCOMPARE(lines(w).size(), std::size_t(2)); // Ready, Starting
        QVERIFY(watcher.boxes.empty());
        QVERIFY(!w->findChild<DivergenceGraphWindow*>());
        QVERIFY2(err.text().find("Divergence sweep stopped: ") != std::string::npos, err.text().c_str());
        // Idle again: a new Start sweeps.
        app->entry("b2")->setText("5.0");
        app->entry("alpha_deg")->setText("1");
        w->start_sweep();
        QTRY_VERIFY(w->findChild<DivergenceGraphWindow*>());
    }

    void markersAreThinnedToOnePerPixel() {
        QCustomPlot plot;
        plot.resize(600, 400);
        auto* graph = new ThinnedProbe(plot.xAxis, plot.yAxis);
        graph->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCircle, 5));
        QVector<QCPGraphData> flat;
        for (int i = 1; i <= 1'000'000; ++i) flat.append(QCPGraphData(i, 0.0));
        graph->data()->set(flat, true);
        plot.xAxis->setRange(0, 1'000'001);
        plot.yAxis->setRange(-1, 1);
        plot.replot();
        const auto kept = graph->markers();
        const int columns = plot.axisRect()->rect().width() + 2 * 7;
        QVERIFY2(kept.size() > 100 && kept.size() <= columns, qPrintable(QString::number(kept.size())));
        QCOMPARE(kept.front().key, 1.0);
        // Points far apart are all kept; NaN is dropped.
        graph->data()->set({QCPGraphData(1, -0.5), QCPGraphData(2e5, 0.5), QCPGraphData(5e5, qQNaN()),
                            QCPGraphData(9e5, 0.0)}, true);
        QCOMPARE(graph->markers().size(), 3);
    }

    void logViewWrapsLongLinesAtWords() {
        const auto rows = LogView::wrap("alpha beta gamma delta", 11);
        QCOMPARE(rows.size(), std::size_t(2));
        QCOMPARE(std::string(rows[0]), std::string("alpha beta"));
        QCOMPARE(std::string(rows[1]), std::string("gamma delta"));
        QCOMPARE(LogView::wrap("abcdefghij", 4).size(), std::size_t(3));
        QCOMPARE(std::string(LogView::wrap("θθθθ θθ", 4)[1]), std::string("θθ"));
        LogView view;
        view.resize(200, 100);
        view.append_line(std::string(300, 'x'));
        view.append_line("short");
        QCOMPARE(view.line_count(), std::size_t(2));
        QCOMPARE(view.text(), QString::fromStdString(std::string(300, 'x') + "\nshort\n"));
        // Ctrl+C copies the whole log.
        QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), view.text());
    }
};

int main(int argc, char** argv) {
    WingApplication app(argc, argv);
    DivergenceWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "divergence_window_test.moc"
