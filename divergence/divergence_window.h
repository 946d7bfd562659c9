#pragma once
// The divergence sweep window: a log, "Start" and "Close". Each accepted Start runs one sweep on a
// worker thread of this window; every step is logged, and the end of the sweep opens a curve window.
//
// The worker and the state it shares with the window live in the .cpp: the worker writes the
// series of its sweep and hands every action on the window to the GUI thread; the window hands the
// series out only as a copy, once no worker runs.

#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <variant>

#include "core/wing_params.hpp"
#include "core/sweep.hpp"

class QPushButton;

namespace wing {

class LogView;
struct SweepShared; // what a sweep window shares with its workers; defined with the window's code

class DivergenceWindow : public QWidget {
    Q_OBJECT
public:
    // parent: the main window, whose form's texts read_form gives at each Start.
    DivergenceWindow(QWidget* parent, FormSource read_form);
    ~DivergenceWindow() override;

    void log(const QString& msg);
    void log(std::string_view utf8); // the same, for text already in UTF-8
    void start_sweep();

    LogView* log_txt = nullptr;

    bool sweep_running() const;
    // The speeds and tip twists of the last sweep, copied; nothing while a sweep runs (its worker
    // is still writing them).
    std::optional<SweepSeries> last_series() const;

    QPushButton* close_button() const { return close_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Starts the worker thread that runs `body`; throws std::system_error when the system cannot
    // start one. A test double replaces it to see that failure, or to watch its workers end.
    virtual void start_worker_thread(std::function<void()> body);

    FormSource read_form_;
    std::shared_ptr<SweepShared> shared_; // outlives the window until its last worker has ended
    // Stands for the worker of the current or last sweep (a detached thread, so no handle is kept):
    // true while it runs. Unset until the first accepted Start.
    std::shared_ptr<std::atomic<bool>> worker_running_;
    QPushButton* start_ = nullptr;
    QPushButton* close_ = nullptr;
};

} // namespace wing
