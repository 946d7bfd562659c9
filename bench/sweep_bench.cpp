// The divergence sweep side by side with the bare cost of a worker → GUI hand-over:
//  1. a worker hands 200 000 empty actions to the GUI thread, waiting for each (before and after 2.),
//     by the blocking helper and by the hand-over a sweep step uses (which waits awake);
//  2. a sweep with zero load runs all 1 000 000 steps in a real sweep window, every line logged,
//     while a 10 ms timer on the GUI thread measures how long the GUI is kept from its events (the
//     GUI thread runs its event loop as the program does, sleeping when it has nothing to do);
//  3. what a step adds to the bare hand-over, piece by piece in thread CPU time: the worker's solve
//     and line, the GUI thread's append and its repaint of the log once a frame;
//  4. the curve window of that sweep (1 000 000 points): time to open, and to redraw after a zoom
//     and a pan.
// The machine may be shared: compare the step with the hand-over of the same run, never across runs,
// and take the median of several runs.
// Run: QT_QPA_PLATFORM=offscreen build/bench/sweep_bench   (or under xvfb-run without the variable)
#include <QEventLoop>
#include <QLineEdit>
#include <QTest>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <qcustomplot.h>
#include <thread>
#include <time.h>

#include "app/galerkin_app.h"
#include "app/wing_application.h"
#include "bench_support.h"
#include "divergence/divergence_graph_window.h"
#include "divergence/divergence_window.h"
#include "widgets/gui_thread.h"
#include "widgets/log_view.h"
#include "core/sweep.hpp"

using namespace wing;
using wing::bench::Clock;
using wing::bench::ms_since;

namespace {

// Measures the longest gap between the ticks of a 10 ms timer on the GUI thread; the last gap, which
// holds whatever ended the run (the curve window opening), is kept apart.
struct TickMonitor {
    QTimer timer;
    Clock::time_point last = Clock::now();
    double worst_ms = 0, last_gap_ms = 0;
    TickMonitor() {
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            const auto now = Clock::now();
            worst_ms = std::max(worst_ms, last_gap_ms);
            last_gap_ms = std::chrono::duration<double, std::milli>(now - last).count();
            last = now;
        });
    }
    void start() {
        last = Clock::now();
        worst_ms = last_gap_ms = 0;
        timer.start();
    }
    // Closes the last gap at the end of the run.
    void stop() {
        timer.stop();
        last_gap_ms = std::max(last_gap_ms, std::chrono::duration<double, std::milli>(Clock::now() - last).count());
    }
};

// Counts the paints of the widgets it watches.
struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        paints += e->type() == QEvent::Paint;
        return false;
    }
};

// Runs the GUI thread's event loop as the program does, sleeping while there is nothing to do, until
// `finished()` holds (looked at every 5 ms). A loop of processEvents calls would instead keep the GUI
// thread polling without ever sleeping, which flatters every hand-over.
template <typename Finished>
void run_event_loop_until(Finished finished) {
    QEventLoop loop;
    QTimer check;
    check.setInterval(5);
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (finished()) loop.quit();
    });
    check.start();
    if (!finished()) loop.exec();
}

// The mean time of `count` empty hand-overs: by the blocking helper, or (then_too) by the one a
// sweep step uses, whose caller waits awake and is released before a second action runs.
double bare_handover_us(int count, bool then_too = false) {
    std::atomic<bool> done{false};
    const auto start = Clock::now();
    std::thread worker([&] {
        for (int i = 0; i < count; ++i) {
            if (then_too) run_on_gui_thread([] {}, [] {});
            else run_on_gui_thread([] {});
        }
        done = true;
    });
    run_event_loop_until([&] { return done.load(); });
    worker.join();
    return ms_since(start) * 1000.0 / count;
}

// CPU time of the calling thread, in microseconds: unlike the wall clock, it does not count the
// time that other processes on a busy machine take from this one.
double thread_cpu_us() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e6 + ts.tv_nsec / 1e3;
}

} // namespace

int main(int argc, char** argv) {
    WingApplication app(argc, argv);
    auto* main_window = new GalerkinApp;
    main_window->show();
    (void)QTest::qWaitForWindowExposed(main_window);

    const double bare_us = bare_handover_us(200'000);
    const double awake_us = bare_handover_us(200'000, true);
    std::printf("bare hand-over (empty action, worker waits):  %7.2f us\n", bare_us);
    std::printf("bare step hand-over (waits awake, then part): %7.2f us\n", awake_us);

    main_window->entry("Cmac")->setText("0");
    main_window->entry("alpha_deg")->setText("0");
    main_window->open_divergence_window();
    auto* sweep = main_window->findChild<DivergenceWindow*>();
    (void)QTest::qWaitForWindowExposed(sweep);
    const double rss_before = wing::bench::rss_mib();

    PaintCounter log_paints, bar_paints;
    sweep->log_txt->viewport()->installEventFilter(&log_paints);
    sweep->log_txt->verticalScrollBar()->installEventFilter(&bar_paints);
    TickMonitor ticks;
    ticks.start();
    const auto start = Clock::now();
    sweep->start_sweep();
    // The same event loop as while timing the bare hand-over: the worker ends once the curve window
    // is open.
    run_event_loop_until([&] { return !sweep->sweep_running(); });
    const double sweep_ms = ms_since(start);
    ticks.stop();
    auto* curve = sweep->findChild<DivergenceGraphWindow*>();
    const SweepSeries series = *sweep->last_series();
    sweep->log_txt->viewport()->removeEventFilter(&log_paints);
    sweep->log_txt->verticalScrollBar()->removeEventFilter(&bar_paints);
    const double step_us = sweep_ms * 1000.0 / 1'000'000;
    // The machine's load may change during the sweep: the hand-over is timed again after it, and
    // the step is set against the mean of both.
    const double bare_after_us = bare_handover_us(200'000);
    const double awake_after_us = bare_handover_us(200'000, true);
    const double floor_us = (bare_us + bare_after_us) / 2;
    const double awake_floor_us = (awake_us + awake_after_us) / 2;
    std::printf("bare hand-over after the sweep:               %7.2f us\n", bare_after_us);
    std::printf("bare step hand-over after the sweep:          %7.2f us\n", awake_after_us);
    std::printf("sweep, zero load, 1 000 000 steps:           %7.2f s, %.2f us per step = %.2f x the bare hand-over (target <= 1.2)\n",
                sweep_ms / 1000, step_us, step_us / floor_us);
    std::printf("                                              = %.2f x the bare step hand-over\n", step_us / awake_floor_us);
    std::printf("paints during the sweep: log %d, scroll bar %d\n", log_paints.paints, bar_paints.paints);
    std::printf("log lines kept:                               %zu\n", sweep->log_txt->line_count());
    std::printf("worst gap between 10 ms GUI ticks:            %7.1f ms (target < 100), then %.1f ms as the curve window opens\n",
                ticks.worst_ms, ticks.last_gap_ms);

    // What a step adds to the hand-over, piece by piece, on one thread and in the thread's own CPU
    // time, so that the figures hold however busy the machine is: the worker's solve and its line,
    // the GUI thread's append, and the repaint that the log does once per frame.
    {
        const auto tip_at = solver_tip(std::get<WingParams>(main_window->read_form()));
        constexpr int n = 200'000;
        std::string line;
        double checksum = 0;
        auto t = thread_cpu_us();
        for (int i = 1; i <= n; ++i) checksum += tip_at(double(i));
        const double solve_us = (thread_cpu_us() - t) / n;
        t = thread_cpu_us();
        for (int i = 1; i <= n; ++i) {
            format_step_line(line, double(i), checksum + 1e-3 * i);
            checksum += double(line.size());
        }
        const double line_us = (thread_cpu_us() - t) / n;
        t = thread_cpu_us();
        for (int i = 1; i <= n; ++i) sweep->log(std::string_view(line));
        const double append_us = (thread_cpu_us() - t) / n;
        constexpr int frames = 300;
        t = thread_cpu_us();
        for (int i = 0; i < frames; ++i) sweep->log_txt->viewport()->repaint();
        const double frame_us = (thread_cpu_us() - t) / frames;
        std::printf("per step, worker: solve, line:                %7.3f us, %.3f us%s\n", solve_us, line_us,
                    checksum == 0 ? " " : "");
        std::printf("per step, GUI thread: append to the log:      %7.3f us\n", append_us);
        std::printf("per frame, GUI thread: repaint the log:       %7.1f us = %.2f us a step at %.1f us a step\n",
                    frame_us, frame_us * step_us / 16'667.0, step_us);
    }

    // The curve window: open a fresh one from the same series, timed to its first paint.
    curve->close();
    QCoreApplication::processEvents();
    const auto open_start = Clock::now();
    auto* fresh = new DivergenceGraphWindow(sweep, series.V_list, series.theta_list);
    fresh->show();
    (void)QTest::qWaitForWindowExposed(fresh);
    fresh->canvas()->replot(QCustomPlot::rpImmediateRefresh);
    const double open_ms = ms_since(open_start);
    std::printf("curve window, 1 000 000 points, to drawn:     %7.1f ms (target < 500)\n", open_ms);

    QCPAxis* x = fresh->canvas()->xAxis;
    QCPAxis* y = fresh->canvas()->yAxis;
    double zoom_worst = 0, zoom_sum = 0, pan_worst = 0, pan_sum = 0;
    const int redraws = 20;
    for (int i = 0; i < redraws; ++i) {
        auto t = Clock::now();
        x->scaleRange(i % 2 ? 1.25 : 0.8, x->range().center());
        fresh->canvas()->replot(QCustomPlot::rpImmediateRefresh);
        const double z = ms_since(t);
        t = Clock::now();
        x->moveRange(x->range().size() * 0.05);
        y->moveRange(y->range().size() * 0.02);
        fresh->canvas()->replot(QCustomPlot::rpImmediateRefresh);
        const double p = ms_since(t);
        zoom_worst = std::max(zoom_worst, z);
        pan_worst = std::max(pan_worst, p);
        zoom_sum += z;
        pan_sum += p;
    }
    std::printf("curve window redraw after a zoom:             %7.1f ms mean, %.1f ms worst (target < 30)\n",
                zoom_sum / redraws, zoom_worst);
    std::printf("curve window redraw after a pan:              %7.1f ms mean, %.1f ms worst (target < 30)\n",
                pan_sum / redraws, pan_worst);
    std::printf("resident memory before the sweep:             %7.1f MiB\n", rss_before);
    std::printf("peak resident memory of the process:          %7.1f MiB (target <= 250)\n", wing::bench::peak_rss_mib());
    std::fflush(stdout);
    std::_Exit(0);
}
