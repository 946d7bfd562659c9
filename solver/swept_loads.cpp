/*
 * Solves a swept wing's static loads by the Ritz method and reduces them to totals and span
 * distributions. speed_of derives q, cos Λ and tan Λ. solve factors K − p·B(τ) once for two load
 * columns, the wing's α and one radian of α, then integrates lift, moment and torque over the
 * 19-point rule. converged repeats solve for every term count and keeps the fewest that agree with
 * the largest, which distribution then samples at evenly spaced stations. add_bending separately
 * solves bending alone under a given twist.
 */
#include "solver/swept_loads.hpp"

#include "solver/gauss_legendre.hpp"
#include "solver/ritz_basis.hpp"
#include "solver/stations.hpp"
#include "solver/swept_model.hpp"
#include "solver/wing_inputs.hpp"

#include <Eigen/Cholesky>
#include <Eigen/LU>
#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>

namespace wing::swept {
namespace {

struct Speed {
    double V, q, alpha, c, tau;
};

// Throws SolverError when ½·ρ·V² overflows, so no later product carries an infinite q.
Speed speed_of(const SweptOperators& op, const SolverInputs& in) {
    inputs::require_speed(in);
    const double q = 0.5 * op.rho * in.V * in.V;
    if (!std::isfinite(q)) throw SolverError("the dynamic pressure is beyond the range of double precision");
    const double lambda = in.sweep_deg * std::numbers::pi / 180.0;
    return {in.V, q, op.wing().numbers().alpha, std::cos(lambda), std::tan(lambda)};
}

// One n-function solution and its totals.
struct Solution {
    int n = 0;
    Vector x, x_alpha; // the loads of the wing, and of one radian of α alone
    LoadTotals totals{};
    double eta = 1.0;
    double tip = 0.0;   // twist, rad
    double tip_w = 0.0; // deflection, m
};

Solution solve(const SweptOperators& op, const Speed& s, int n) {
    const auto& w = op.wing().numbers();
    const double b2 = w.b2, qc2 = s.q * s.c * s.c;
    // p = q·c²·b2²·ag, the factor SweptOperators::p_per_q holds per unit q, here at this speed's
    // q.
    const double p = qc2 * b2 * b2 * w.ag;
    const Matrix M = op.stiffness(n) - p * op.coupling(n, s.tau);
    // The rigid wing's loads on the right: the torque rows weight (ag·e·α/c + Cmac)·l², the bending
    // rows ag·l·α/c.
    Matrix rhs(2 * n, 2);
    const auto& torsion = op.torsion();
    // Column 1 drops the moment term and the α factor, so the same factorisation also gives the
    // response to one radian of α, from which η is formed.
    for (int j = 0; j < n; ++j) {
        rhs(j, 0) = b2 * b2 * qc2 * (w.ag_e * s.alpha / s.c + w.moment - w.ag * s.alpha * w.e) * torsion.m[j];
        rhs(j, 1) = b2 * b2 * qc2 * w.ag_e / s.c * torsion.m[j];
        rhs(n + j, 0) = b2 * b2 * b2 * qc2 * w.ag * s.alpha / s.c * op.lift_w[j];
        rhs(n + j, 1) = b2 * b2 * b2 * qc2 * w.ag / s.c * op.lift_w[j];
    }
    const Eigen::PartialPivLU<Matrix> lu(M);
    const Matrix x = lu.solve(rhs);
    // A zero pivot or a non-finite result marks M as singular at this p; the factors are checked
    // because the solve itself returns no status.
    if (lu.matrixLU().diagonal().cwiseAbs().minCoeff() == 0.0 || !x.allFinite())
        throw SolverError("the Ritz system is singular at this speed: it is a divergence speed of the model");
    Solution sol;
    sol.n = n;
    sol.x = x.col(0);
    sol.x_alpha = x.col(1);
    const double Cmac = w.moment - w.ag * s.alpha * w.e;
    // The totals by the 19-point rule: the lift's integrands are polynomials of degree ≤ N + 3.
    const auto& table = ritz::basis_table<N, gauss::kRule19>();
    double lift = 0, lift_alpha = 0, lift_rigid_unit = 0, moment = 0, torque = 0;
    for (std::size_t k = 0; k < gauss::kRule19.size(); ++k) {
        const gauss::Node& node = gauss::kRule19[k];
        const double y = b2 * (1.0 - node.u), l = w.l0 - w.l1 * y;
        double theta = 0, slope = 0, theta_a = 0, slope_a = 0;
        // The table holds all N bending functions at node k, matching phi[k]; only the first n are
        // read.
        const BendingValues& bv = bending_at_node(k);
        for (int j = 0; j < n; ++j) {
            theta += sol.x(j) * table.phi[k][j];
            slope += sol.x(n + j) * bv.slope[j];
            theta_a += sol.x_alpha(j) * table.phi[k][j];
            slope_a += sol.x_alpha(n + j) * bv.slope[j];
        }
        // L is lift per unit span; lift_alpha and lift_rigid_unit repeat it for one radian of α,
        // flexible and rigid. All sums are scaled by b2 afterwards, since y = b2·(1 − u).
        const double L = qc2 * w.ag * l * (s.alpha / s.c + theta - s.tau * slope);
        lift += node.w * L;
        moment += node.w * L * y;
        torque += node.w * (w.e * l * L + qc2 * l * l * Cmac);
        lift_alpha += node.w * qc2 * w.ag * l * (1.0 / s.c + theta_a - s.tau * slope_a);
        lift_rigid_unit += node.w * qc2 * w.ag * l / s.c;
    }
    LoadTotals& t = sol.totals;
    t.lift_flexible = b2 * lift;
    t.lift_rigid = b2 * lift_rigid_unit * s.alpha;
    t.root_bending_moment = b2 * moment;
    double root_slope = 0;
    // The weighted root sum is used as the twist's slope at the root; dividing by b2 converts it
    // from u to y before the stiffness turns it into torque.
    for (int j = 0; j < n; ++j) root_slope += sol.x(j) * table.root_psi[j];
    t.root_torque = op.wing().root_torsional_stiffness() * root_slope / b2;
    t.applied_torque = b2 * torque;
    t.centre_of_lift = t.lift_flexible != 0.0 ? t.root_bending_moment / t.lift_flexible : std::numeric_limits<double>::quiet_NaN();
    // Example: a flexible lift of 0.8 per radian over a rigid 1.0 gives η = 0.8; a zero rigid lift
    // leaves η at 1.
    sol.eta = lift_rigid_unit != 0.0 ? lift_alpha / lift_rigid_unit : 1.0;
    for (int j = 0; j < n; ++j) sol.tip += sol.x(j) * torsion.tip[j];
    sol.tip_w = b2 * op.deflection(sol.x, n, 1.0);
    return sol;
}

// Relative agreement: a zero reference agrees only with an exact zero.
bool agrees(double value, double reference) { return std::abs(value - reference) <= kConvergedTolerance * std::abs(reference); }

bool same_loads(const Solution& x, const Solution& ref) {
    return agrees(x.eta, ref.eta) && agrees(x.totals.lift_flexible, ref.totals.lift_flexible) &&
           agrees(x.totals.applied_torque, ref.totals.applied_torque) && agrees(x.tip, ref.tip) && agrees(x.tip_w, ref.tip_w);
}

template <class Same>
std::pair<Solution, bool> converged(const SweptOperators& op, const Speed& s, int max_terms, Same same) {
    std::vector<Solution> all;
    for (int n = 1; n <= max_terms; ++n) all.push_back(solve(op, s, n));
    const Solution& last = all.back();
    if (max_terms < 2 || !same(all[std::size_t(max_terms - 2)], last)) return {last, false};
    int n = max_terms;
    while (n > 1 && same(all[std::size_t(n - 2)], last)) --n;
    return {all[std::size_t(n - 1)], true};
}

SpanLoads distribution(const SweptOperators& op, const Speed& s, const Solution& sol, bool settled, int stations) {
    const auto& w = op.wing().numbers();
    const double b2 = w.b2, qc2 = s.q * s.c * s.c;
    SpanLoads out{sol.n, settled, s.V, s.q, {}, {}, {}, {}, sol.totals, sol.eta, {}, sol.tip_w};
    const auto count = std::size_t(stations);
    out.y.resize(count);
    out.theta_deg.resize(count);
    out.lift_flexible.resize(count);
    out.lift_rigid.resize(count);
    out.deflection.resize(count);
    for (int k = 0; k < stations; ++k) {
        const double y = span_station(k, stations, b2), sr = y / b2, l = w.l0 - w.l1 * y;
        // The twist is read at u = 1 − y/b2, while slope and deflection take s = y/b2.
        const double theta = op.twist(sol.x, sol.n, 1.0 - sr), slope = op.slope(sol.x, sol.n, sr);
        const auto i = std::size_t(k);
        out.y[i] = y;
        out.theta_deg[i] = theta * kDegPerRad;
        out.lift_flexible[i] = qc2 * w.ag * l * (s.alpha / s.c + theta - s.tau * slope);
        out.lift_rigid[i] = qc2 * w.ag * l * s.alpha / s.c;
        out.deflection[i] = b2 * op.deflection(sol.x, sol.n, sr);
    }
    return out;
}

// span_station divides by count − 1, so a single station would divide by zero.
void check_stations(int stations) {
    if (stations < 2) throw std::invalid_argument("a load distribution needs at least two stations, root and tip");
}

} // namespace

// Bending alone: Sw·c = b2³·q·ag·(α·lift_w + Vwt·a), with q taken from loads rather than
// recomputed. The twist half of x stays zero, so deflection reads only c.
void add_bending(SpanLoads& loads, const SolverInputs& in, const std::array<double, kMaxRitzTerms>& a, int n) {
    // The twist's coefficients beyond its own terms are zero, so the deflection may take more functions.
    const SweptOperators op(in, n);
    const auto& w = op.wing().numbers();
    const double q = loads.q;
    Eigen::MatrixXd Sw(n, n);
    Eigen::VectorXd rhs(n);
    for (int i = 0; i < n; ++i) {
        double lift = w.alpha * op.lift_w[i];
        for (int j = 0; j < n; ++j) {
            Sw(i, j) = op.Sw[i][j];
            lift += op.Vwt[i][j] * a[j];
        }
        rhs(i) = w.b2 * w.b2 * w.b2 * q * w.ag * lift;
    }
    // Sw is positive definite: the bending stiffness of the clamped wing.
    const Eigen::VectorXd c = Sw.llt().solve(rhs);
    Vector x = Vector::Zero(2 * n);
    for (int k = 0; k < n; ++k) x(n + k) = c(k);
    loads.deflection.resize(loads.y.size());
    for (std::size_t i = 0; i < loads.y.size(); ++i) loads.deflection[i] = w.b2 * op.deflection(x, n, loads.y[i] / w.b2);
    loads.tip_deflection = w.b2 * op.deflection(x, n, 1.0);
}

SpanLoads span_loads(const SolverInputs& in, int terms, int stations) {
    ritz::check_terms(terms);
    check_stations(stations);
    const SweptOperators op(in, terms);
    const Speed s = speed_of(op, in);
    return distribution(op, s, solve(op, s, terms), true, stations);
}

SpanLoads converged_span_loads(const SolverInputs& in, int max_terms, int stations) {
    ritz::check_terms(max_terms);
    check_stations(stations);
    const SweptOperators op(in, max_terms);
    const Speed s = speed_of(op, in);
    const auto [sol, settled] = converged(op, s, max_terms, same_loads);
    return distribution(op, s, sol, settled, stations);
}

double lift_effectiveness(const SolverInputs& in, int terms) {
    ritz::check_terms(terms);
    const SweptOperators op(in, terms);
    return solve(op, speed_of(op, in), terms).eta;
}

// Comparing η alone, it settles at the same number of terms as converged_span_loads or at fewer.
ConvergedEffectiveness converged_lift_effectiveness(const SolverInputs& in, int max_terms) {
    ritz::check_terms(max_terms);
    const SweptOperators op(in, max_terms);
    const auto [sol, settled] = converged(op, speed_of(op, in), max_terms,
                                          [](const Solution& x, const Solution& ref) { return agrees(x.eta, ref.eta); });
    return {sol.eta, sol.n, settled};
}

} // namespace wing::swept
