#include "divergence/divergence_window.h"

#include <QHBoxLayout>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <iostream>
#include <thread>

#include "divergence/divergence_graph_window.h"
#include "core/drawn_wing.hpp"
#include "core/sweep.hpp"
#include "widgets/guarded.h"
#include "widgets/gui_thread.h"
#include "widgets/log_view.h"
#include "widgets/owner.h"
#include "widgets/window_layout.h"

namespace wing {

// The series is written by the running worker only, and read by the window once that worker has
// ended; `closed`, `window` and `step_line` are read and written on the GUI thread only.
struct SweepShared {
    SweepSeries series;
    bool closed = false;
    QPointer<DivergenceWindow> window;
    std::string step_line; // a step's line, taken over from the worker and then logged

    // The window while it is open; once it is closed or gone, nothing more is shown.
    DivergenceWindow* open_window() const { return closed ? nullptr : window.data(); }
};

namespace {

// Carries a sweep's actions out on the GUI thread, one at a time, while the worker waits. Each
// action first looks whether the window is still there; once it is gone, nothing more is shown.
class WindowSink : public SweepSink {
public:
    explicit WindowSink(std::shared_ptr<SweepShared> shared) : shared_(std::move(shared)) {}

    // The window's log lines, written here: the core hands over events, the window words them.
    bool started() override { return log_line(kSweepStarting); }

    bool step(double V, double tip) override {
        format_step_line(line_, V, tip); // on the worker: the GUI thread only stores the finished line
        // The worker waits until the GUI thread has taken a copy of the line, and solves its next step
        // while the line is logged: the log still grows line by line, in order, on the GUI thread.
        bool carried_out = false;
        run_on_gui_thread(
            [&] {
                if (!shared_->open_window()) return;
                shared_->step_line.assign(line_);
                carried_out = true;
            },
            [shared = shared_] {
                if (DivergenceWindow* w = shared->open_window()) w->log(std::string_view(shared->step_line));
            });
        return carried_out;
    }

    bool found(double V) override {
        // Two lines, each handed over and logged before the next, as the sweep writes them.
        return log_line(kSweepFound) && log_line(divergence_text(V));
    }

    bool stopped() override { return log_line(kSweepStopped); }

    bool announce(double V) override {
        const QString text = QString::fromStdString(divergence_text(V));
        return hand_over([&](DivergenceWindow* w) {
            // The box belongs to the main window and is modal to it alone: the main window waits for
            // it, while this sweep window can still be closed (then no curve window follows). The
            // box goes with its owner if that closes first.
            QPointer<QMessageBox> box = new QMessageBox(QMessageBox::Information, "Divergence Speed", text,
                                                        QMessageBox::Ok, owner_window(w));
            box->setWindowModality(Qt::WindowModal);
            box->exec();
            delete box.data();
        });
    }

    bool open_curve(const std::vector<double>& speeds, const std::vector<double>& tips) override {
        return hand_over([&](DivergenceWindow* w) {
            auto* curve = new DivergenceGraphWindow(w, speeds, tips);
            curve->show();
        });
    }

private:
    template <typename Action>
    bool hand_over(Action&& action) {
        bool carried_out = false;
        run_on_gui_thread([&] {
            DivergenceWindow* w = shared_->open_window();
            if (!w) return;
            action(w);
            // The window may have been closed while a box was open: then the sweep ends here.
            carried_out = shared_->open_window() != nullptr;
        });
        return carried_out;
    }

    bool log_line(std::string_view line) {
        return hand_over([line](DivergenceWindow* w) { w->log(line); });
    }

    std::shared_ptr<SweepShared> shared_;
    std::string line_; // one step's line, its storage kept from step to step
};

// The body of one sweep's worker thread: runs the whole sweep, then says that it has ended. A
// failure (of the solver) ends the sweep and is reported on standard error.
void sweep_worker(std::shared_ptr<SweepShared> shared, std::shared_ptr<std::atomic<bool>> running, WingParams params) {
    try {
        WindowSink sink(shared);
        run_sweep(solver_tip(params), sink, shared->series);
    } catch (const std::exception& e) {
        std::cerr << "Divergence sweep stopped: " << e.what() << std::endl;
    }
    running->store(false);
}

} // namespace

DivergenceWindow::DivergenceWindow(QWidget* parent, FormSource read_form)
    : QWidget(parent), read_form_(std::move(read_form)), shared_(std::make_shared<SweepShared>()) {
    make_owned_window(this, "Find Divergence Speed", {700, 500}, {600, 400});
    shared_->window = this;

    log_txt = new LogView(this);
    log(QString::fromUtf8(kSweepReady));

    start_ = new QPushButton("Start", this);
    close_ = new QPushButton("Close", this);
    start_->setObjectName("start");
    close_->setObjectName("close");
    connect(start_, &QPushButton::clicked, this, guarded("Start", [this] { start_sweep(); }));
    connect(close_, &QPushButton::clicked, this, guarded("Close", [this] { close(); }));

    lay_out_view_with_buttons(this, log_txt, {start_, close_});
}

void DivergenceWindow::closeEvent(QCloseEvent* event) {
    // Closed from now on, even before the deferred deletion has run (a box's own event loop may
    // still be running when the window closes).
    shared_->closed = true;
    QWidget::closeEvent(event);
}

DivergenceWindow::~DivergenceWindow() {
    // A running worker finds this at its next hand-over and ends without touching anything.
    shared_->closed = true;
}

bool DivergenceWindow::sweep_running() const { return worker_running_ && worker_running_->load(); }

std::optional<SweepSeries> DivergenceWindow::last_series() const {
    if (sweep_running()) return std::nullopt;
    return shared_->series;
}

void DivergenceWindow::log(const QString& msg) { log_txt->append_line(msg.toStdString()); }

void DivergenceWindow::log(std::string_view utf8) { log_txt->append_line(utf8); }

void DivergenceWindow::start_sweep() {
    if (sweep_running()) {
        QMessageBox::information(owner_window(this), "Busy", "Sweep already running…");
        return;
    }
    auto form = read_params(read_form_());
    if (!std::holds_alternative<WingParams>(form)) {
        QMessageBox::critical(owner_window(this), "Input error", "Non-numeric value in entries");
        return;
    }
    // The sweep is the straight wing of the form, whatever the full model's keys say: tell so.
    if (const auto note = straight_wing_note(read_form_())) log(std::string_view(*note));
    // Running from the moment the thread exists: if it cannot be started, the failure leaves here
    // like any other unhandled one (reported on standard error) and the window stays idle.
    auto running = std::make_shared<std::atomic<bool>>(true);
    start_worker_thread([shared = shared_, running, params = std::get<WingParams>(form)] {
        sweep_worker(shared, running, params);
    });
    worker_running_ = std::move(running);
}

void DivergenceWindow::start_worker_thread(std::function<void()> body) {
    // Detached: a worker never keeps the process alive, and the GUI thread never waits for one.
    std::thread(std::move(body)).detach();
}

} // namespace wing
