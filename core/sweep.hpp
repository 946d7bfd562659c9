#pragma once
// The divergence sweep's logic, free of any window: the speed is stepped from 1 m/s by 1 m/s and the
// first step whose tip twist has the opposite sign to the previous step's is the divergence speed.

#include <functional>
#include <string>
#include <vector>

#include "core/wing_params.hpp"
#include "solver/divergence.hpp"

namespace wing {

inline constexpr double kSweepStart = 1.0; // m/s
inline constexpr double kSweepStep = 1.0;  // m/s

inline constexpr const char* kSweepReady = "Ready – press Start to sweep from 1 m/s upwards.";
inline constexpr const char* kSweepStarting = "Starting divergence-speed sweep …";
inline constexpr const char* kSweepFound = ">>> DIVERGENCE SPEED FOUND <<<";

// A whole number with its digits grouped by threes, separated by plain blanks: "1 000 000".
std::string grouped_digits(long n);
// The sweep's last speed as the texts write it, "1 000 000".
inline std::string sweep_last_speed_text() { return grouped_digits(kSweepLastSpeed); }
// "Stopped – no sign change up to 1 000 000 m/s"
inline const std::string kSweepStopped = "Stopped – no sign change up to " + sweep_last_speed_text() + " m/s";

std::string sweep_step_line(double v, double tip);   // "V = {:8.2f} m/s   tip θ = {:10.4f}°"
void format_step_line(std::string& out, double v, double tip); // the same into out, reusing its storage
std::string divergence_text(double v);               // "Divergence speed ≈ {:.2f} m/s"

// What a sweep tells the outside world, as events in the order they happen. In the window each is
// a hand-over to the GUI thread that returns only once it has been carried out; false means the
// sweep's window is gone and the sweep must end at once, with no further event.
class SweepSink {
public:
    virtual ~SweepSink() = default;
    virtual bool started() = 0;                  // before the first step
    virtual bool step(double V, double tip) = 0; // one solved speed and its tip twist in degrees
    virtual bool found(double V) = 0;            // the tip twist changed sign at V
    virtual bool announce(double V) = 0;         // then the divergence speed is told (the window's box, until dismissed)
    virtual bool stopped() = 0;                  // no sign change up to the last speed
    // Last, whichever way the sweep ended: every step's speed and tip twist.
    virtual bool open_curve(const std::vector<double>& speeds, const std::vector<double>& tips) = 0;
};

// A sink that lets every event pass: for a caller that wants only the series and where it ended.
class QuietSweepSink : public SweepSink {
public:
    bool started() override { return true; }
    bool step(double, double) override { return true; }
    bool found(double) override { return true; }
    bool announce(double) override { return true; }
    bool stopped() override { return true; }
    bool open_curve(const std::vector<double>&, const std::vector<double>&) override { return true; }
};

// The speeds and tip twists of a sweep, one entry per completed step.
struct SweepSeries {
    std::vector<double> V_list;
    std::vector<double> theta_list;
};

enum class SweepEnd { diverged, no_sign_change, abandoned };

// Runs one sweep. tip_at(V) gives the tip twist in degrees; whatever it throws (a solver failure)
// leaves run_sweep with the series holding the steps completed before it, and no event for that step.
SweepEnd run_sweep(const std::function<double(double)>& tip_at, SweepSink& sink, SweepSeries& series);

// The tip twist of the wing described by params (G in GPa) at speed V.
std::function<double(double)> solver_tip(const WingParams& params);

} // namespace wing
