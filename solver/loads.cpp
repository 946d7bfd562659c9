/*
 * Computes the unswept wing's Ritz twist at one speed and, from it, the span loads, their totals
 * and the lift effectiveness; swept wings are handed whole to the swept module. speed_of checks V
 * and forms q and λ. load_basis assembles the operators and lift integrals once. solve factors S −
 * λ·W once for two loads, the full moment and α alone, and reduces the totals to dot products with
 * the lift integrals. converged solves every n up to max_terms and keeps the fewest terms that
 * agree, and distribution samples the chosen twist at evenly spaced stations.
 */
#include "solver/loads.hpp"

#include "solver/gauss_legendre.hpp"
#include "solver/stations.hpp"
#include "solver/swept_loads.hpp"
#include "solver/swept_wing.hpp"
#include "solver/wing_inputs.hpp"
#include "solver/wing_model.hpp"

#include <Eigen/LU>
#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>

namespace wing {
namespace {

using model::WingModel;

using Matrix = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::ColMajor, kMaxRitzTerms, kMaxRitzTerms>;
using Vector = Eigen::Matrix<double, Eigen::Dynamic, 1, Eigen::ColMajor, kMaxRitzTerms, 1>;
using Coefficients = std::array<double, kMaxRitzTerms>;

// The model's operators for the loads: S, W, m and φ(tip), and the lift integrals (wing_model.hpp).
struct LoadBasis {
    model::Operators<kMaxRitzTerms> b;
    model::LiftIntegrals lift;
};

// The basis is built for n terms and is shared by every smaller solve: converged reads each n from
// 1 to max_terms out of this one assembly.
LoadBasis load_basis(const WingModel& model, int n) {
    return {model.operators<kMaxRitzTerms, gauss::kRule19>(n), model.lift_integrals(n)};
}

// The speed's numbers: q, λ = q·b2²·ag·e (the eigenvalue scale of S − λ·W) and α in radians.
struct Speed {
    double V, q, lambda, alpha;
};

Speed speed_of(const WingModel& model, const SolverInputs& in) {
    inputs::require_speed(in);
    const auto& w = model.numbers();
    const double q = 0.5 * w.rho * in.V * in.V;
    // A finite V can still overflow: V near 1e200 makes V² infinite, and every later product would
    // carry inf.
    if (!std::isfinite(q)) throw SolverError("the dynamic pressure is beyond the range of double precision");
    return {in.V, q, q * w.b2 * w.b2 * w.ag_e, w.alpha};
}

// Twist coefficients for loads proportional to l² with the factors `moments` (in radians of twist
// per unit): (S − λ·W)·a = b2²·q·moment·m, the system K·a = f multiplied by −b2 (see ritz_twist).
// Both right-hand sides share one factorisation.
void solve_twists(const LoadBasis& lb, double b2, const Speed& s, int n, double moment, Coefficients& a,
                  double moment_alpha, Coefficients& a_alpha) {
    // Only the leading n×n block of the stored operators is used, which gives the n-term problem
    // from the same basis.
    Matrix M(n, n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) M(i, j) = lb.b.S[i][j] - s.lambda * lb.b.W[i][j];
    Matrix rhs(n, 2);
    const double scale = b2 * b2 * s.q;
    for (int j = 0; j < n; ++j) {
        rhs(j, 0) = scale * moment * lb.b.m[j];
        rhs(j, 1) = scale * moment_alpha * lb.b.m[j];
    }
    const Eigen::PartialPivLU<Matrix> lu(M);
    const Matrix sol = lu.solve(rhs);
    // A zero pivot or a non-finite solution means λ sits on an eigenvalue of the pencil, that is,
    // V is a divergence speed.
    if (lu.matrixLU().diagonal().cwiseAbs().minCoeff() == 0.0 || !sol.allFinite())
        throw SolverError("the Ritz system is singular at this speed: it is a divergence speed of the model");
    // Entries past n are zeroed so that the full-length array describes exactly the n-term twist.
    // converged_span_loads relies on this when it passes max_terms to add_bending with a solution
    // of fewer terms.
    a.fill(0.0);
    a_alpha.fill(0.0);
    for (int j = 0; j < n; ++j) {
        a[j] = sol(j, 0);
        a_alpha[j] = sol(j, 1);
    }
}

double dot(const Coefficients& a, const Coefficients& b, int n) {
    double s = 0.0;
    for (int j = 0; j < n; ++j) s += a[j] * b[j];
    return s;
}

// One n-term solution with its totals.
struct Solution {
    int n;
    Coefficients a, a_alpha;
    LoadTotals totals;
    double eta;
    double tip; // radians
};

Solution solve(const LoadBasis& lb, const WingModel& model, const Speed& s, int n) {
    const auto& w = model.numbers();
    const model::LiftIntegrals& li = lb.lift;
    Solution sol{n, {}, {}, {}, 0.0, 0.0};
    // The load that α alone causes per radian is q·ag·e·l²: moment ag·e.
    solve_twists(lb, w.b2, s, n, w.moment, sol.a, w.ag_e, sol.a_alpha);
    // Each integrated total needs only these dot products with the precomputed integrals, with no
    // quadrature per call.
    const double lift_scale = s.q * model.lift_slope() * w.b2; // ∫ q·a·g dx = q·a·b2·∫ g du
    LoadTotals& t = sol.totals;
    t.lift_rigid = lift_scale * s.alpha * li.int_l;
    t.lift_flexible = lift_scale * (s.alpha * li.int_l + dot(sol.a, li.p, n));
    t.root_bending_moment = lift_scale * w.b2 * (s.alpha * li.int_lx + dot(sol.a, li.r, n));
    // The 1/b2 converts the basis coordinate u = 1 − x/b2 (see the station loop) to metres.
    t.root_torque = model.root_torsional_stiffness() * dot(sol.a, li.root_psi, n) / w.b2;
    t.applied_torque = w.b2 * s.q * (w.ag_e * dot(sol.a, lb.b.m, n) + w.moment * li.int_l2);
    // The lift is zero, for example, with α = 0 and no moment to twist the wing; the centre of
    // lift is then undefined.
    t.centre_of_lift = t.lift_flexible != 0.0 ? t.root_bending_moment / t.lift_flexible
                                              : std::numeric_limits<double>::quiet_NaN();
    // η comes from the twist per radian of α alone, so the Cmac part of the load, which does not
    // vary with α, cannot enter it.
    sol.eta = 1.0 + dot(sol.a_alpha, li.p, n) / li.int_l;
    sol.tip = dot(sol.a, lb.b.tip, n);
    return sol;
}

// The tolerance is relative, so a zero reference accepts only an exact zero.
bool agrees(double value, double reference) { return std::abs(value - reference) <= kConvergedTolerance * std::abs(reference); }

bool same_loads(const Solution& x, const Solution& ref) {
    return agrees(x.eta, ref.eta) && agrees(x.totals.lift_flexible, ref.totals.lift_flexible) &&
           agrees(x.totals.applied_torque, ref.totals.applied_torque) && agrees(x.tip, ref.tip);
}

// The fewest terms that agree with the max_terms solution, provided the last term changed nothing
// beyond the tolerance; otherwise the max_terms solution, unsettled.
template <class Same>
std::pair<Solution, bool> converged(const LoadBasis& lb, const WingModel& model, const Speed& s, int max_terms,
                                    Same same) {
    std::vector<Solution> all;
    all.reserve(std::size_t(max_terms));
    for (int n = 1; n <= max_terms; ++n) all.push_back(solve(lb, model, s, n));
    const Solution& last = all.back();
    // If adding the last term still changed the result beyond the tolerance, or there is only one
    // term, the max_terms solution is returned unsettled.
    if (max_terms < 2 || !same(all[std::size_t(max_terms - 2)], last)) return {last, false};
    int n = max_terms;
    while (n > 1 && same(all[std::size_t(n - 2)], last)) --n;
    return {all[std::size_t(n - 1)], true};
}

void check_stations(int stations) {
    if (stations < 2) throw std::invalid_argument("a load distribution needs at least two stations, root and tip");
}

SpanLoads distribution(const LoadBasis& lb, const WingModel& model, const Speed& s, const Solution& sol,
                       bool settled, int stations) {
    const double b2 = model.numbers().b2;
    const double a = model.lift_slope();
    SpanLoads out{sol.n, settled, s.V, s.q, {}, {}, {}, {}, sol.totals, sol.eta, {}, 0.0};
    out.size_stations(std::size_t(stations));
    for (int k = 0; k < stations; ++k) {
        const double x = span_station(k, stations, b2);
        const double l = model.section_length(x);
        // u = 1 − x/b2 runs from 1 at the root to 0 at the tip.
        const double theta = lb.b.theta(sol.a, sol.n, 1.0 - x / b2);
        const auto i = std::size_t(k);
        out.y[i] = x;
        out.theta_deg[i] = theta * kDegPerRad;
        // Each station's lift uses the same q·l·a·(α + θ) as the totals, so the distribution and
        // the totals describe one load.
        out.lift_flexible[i] = s.q * l * a * (s.alpha + theta);
        out.lift_rigid[i] = s.q * l * a * s.alpha;
    }
    return out;
}

} // namespace

SpanLoads span_loads(const SolverInputs& in, int terms, int stations) {
    // The checks come before the swept dispatch, so both paths reject bad terms and stations the
    // same way.
    ritz::check_terms(terms);
    check_stations(stations);
    if (is_swept(in)) return swept::span_loads(in, terms, stations);
    const WingModel model = WingModel::of(in);
    const Speed s = speed_of(model, in);
    const LoadBasis lb = load_basis(model, terms);
    const Solution sol = solve(lb, model, s, terms);
    // A fixed number of terms is by definition settled.
    SpanLoads out = distribution(lb, model, s, sol, true, stations);
    swept::add_bending(out, in, sol.a, sol.n);
    return out;
}

SpanLoads converged_span_loads(const SolverInputs& in, int max_terms, int stations) {
    ritz::check_terms(max_terms);
    check_stations(stations);
    if (is_swept(in)) return swept::converged_span_loads(in, max_terms, stations);
    const WingModel model = WingModel::of(in);
    const Speed s = speed_of(model, in);
    const LoadBasis lb = load_basis(model, max_terms);
    const auto [sol, settled] = converged(lb, model, s, max_terms, same_loads);
    SpanLoads out = distribution(lb, model, s, sol, settled, stations);
    // The twist settles with the fewest terms its loads need; the deflection, which the twist does not
    // see, takes every function (an even load needs a quartic that few functions miss).
    swept::add_bending(out, in, sol.a, max_terms);
    return out;
}

double lift_effectiveness(const SolverInputs& in, int terms) {
    ritz::check_terms(terms);
    if (is_swept(in)) return swept::lift_effectiveness(in, terms);
    const WingModel model = WingModel::of(in);
    const Speed s = speed_of(model, in);
    // Only η is needed, so no stations are sampled and the bending step is skipped.
    return solve(load_basis(model, terms), model, s, terms).eta;
}

ConvergedEffectiveness converged_lift_effectiveness(const SolverInputs& in, int max_terms) {
    ritz::check_terms(max_terms);
    if (is_swept(in)) return swept::converged_lift_effectiveness(in, max_terms);
    const WingModel model = WingModel::of(in);
    const Speed s = speed_of(model, in);
    // Here the only criterion is η, so this can settle with fewer terms than converged_span_loads
    // does.
    const auto [sol, settled] = converged(load_basis(model, max_terms), model, s, max_terms,
                                          [](const Solution& x, const Solution& ref) { return agrees(x.eta, ref.eta); });
    return {sol.eta, sol.n, settled};
}

} // namespace wing
