#include "solver/swept_wing.hpp"

#include "solver/gauss_legendre.hpp"
#include "solver/stations.hpp"
#include "solver/swept_model.hpp"
#include "solver/swept_roots.hpp"
#include "solver/wing_inputs.hpp"
#include "solver/wing_model.hpp"

#include <Eigen/Eigenvalues>
#include <algorithm>
#include <cstddef>
#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace wing {
namespace {

using swept::SweptOperators;

double degrees(double radians) { return radians * 180.0 / std::numbers::pi; }

// The dynamic pressure of a root and its speed.
std::optional<std::pair<double, double>> pressure_and_speed(const SweptOperators& op, double q) {
    const double V = std::sqrt(2.0 * q / op.rho);
    if (!(q > 0.0) || !std::isfinite(q) || !std::isfinite(V)) return std::nullopt;
    return std::pair{q, V};
}

RitzResult value_of(const SweptOperators& op, const std::optional<swept::Root>& root, int n) {
    if (root)
        if (const auto qv = pressure_and_speed(op, root->q)) return RitzDivergence{n, qv->first, qv->second};
    return swept::kNoRealRoot;
}

ModeShape mode_shape(const SweptOperators& op, const swept::Root& root, int n) {
    ModeShape shape{};
    double largest = 0.0;
    for (int k = 0; k < kModeStationCount; ++k) {
        const double y = span_station(k, kModeStationCount, op.b2);
        shape.x[k] = y;
        shape.theta[k] = op.twist(root.x, n, 1.0 - y / op.b2);
        largest = std::max(largest, std::abs(shape.theta[k]));
    }
    const double scale = (shape.theta.back() < 0.0 ? -1.0 : 1.0) / (largest > 0.0 ? largest : 1.0);
    for (double& v : shape.theta) v *= scale;
    return shape;
}

std::optional<RitzDivergence> converged_value(const std::vector<RitzResult>& values) {
    const std::size_t count = values.size();
    const auto* last = std::get_if<RitzDivergence>(&values.back());
    if (count < 2 || !last) return std::nullopt;
    const double tolerance = kConvergedTolerance * last->V_D;
    auto agrees = [&](std::size_t i) {
        const auto* v = std::get_if<RitzDivergence>(&values[i]);
        return v && std::abs(v->V_D - last->V_D) <= tolerance;
    };
    if (!agrees(count - 2)) return std::nullopt;
    std::size_t n = count;
    while (n > 1 && agrees(n - 2)) --n;
    return std::get<RitzDivergence>(values[n - 1]);
}

// ---- The uniform wing's characteristic equation ------------------------------------------------------

using Complex = std::complex<long double>;

// The roots of r³ + A·r + B (Cardano), each polished by Newton's method.
std::array<Complex, 3> cubic_roots(long double A, long double B) {
    const Complex p = A, q = B;
    const Complex s = std::sqrt(q * q / 4.0L + p * p * p / 27.0L);
    Complex u = std::pow(-q / 2.0L + s, 1.0L / 3.0L);
    if (std::abs(u) == 0.0L) u = std::pow(-q / 2.0L - s, 1.0L / 3.0L);
    const Complex turn(-0.5L, std::sqrt(3.0L) / 2.0L);
    std::array<Complex, 3> r;
    for (int k = 0; k < 3; ++k) {
        r[k] = std::abs(u) > 0.0L ? u - p / (3.0L * u) : Complex(0.0L);
        u *= turn;
        for (int it = 0; it < 4; ++it) {
            const Complex d = 3.0L * r[k] * r[k] + p;
            if (std::abs(d) == 0.0L) break;
            r[k] -= (r[k] * r[k] * r[k] + p * r[k] + q) / d;
        }
    }
    return r;
}

} // namespace

double uniform_swept_condition(double A, double B) {
    const auto r = cubic_roots(A, B);
    Complex m[3][3];
    for (int i = 0; i < 3; ++i) {
        const Complex e = std::exp(r[i]);
        m[0][i] = r[i];
        m[1][i] = e;
        m[2][i] = r[i] * r[i] * e;
    }
    const Complex det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                        m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                        m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    // Both the determinant and the Vandermonde product change sign when two roots swap places: their
    // ratio is a symmetric function of the roots, real for a real cubic.
    const Complex vandermonde = (r[1] - r[0]) * (r[2] - r[0]) * (r[2] - r[1]);
    return double((det / vandermonde).real());
}

std::optional<double> uniform_swept_divergence(const SolverInputs& in, double near, double window) {
    const auto w = inputs::checked(in);
    if (w.l1 != 0.0 || !(near > 0.0) || w.rho == 0.0 || w.ag == 0.0) return std::nullopt;
    const double lambda = in.sweep_deg * std::numbers::pi / 180.0;
    const double c = std::cos(lambda), tau = std::tan(lambda);
    const double GJ = w.gkt * w.l0 * w.l0 * w.l0, EI = in.EI_GJ * GJ;
    const double b2 = w.b2, l = w.l0;
    // A and B per unit of Q = q·c²·ag.
    const double A1 = w.e * l * l * b2 * b2 / GJ, B1 = l * tau * b2 * b2 * b2 / EI;
    auto condition = [&](double V) {
        const double Q = 0.5 * w.rho * V * V * c * c * w.ag;
        return uniform_swept_condition(Q * A1, Q * B1);
    };
    // Scan the window for the first sign change, then bisect it to the last bit.
    const int steps = 400;
    double lo = near * (1.0 - window), f_lo = condition(lo);
    for (int i = 1; i <= steps; ++i) {
        const double hi = near * (1.0 - window + 2.0 * window * i / steps), f_hi = condition(hi);
        if ((f_lo > 0.0) != (f_hi > 0.0)) {
            double a = lo, b = hi, fa = f_lo;
            for (int it = 0; it < 200 && b - a > 4.0 * std::numeric_limits<double>::epsilon() * b; ++it) {
                const double m = 0.5 * (a + b), fm = condition(m);
                if ((fm > 0.0) == (fa > 0.0)) {
                    a = m;
                    fa = fm;
                } else {
                    b = m;
                }
            }
            return 0.5 * (a + b);
        }
        lo = hi;
        f_lo = f_hi;
    }
    return std::nullopt;
}

SweptResult swept_divergence(const SolverInputs& in, int max_terms) {
    ritz::check_terms(max_terms);
    const SweptOperators op(in, std::max(max_terms, 2));
    if (auto none = op.no_divergence()) return *none;
    SweptDivergence out;
    out.series.reserve(std::size_t(max_terms));
    // Each N followed from N − 1 (swept_roots.hpp): the series costs a few LUs a term.
    const auto roots = swept::series_roots(op, std::max(max_terms, 2), std::tan(radians(in.sweep_deg)), op.ag > 0.0 ? 1.0 : -1.0);
    auto root_of = [&](int n) -> std::optional<swept::Root> {
        if (const auto& r = roots[std::size_t(n - 1)]) return swept::Root{r->p / op.p_per_q, r->x};
        return std::nullopt;
    };
    for (int n = 1; n <= max_terms; ++n) out.series.push_back(value_of(op, root_of(n), n));
    const auto two = root_of(2);
    const RitzResult two_value = value_of(op, two, 2);
    if (const auto* v = std::get_if<RitzDivergence>(&two_value)) {
        out.two_term = *v;
        out.two_term_mode = mode_shape(op, *two, 2);
    }
    out.converged = converged_value(out.series);
    if (out.converged) {
        // The shape from every term, as the straight wing's (an eigenvector converges more slowly).
        if (const auto root = root_of(max_terms)) out.converged_mode = mode_shape(op, *root, max_terms);
    }
    return out;
}

const NoDivergence* two_term_without_root(const DivergenceAnalysis& a) {
    const auto* none = std::get_if<NoDivergence>(&a.two_term);
    if (!none || none->cause != NoDivergenceCause::swept_no_real_root) return nullptr;
    for (const RitzResult& r : a.series)
        if (std::holds_alternative<RitzDivergence>(r)) return none;
    return nullptr;
}

RitzResult swept_ritz_divergence(const SolverInputs& in, int terms) {
    ritz::check_terms(terms);
    const SweptOperators op(in, terms);
    if (auto none = op.no_divergence()) return *none;
    return value_of(op, op.lowest_root(terms, false), terms);
}

double critical_sweep(const SolverInputs& in, double from, double to, int terms) {
    ritz::check_terms(terms);
    SweptOperators op(in, terms);
    // At `from` the first branch exists: its p and the next two real roots' bound the search. Beyond
    // the meeting point the lowest real root is a higher branch's, above the second root at `from`;
    // before it, the first branch's root stays below that second root (the two close on each other).
    const auto roots = op.real_roots(terms, from);
    if (roots.size() < 2) throw SolverError("the first branch has no partner at the sweep searched from");
    const double limit = roots.size() >= 3 ? std::sqrt(roots[1] * roots[2]) : 2.0 * roots[1];
    auto exists = [&](double sweep) {
        const auto r = op.real_roots(terms, sweep);
        return !r.empty() && r.front() <= limit;
    };
    double a = from, b = to;
    // The curve's terms found the bracket; this many terms may place the meeting a little outside it.
    for (int widen = 0; widen < 8 && exists(b); ++widen) b += 0.5;
    while (std::abs(b - a) > kCriticalSweepWidth) {
        const double m = 0.5 * (a + b);
        (exists(m) ? a : b) = m;
    }
    return 0.5 * (a + b);
}

namespace {

// The critical sweep back between d − 1 and d degrees: the fold of the first branch on the curve's
// pencil from its roots at d − 1, polished with every function (swept_roots.hpp); by bisection on the
// branch's existence should the fold be lost.
double critical_sweep_from(const SolverInputs& in, const swept::Pencil& pencil, double tau, const swept::TrackedRoot& first,
                           double p2, int d) {
    if (const auto fold = swept::branch_fold(pencil, tau, first, p2)) {
        const SweptOperators full(in, kCriticalSweepTerms);
        if (const auto polished = swept::polish_fold(swept::Pencil(full, kCriticalSweepTerms), *fold, pencil.n)) {
            const double sweep = degrees(std::atan(polished->tau));
            if (sweep > d - 2.0 && sweep < d + 4.0) return sweep;
        }
    }
    return critical_sweep(in, double(d - 1), double(d));
}

} // namespace

namespace {

SweepStudy solve_sweep_study(const SolverInputs& in);

// The inputs that the sweep study reads: not the wing's own sweep (the curve runs over every sweep),
// nor its speed, incidence and section moment (the eigenproblem never sees them).
SolverInputs study_key(const SolverInputs& in) {
    SolverInputs key = in;
    key.sweep_deg = 0.0;
    key.V = 0.0;
    key.alpha_deg = 0.0;
    key.Cmac = 0.0;
    return key;
}

} // namespace

SweepStudy sweep_study(const SolverInputs& in) {
    // The analysis window recomputes the report at every keystroke; while the sweep, the speed, the
    // incidence or the moment is typed the curve stays what it was, so the last one of this thread is
    // kept (compared bit for bit: the very same computation would give the very same doubles).
    // The doubles as bytes (the aerodynamics, after them, by value: the padding behind it is no number).
    constexpr std::size_t kNumbers = offsetof(SolverInputs, aero);
    static_assert(kNumbers == 19 * sizeof(double), "SolverInputs holds doubles before aero: compared as bytes");
    thread_local std::optional<std::pair<SolverInputs, SweepStudy>> last;
    const SolverInputs key = study_key(in);
    if (last && std::memcmp(&last->first, &key, kNumbers) == 0 && last->first.aero == key.aero) return last->second;
    SweepStudy out = solve_sweep_study(in);
    last.emplace(key, out);
    return out;
}

namespace {

SweepStudy solve_sweep_study(const SolverInputs& in) {
    SweepStudy out;
    const int n = kSweepCurveTerms;
    const SweptOperators op(in, n);
    const swept::Pencil pencil(op, n), screen(op, kSweepScreenTerms);
    const double sign = op.ag > 0.0 ? 1.0 : -1.0;
    auto tau_at = [](int d) { return std::tan(radians(double(d))); };
    auto p_per_q = [&](int d) {
        const double c = std::cos(radians(double(d)));
        return c * c * op.b2 * op.b2 * op.ag;
    };
    auto solve_all = [&](int d) {
        swept::AllRoots all = swept::all_roots(pencil, tau_at(d), sign);
        return swept::RootPair{std::move(all.lowest), std::move(all.second)};
    };
    // The reach of the curve's terms: roots far above the straight wing's first one are modes that
    // oscillate more often along the span than kSweepCurveTerms functions can follow.
    const swept::RootPair straight = solve_all(0);
    const double reach = straight.lowest ? kSweepCurveReach * straight.lowest->p / p_per_q(0) : INFINITY;

    out.curve.reserve(std::size_t(kSweepCurveLast - kSweepCurveFirst + 1));
    swept::RootPair before;
    for (int d = kSweepCurveFirst; d <= kSweepCurveLast; ++d) {
        // From one degree to the next the lowest root is followed by Newton (swept_roots.hpp), with its
        // partner in sweep back until the first branch has ended; where that is in doubt (the two close
        // on each other, a large move) the angle is solved in full. Where no root has been within
        // reach, a pencil of few functions first screens the angle for one that may have come.
        swept::RootPair now;
        bool solved = false;
        if (!op.no_divergence_at(double(d))) {
            const bool pair = d > 0 && !out.critical_sweep_deg;
            const double far = 2.0 * reach * p_per_q(d);
            std::optional<swept::RootPair> followed;
            if (d == 0) {
                followed = straight;
            } else if (d > kSweepCurveFirst && before.lowest && std::abs(before.lowest->p) <= std::abs(far)) {
                followed = swept::follow_pair(pencil, tau_at(d), before, n, tau_at(d - 1), pair);
            } else if (d > kSweepCurveFirst && !swept::root_may_lie_within(screen, tau_at(d), 3.0 * reach * p_per_q(d))) {
                followed = swept::RootPair{};
            }
            if (!followed) {
                followed = solve_all(d);
                solved = true;
            }
            now = std::move(*followed);
        }
        SweepCurvePoint point{double(d), std::nullopt};
        const std::optional<double> q = now.lowest ? std::optional(now.lowest->p / p_per_q(d)) : std::nullopt;
        if (q && *q <= reach)
            if (const auto qv = pressure_and_speed(op, *q)) point.V_D = qv->second;
        // The first two branches meet and leave the lowest root to a higher branch (or to none): the
        // lowest root leaps above the value the first branch's partner had one degree before. Where
        // both were followed they have not met.
        if (!out.critical_sweep_deg && d > 0 && solved && before.lowest && before.second) {
            const double q2 = before.second->p / p_per_q(d - 1);
            if (!q || *q > q2 * (1.0 + 1e-9)) {
                out.critical_sweep_deg = critical_sweep_from(in, pencil, tau_at(d - 1), *before.lowest, before.second->p, d);
                out.V_D_before = out.curve.back().V_D;
                out.V_D_after = point.V_D;
            }
        }
        before = std::move(now);
        out.curve.push_back(point);
    }
    return out;
}

} // namespace

namespace {

std::optional<double> ritz_speed(const SolverInputs& in, int terms) {
    const RitzResult r = is_swept(in) ? swept_ritz_divergence(in, terms) : ritz_divergence(in, terms);
    if (const auto* v = std::get_if<RitzDivergence>(&r)) return v->V_D;
    return std::nullopt;
}

} // namespace

std::optional<KeySensitivity> swept_key_sensitivity(const SolverInputs& in, double SolverInputs::*key, int terms) {
    const double p = in.*key;
    const double h = p != 0.0 ? 1e-5 * std::abs(p) : (key == &SolverInputs::sweep_deg ? 1e-4 : 1e-5);
    SolverInputs up = in, down = in;
    up.*key = p + h;
    down.*key = p - h;
    const auto V = ritz_speed(in, terms), V_up = ritz_speed(up, terms), V_down = ritz_speed(down, terms);
    if (!V || !V_up || !V_down) return std::nullopt;
    const double d = (*V_up - *V_down) / (2.0 * h);
    return KeySensitivity{d, p / *V * d};
}

} // namespace wing
