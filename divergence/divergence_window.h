#pragma once
// The divergence sweep window: a log, "Start" and "Close". Each accepted Start runs one sweep on a
// worker thread of this window; every step is logged, and the end of the sweep opens a curve window.

#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>
#include <variant>

#include "core/wing_params.hpp"

class QPushButton;

namespace wing {

class LogView;
struct SweepSeries;

class DivergenceWindow : public QWidget {
    Q_OBJECT
public:
    using FormReader = std::function<std::variant<WingParams, ReadFailure>()>;

    // parent: the main window, whose form read_form reads at each Start.
    DivergenceWindow(QWidget* parent, FormReader read_form);
    ~DivergenceWindow() override;

    void log(const QString& msg);
    void log(std::string_view utf8); // the same, for text already in UTF-8
    void start_sweep();

    // State shared by the window and its workers; it outlives the window until the last worker
    // has ended. `closed` and `window` are read and written on the GUI thread only.
    struct Shared;
    struct SweepThread {
        std::atomic<bool> running{true};
    };
    static void sweep_worker(std::shared_ptr<Shared> shared, std::shared_ptr<SweepThread> thread, WingParams params);

    LogView* log_txt = nullptr;
    const std::vector<double>& V_list() const;
    const std::vector<double>& theta_list() const;
    bool sweep_running() const { return sweep_thread && sweep_thread->running.load(); }
    std::shared_ptr<const SweepThread> current_sweep() const { return sweep_thread; }

    QPushButton* start_button() const { return start_; }
    QPushButton* close_button() const { return close_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Starts the worker thread that runs `body`; throws std::system_error when the system cannot
    // start one. A test double replaces it to see that failure.
    virtual void start_worker_thread(std::function<void()> body);

    FormReader read_form_;
    std::shared_ptr<Shared> shared_;
    std::shared_ptr<SweepThread> sweep_thread; // unset until the first accepted Start
    QPushButton* start_ = nullptr;
    QPushButton* close_ = nullptr;
};

} // namespace wing
