/*
 * Assembles, once per wing, the Ritz matrices and span integrals of a straight wing's aileron
 * problem, then answers effectiveness, reversal and sensitivity questions from them. assemble
 * fills an immutable Data that every copy of AileronModel shares. effectiveness_at solves a
 * two-column system at one dynamic pressure. lowest_zero turns the zero of the rolling moment into
 * an eigenproblem of the Cholesky-transformed pencil and polishes each candidate by Newton's
 * method through moment_and_slope. reversal repeats this for each number of terms, checks each
 * zero against divergence_pressure, and either picks a converged value or explains through
 * degenerate and why_none. An N-term question reads the leading N × N block of matrices assembled
 * for max_terms.
 */
#include "solver/aileron.hpp"

#include "solver/aileron_span.hpp"
#include "solver/gauss_legendre.hpp"
#include "solver/pencil_roots.hpp"
#include "solver/ritz_basis.hpp"
#include "solver/wing_inputs.hpp"
#include "solver/wing_model.hpp"

#include <Eigen/Cholesky>
#include <Eigen/Eigenvalues>
#include <Eigen/LU>
#include <algorithm>
#include <cmath>
#include <fmt/format.h>
#include <limits>
#include <stdexcept>

namespace wing {

using Matrix = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::ColMajor, kMaxRitzTerms, kMaxRitzTerms>;
using Vector = Eigen::Matrix<double, Eigen::Dynamic, 1, Eigen::ColMajor, kMaxRitzTerms, 1>;

// Built once by assemble and held through shared_ptr<const Data>, so copied models share it and
// never change it.
struct AileronModel::Data {
    int max_terms = 0;
    double b2 = 0, ag = 0, e = 0, rho = 0, cl_beta = 0;
    double w = 0;     // b2²·a·e: λ = q·w
    double kappa = 0; // e·cl_beta + cm_beta: the aileron's torque about the elastic axis per radian, over q·l²
    double c = 0;     // a·b2²·κ/(cl_beta·F_r): rolling_moment = 1 + q·c·rᵀ(S − q·w·W)⁻¹f
    // Sized max_terms × max_terms; an n-term question uses their leading n × n blocks.
    Matrix S, W;
    // f covers the aileron's span only; p, r and g are whole-span integrals. All have max_terms
    // entries.
    Vector f, p, r, g;
    double F_l = 0, F_r = 0, I = 0;
    bool rolls = false; // the rigid wing's aileron makes a rolling moment and a lift
    // S = L·Lᵀ; C = L⁻¹·W·L⁻ᵀ, Lf = L⁻¹·f, Lr = L⁻¹·r: the pencil of any c is w·C − c·Lf·Lrᵀ.
    bool factored = false;
    // Set only when factored is true; otherwise divergence_pressure and lowest_zero return before
    // reading it.
    Matrix C;
    Vector Lf, Lr;
};

namespace {

using Data = AileronModel::Data;

// ---- Assembly ---------------------------------------------------------------------------------------

std::shared_ptr<const Data> assemble(const SolverInputs& in, int max_terms) {
    // max_terms is checked before any matrix is sized by it.
    ritz::check_terms(max_terms);
    // The aileron's equations here are those of the straight wing: a swept one would be answered wrongly.
    if (in.sweep_deg != 0.0) throw SolverError(std::string(kSweptAileronRefusal));
    const model::WingModel model = model::WingModel::of(in);
    const auto& wn = model.numbers();
    auto d = std::make_shared<Data>();
    const int n = max_terms;
    d->max_terms = n;
    d->b2 = wn.b2;
    d->ag = wn.ag;
    d->e = wn.e;
    d->rho = wn.rho;
    d->cl_beta = in.cl_beta;
    // Folding b2²·ag·e into w lets every later system be written in q alone: S − q·w·W.
    d->w = wn.b2 * wn.b2 * wn.ag_e;
    d->kappa = wn.e * in.cl_beta + in.cm_beta;

    const auto ops = model.operators<kMaxRitzTerms, gauss::kRule19>(n);
    d->S.resize(n, n);
    d->W.resize(n, n);
    // Copies the operators into Eigen matrices whose capacity is fixed at kMaxRitzTerms, so no
    // heap allocation grows with n.
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            d->S(i, j) = ops.S[i][j];
            d->W(i, j) = ops.W[i][j];
        }

    // The whole span: the lift integrals and the roll's load.
    d->p = Vector::Zero(n);
    d->r = Vector::Zero(n);
    d->g = Vector::Zero(n);
    const auto& span = ritz::basis_table<kMaxRitzTerms, gauss::kRule19>();
    for (std::size_t k = 0; k < span.nodes.size(); ++k) {
        const gauss::Node& node = span.nodes[k];
        // The basis is tabulated in u; the span station is y = b2·s with s = 1 − u, where the
        // section length is taken.
        const double s = 1.0 - node.u;
        const double l = model.section_length(wn.b2 * s);
        for (int j = 0; j < n; ++j) {
            const double phi = span.phi[k][std::size_t(j)];
            d->p(j) += node.w * l * phi;
            d->r(j) += node.w * l * s * phi;
            d->g(j) += node.w * l * l * s * phi;
        }
        d->I += node.w * l * s * s;
    }

    // The aileron's span alone, u from 1 − aileron_to to 1 − aileron_from: the rule mapped onto it.
    d->f = Vector::Zero(n);
    // With no aileron nodes, f, F_l and F_r stay zero; degenerate later reports that as no_span
    // before any division by F_r or F_l.
    if (const auto on_aileron = aileron_nodes(in)) {
        const AileronNodes& nodes = *on_aileron;
        // A second basis table evaluated at the nodes mapped onto the aileron, since the
        // whole-span table's nodes do not lie there.
        const auto table = ritz::make_basis_table<kMaxRitzTerms>(nodes);
        for (std::size_t k = 0; k < nodes.size(); ++k) {
            const double s = 1.0 - nodes[k].u;
            const double l = model.section_length(wn.b2 * s);
            for (int j = 0; j < n; ++j) d->f(j) += nodes[k].w * l * l * table.phi[k][std::size_t(j)];
            d->F_l += nodes[k].w * l;
            d->F_r += nodes[k].w * l * s;
        }
    }
    // Rejects a non-finite assembly before the Cholesky factorization, so a too-large input fails
    // with a message rather than a NaN result.
    if (!d->S.allFinite() || !d->W.allFinite() || !d->f.allFinite() || !d->g.allFinite() || !std::isfinite(d->I))
        throw SolverError("the aileron analysis is not finite: an input is too large");

    // Without cl_beta, F_r and F_l all nonzero the rigid aileron makes no moment and no lift, and
    // c is set to 0 to avoid dividing by zero.
    d->rolls = d->cl_beta != 0.0 && d->F_r != 0.0 && d->F_l != 0.0;
    // c takes the sign of κ when ag and cl_beta are positive; e.g. e = 0.1, cl_beta = 3.4546,
    // cm_beta = −0.64 gives κ = 0.34546 − 0.64 = −0.29454, so c < 0 and the moment can fall to
    // zero.
    d->c = d->rolls ? d->ag * wn.b2 * wn.b2 * d->kappa / (d->cl_beta * d->F_r) : 0.0;

    // If S is not positive definite, factored stays false: divergence_pressure returns infinity
    // and lowest_zero returns nothing.
    const Eigen::LLT<Matrix> llt(d->S);
    if (llt.info() == Eigen::Success) {
        d->factored = true;
        const auto L = llt.matrixL();
        // Two triangular solves give L⁻¹·(L⁻¹·W)ᵀ = L⁻¹·W·L⁻ᵀ for symmetric W, with no explicit
        // inverse.
        Matrix C = L.solve(d->W);
        d->C = L.solve(Matrix(C.transpose()));
        d->C = 0.5 * (d->C + Matrix(d->C.transpose())); // symmetric to rounding: make it exactly so
        // Storing L⁻¹·f and L⁻¹·r lets lowest_zero form the rank-one term for any c without
        // further solves.
        d->Lf = L.solve(d->f);
        d->Lr = L.solve(d->r);
    }
    return d;
}

// ---- At a speed -------------------------------------------------------------------------------------

AileronEffectiveness effectiveness_at(const Data& d, double q, int n) {
    const double lambda = q * d.w;
    const Matrix M = d.S.topLeftCorner(n, n) - lambda * d.W.topLeftCorner(n, n);
    // One LU serves both loads: column 0 is the unit-β load κ·f, column 1 the unit-roll load
    // −a·e·b2·g.
    Matrix rhs(n, 2);
    rhs.col(0) = d.kappa * d.f.head(n);
    rhs.col(1) = (-d.ag * d.e * d.b2) * d.g.head(n);
    const Eigen::PartialPivLU<Matrix> lu(M);
    const Matrix sol = lu.solve(rhs);
    // A zero pivot or a non-finite solution means S − λ·W is singular, i.e. q is a divergence
    // pressure of the n-term model.
    if (lu.matrixLU().diagonal().cwiseAbs().minCoeff() == 0.0 || !sol.allFinite())
        throw SolverError("the Ritz system is singular at this speed: it is a divergence speed of the model");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double b2q = d.b2 * d.b2 * q;
    // damping = 1 − b2·q·(r·z)/I; it only reaches the caller as the divisor in roll_rate.
    const double damping = 1.0 - d.b2 * q * d.r.head(n).dot(sol.col(1)) / d.I;
    // Ratios to a rigid value of zero are undefined, so all three are NaN when the aileron does
    // not roll the rigid wing.
    if (!d.rolls) return {nan, nan, nan};
    const double moment = 1.0 + d.ag * b2q * d.r.head(n).dot(sol.col(0)) / (d.cl_beta * d.F_r);
    const double lift = 1.0 + d.ag * b2q * d.p.head(n).dot(sol.col(0)) / (d.cl_beta * d.F_l);
    return {moment, lift, moment / damping};
}

double pressure(const Data& d, double V) {
    if (!std::isfinite(V)) throw SolverError("V is not a finite number");
    // q = ½·ρ·V²; e.g. ρ = 1.225, V = 100 gives q = 6125 Pa.
    const double q = 0.5 * d.rho * V * V;
    // A finite V can still overflow V², which this catches.
    if (!std::isfinite(q)) throw SolverError("the dynamic pressure is beyond the range of double precision");
    return q;
}

// An effectiveness is a ratio to 1 that passes through zero at reversal: it settles to the tolerance
// relative to 1 or to itself, whichever is larger.
bool agrees(double value, double reference) {
    // Two NaNs agree, so a non-rolling wing's NaN effectiveness counts as settled; a NaN against a
    // number does not.
    if (std::isnan(value) && std::isnan(reference)) return true;
    // The tolerance scales with max(1, |reference|): for a reference of 0.001 it is
    // kConvergedTolerance, for 5 it is five times that.
    return std::abs(value - reference) <= kConvergedTolerance * std::max(1.0, std::abs(reference));
}
bool same(const AileronEffectiveness& x, const AileronEffectiveness& ref) {
    return agrees(x.rolling_moment, ref.rolling_moment) && agrees(x.lift, ref.lift) && agrees(x.roll_rate, ref.roll_rate);
}

// ---- Reversal ---------------------------------------------------------------------------------------

// rolling_moment − 1 + q·(c_used − c)… written for any c: 1 + q·c·rᵀ(S − q·w·W)⁻¹f and its derivative.
std::pair<double, double> moment_and_slope(const Data& d, double q, int n, double c) {
    const Matrix M = d.S.topLeftCorner(n, n) - (q * d.w) * d.W.topLeftCorner(n, n);
    const Eigen::PartialPivLU<Matrix> lu(M);
    const Vector x = lu.solve(Vector(d.f.head(n)));
    // z = M⁻ᵀ·r reuses the same LU, so zᵀ·W·x = rᵀ·M⁻¹·W·M⁻¹·f costs no second factorization.
    const Vector z = lu.transpose().solve(Vector(d.r.head(n)));
    const double rx = d.r.head(n).dot(x);
    // d/dq (S − q·w·W)⁻¹ = (S − q·w·W)⁻¹·w·W·(S − q·w·W)⁻¹
    const double slope = c * rx + q * c * d.w * z.dot(d.W.topLeftCorner(n, n) * x);
    // At q = 0 the value is 1, the rigid wing's effectiveness.
    return {1.0 + q * c * rx, slope};
}

// The N-term divergence pressure (infinite when a·e ≤ 0).
double divergence_pressure(const Data& d, int n) {
    if (!(d.w > 0.0) || !d.factored) return std::numeric_limits<double>::infinity();
    // SelfAdjointEigenSolver sorts eigenvalues ascending, so index n − 1 is the largest μ; S·v =
    // λ·W·v gives λ = 1/μ and q = 1/(w·μ), e.g. w = 2, μ = 0.25 gives q_D = 2.
    const Eigen::SelfAdjointEigenSolver<Matrix> solver(Matrix(d.C.topLeftCorner(n, n)), Eigen::EigenvaluesOnly);
    const double mu = solver.eigenvalues()(n - 1);
    // With no positive μ, no positive q makes S − q·w·W singular.
    return mu > 0.0 ? 1.0 / (d.w * mu) : std::numeric_limits<double>::infinity();
}

// The lowest q > 0 at which 1 + q·c·rᵀ(S − q·w·W)⁻¹f has a simple zero, or nothing.
std::optional<double> lowest_zero(const Data& d, int n, double c) {
    // With c = 0 the rolling moment is identically 1 and has no zero.
    if (!d.factored || c == 0.0) return std::nullopt;
    const Matrix A = d.w * d.C.topLeftCorner(n, n) - c * d.Lf.head(n) * d.Lr.head(n).transpose();
    const Eigen::EigenSolver<Matrix> solver(A, false);
    if (solver.info() != Eigen::Success) throw SolverError("the reversal eigenproblem did not converge");
    // Candidates are tried in the order real_positive_pressures returns them, and the first that
    // survives Newton's method is returned.
    const std::vector<double> candidates = real_positive_pressures(solver.eigenvalues());
    for (const double start : candidates) {
        if (!std::isfinite(start)) continue;
        // Newton's method on the rolling moment: a zero is simple, converges in a few steps and stays
        // where the eigenvalue put it; a cancelled mode's eigenvalue is no zero and is dropped.
        double q = start;
        bool converged = false;
        // At most 8 Newton steps; a non-finite value or slope, or a zero slope, abandons the
        // candidate.
        for (int iteration = 0; iteration < 8 && !converged; ++iteration) {
            const auto [value, slope] = moment_and_slope(d, q, n, c);
            if (!std::isfinite(value) || !std::isfinite(slope) || slope == 0.0) break;
            const double step = value / slope;
            q -= step;
            // Converged when the step is within 4 machine epsilons of |q|.
            converged = std::abs(step) <= 4.0 * std::numeric_limits<double>::epsilon() * std::abs(q);
        }
        // The polished zero must stay within 1e-6 of the eigenvalue relative to it (e.g. within
        // 0.001 Pa of 1000 Pa), so a candidate that Newton carried to a different zero is
        // rejected.
        if (converged && q > 0.0 && std::abs(q - start) <= 1e-6 * start) return q;
    }
    return std::nullopt;
}

// Four significant digits, keeping the sign, e.g. −0.2945.
std::string signed_number(double v) { return fmt::format("{:.4g}", v); }

NoReversal why_none(const Data& d, double q_D, std::optional<double> half_power_V) {
    // c ≥ 0: the rolling moment only grows with q, so the cause is moment_adds in both messages.
    if (!(d.c < 0.0)) {
        // κ − e·cl_beta = cm_beta, so the threshold printed is e = −cm_beta/cl_beta; for cm_beta =
        // −0.64, cl_beta = 3.4546 that is 0.185.
        if (d.ag > 0.0 && d.cl_beta > 0.0)
            return {NoReversalCause::moment_adds,
                    fmt::format("e·cl_beta + cm_beta = {} ≥ 0: the aileron's moment twists the wing nose up (or not at "
                                "all), which adds to its own lift, so its power grows with speed up to divergence; the "
                                "aileron reverses first only when e·cl_beta + cm_beta < 0, here for e < {}",
                                signed_number(d.kappa), signed_number(-(d.kappa - d.e * d.cl_beta) / d.cl_beta))};
        return {NoReversalCause::moment_adds,
                fmt::format("ag·(e·cl_beta + cm_beta)/cl_beta = {} ≥ 0: the twist the aileron makes adds to its own "
                            "rolling moment, which grows with speed",
                            signed_number(d.ag * d.kappa / d.cl_beta))};
    }
    std::string text;
    // V_D = √(2·q_D/ρ) from q = ½·ρ·V².
    if (std::isfinite(q_D))
        text = fmt::format("the wing diverges at V_D = {:.1f} m/s before the rolling moment of the aileron reaches zero",
                           std::sqrt(2.0 * q_D / d.rho));
    else
        text = fmt::format("ag·e ≤ 0: the wing does not diverge, and the aileron's nose-down moment (e·cl_beta + "
                           "cm_beta = {}) never takes all of its power at any speed",
                           signed_number(d.kappa));
    if (half_power_V) text += fmt::format("; it has lost half its power at V = {:.1f} m/s", *half_power_V);
    return {std::isfinite(q_D) ? NoReversalCause::diverges_first : NoReversalCause::never_reaches, text};
}

// Returns the first degenerate case in this order; an aileron with no span is reported before the
// other cases.
std::optional<NoReversal> degenerate(const Data& d) {
    if (!(d.F_r != 0.0 && d.F_l != 0.0))
        return NoReversal{NoReversalCause::no_span,
                          "aileron_from = aileron_to: the aileron has no span, so it makes no rolling moment to lose"};
    if (d.cl_beta == 0.0)
        return NoReversal{NoReversalCause::no_lift, "cl_beta = 0: the aileron makes no lift, so it has no rolling moment to lose"};
    if (d.rho == 0.0)
        return NoReversal{NoReversalCause::no_air, "rho = 0: without air the aileron makes no load at any speed"};
    if (d.ag == 0.0)
        return NoReversal{NoReversalCause::no_lift_slope,
                          "ag = 0: the twist does not change the lift, so the aileron keeps all of its power"};
    return std::nullopt;
}

} // namespace

// ---- AileronModel -------------------------------------------------------------------------------------

AileronModel::AileronModel(const SolverInputs& in, int max_terms) : d_(assemble(in, max_terms)) {}
AileronModel::~AileronModel() = default;
// Defaulted copies share the same Data through the shared_ptr, so copying a model does not
// reassemble it.
AileronModel::AileronModel(const AileronModel&) = default;
AileronModel& AileronModel::operator=(const AileronModel&) = default;

int AileronModel::max_terms() const { return d_->max_terms; }

AileronEffectiveness AileronModel::effectiveness(double V, int terms) const {
    // terms may not exceed the assembled size, since the n-term question uses the leading block.
    if (terms < 1 || terms > d_->max_terms) throw std::invalid_argument("the number of Ritz terms must lie between 1 and the model's");
    return effectiveness_at(*d_, pressure(*d_, V), terms);
}

ConvergedAileronEffectiveness AileronModel::converged_effectiveness(double V) const {
    const double q = pressure(*d_, V);
    const int max = d_->max_terms;
    std::array<AileronEffectiveness, kMaxRitzTerms> all;
    // Every term count from 1 to max is evaluated at the same q so each can be compared with the
    // max-term value.
    for (int n = 1; n <= max; ++n) all[std::size_t(n - 1)] = effectiveness_at(*d_, q, n);
    const AileronEffectiveness& last = all[std::size_t(max - 1)];
    // Unsettled unless the last two term counts agree; the max-term value is returned with settled
    // false.
    if (max < 2 || !same(all[std::size_t(max - 2)], last)) return {last, max, false};
    int n = max;
    while (n > 1 && same(all[std::size_t(n - 2)], last)) --n;
    return {all[std::size_t(n - 1)], n, true};
}

std::pair<double, double> AileronModel::rolling_moment_at_pressure(double q, int terms) const {
    // Evaluated with the model's own c, so the value is the rolling-moment effectiveness itself.
    return moment_and_slope(*d_, q, terms, d_->c);
}

std::optional<double> AileronModel::cm_beta_reversing_at(double V) const {
    const Data& d = *d_;
    if (degenerate(d)) return std::nullopt;
    const double q = pressure(d, V);
    const int n = d.max_terms;
    // Only pressures strictly between 0 and the max-term divergence pressure, where X is positive
    // and the moment falls with q when κ < 0.
    if (!(q > 0.0) || !(q < divergence_pressure(d, n))) return std::nullopt;
    // X = rᵀ(S − q·w·W)⁻¹f: rolling_moment = 1 + q·a·b2²·κ·X/(cl_beta·F_r).
    const Matrix M = d.S - (q * d.w) * d.W;
    const Eigen::PartialPivLU<Matrix> lu(M);
    const double X = d.r.dot(lu.solve(Vector(d.f)));
    if (!(X > 0.0) || !std::isfinite(X)) return std::nullopt;
    // Setting 1 + q·ag·b2²·κ·X/(cl_beta·F_r) = 0 gives κ = −cl_beta·F_r/(q·ag·b2²·X); cm_beta is κ
    // − e·cl_beta.
    const double kappa = -d.cl_beta * d.F_r / (q * d.ag * d.b2 * d.b2 * X);
    return kappa - d.e * d.cl_beta;
}

ReversalAnalysis AileronModel::reversal() const {
    const Data& d = *d_;
    const int max = d.max_terms;
    ReversalAnalysis out;
    // One slot per term count, left empty where that model has no reversal below its own
    // divergence.
    out.series.assign(std::size_t(max), std::nullopt);
    if (auto none = degenerate(d)) {
        out.none = std::move(none);
        return out;
    }
    for (int n = 1; n <= max; ++n) {
        // Each n-term zero is kept only below the n-term divergence pressure.
        const std::optional<double> q = lowest_zero(d, n, d.c);
        if (!q || !(*q < divergence_pressure(d, n))) continue;
        const double V = std::sqrt(2.0 * *q / d.rho);
        if (!std::isfinite(V)) throw SolverError("the reversal speed is beyond the range of double precision");
        out.series[std::size_t(n - 1)] = ReversalValue{n, *q, V};
    }
    if (max >= 2) out.two_term = out.series[1];

    // Convergence is judged on speeds, within kConvergedTolerance·V_R of the max-term reversal.
    const auto& last = out.series.back();
    if (last) {
        const double tolerance = kConvergedTolerance * last->V_R;
        const auto near = [&](const std::optional<ReversalValue>& v) { return v && std::abs(v->V_R - last->V_R) <= tolerance; };
        // Settled only when the second-last count also agrees; then walks down to the fewest
        // agreeing terms.
        if (max >= 2 && near(out.series[std::size_t(max - 2)])) {
            int n = max;
            while (n > 1 && near(out.series[std::size_t(n - 2)])) --n;
            out.converged = out.series[std::size_t(n - 1)];
        } else {
            out.none = NoReversal{NoReversalCause::not_settled,
                                  fmt::format("the reversal series has not settled within {} terms (V_R = {:.6f} m/s with {})",
                                              max, last->V_R, max)};
        }
        return out;
    }
    // The max-term model has no reversal; lower-count entries in series may still be present, but
    // converged stays empty.
    const double q_D = divergence_pressure(d, max);
    if (d.c < 0.0)
        if (const auto half = lowest_zero(d, max, 2.0 * d.c); half && *half < q_D)
            out.half_power_V = std::sqrt(2.0 * *half / d.rho);
    out.none = why_none(d, q_D, out.half_power_V);
    return out;
}

// ---- Free functions ---------------------------------------------------------------------------------

ReversalAnalysis analyse_reversal(const SolverInputs& in, int max_terms) { return AileronModel(in, max_terms).reversal(); }

AileronEffectiveness aileron_effectiveness(const SolverInputs& in, int terms) {
    ritz::check_terms(terms);
    // The model is built with exactly terms terms.
    return AileronModel(in, terms).effectiveness(in.V, terms);
}

ConvergedAileronEffectiveness converged_aileron_effectiveness(const SolverInputs& in, int max_terms) {
    return AileronModel(in, max_terms).converged_effectiveness(in.V);
}

ReversalSensitivities reversal_sensitivities(const SolverInputs& in, const ReversalValue& at) {
    const int n = at.terms;
    // Built with at.terms terms, so the full matrices in Data are the N-term ones used below.
    const AileronModel model(in, n);
    const AileronModel::Data& d = *model.d_;
    const double q = at.q_R;
    // ∂ε/∂q, and the pieces of ∂ε/∂c and ∂ε/∂w at q.
    const Matrix M = d.S - (q * d.w) * d.W;
    const Eigen::PartialPivLU<Matrix> lu(M);
    const Vector x = lu.solve(Vector(d.f));
    const Vector z = lu.transpose().solve(Vector(d.r));
    const double X = d.r.dot(x), Y = z.dot(d.W * x);
    // The same derivative moment_and_slope computes, at the reversal pressure.
    const double slope = d.c * X + q * d.c * d.w * Y;
    if (!(slope != 0.0) || !std::isfinite(slope)) throw SolverError("the reversal is not a simple zero: no sensitivities");
    // ε = 1 + q·c·X gives ∂ε/∂c = q·X; X depends on w through M, giving ∂ε/∂w = q·c·q·Y.
    const double dE_dc = q * X, dE_dw = q * q * d.c * Y;

    ReversalSensitivities out{n, at.V_R, {}};
    // From d ln q_R/dp: d ln V_R/dp = ½·d ln q_R/dp (rho aside).
    const auto from_dq = [&](std::size_t i, double p, double dq_dp) {
        // V ∝ √q, so d ln V = ½·d ln q; dVR_dp = V_R·dlogV and the elasticity is p·dlogV.
        const double dlogV = 0.5 * dq_dp / q;
        out.of[i] = {kReversalKeys[i], at.V_R * dlogV, p * dlogV};
    };
    const auto power = [&](std::size_t i, double p, double elasticity) {
        // For a power law V_R ∝ p^k the elasticity is k and dV_R/dp = V_R·k/p.
        out.of[i] = {kReversalKeys[i], at.V_R * elasticity / p, elasticity};
    };
    // ε at q of the wing with one input changed.
    const auto moment_with = [&](double SolverInputs::*field, double value) {
        SolverInputs changed = in;
        changed.*field = value;
        // Reassembles the whole n-term model with the changed input and evaluates ε at the
        // reversal q held fixed.
        return AileronModel(changed, n).rolling_moment_at_pressure(q, n).first;
    };
    // The step is relative to the input's own scale (the semi-span for l1 is l0/|b2|, 1 for an end).
    const auto geometric = [&](std::size_t i, double SolverInputs::*field, double scale, double low, double high) {
        const double p = in.*field;
        // h = 1e-6·max(|p|, scale); e.g. b2 = 10 gives h = 1e-5.
        const double h = 1e-6 * std::max(std::abs(p), scale);
        const double up = std::min(p + h, high), down = std::max(p - h, low);
        // Dividing by the clamped width up − down keeps a one-sided difference correct at an end
        // of the span.
        const double dE_dp = (moment_with(field, up) - moment_with(field, down)) / (up - down);
        from_dq(i, p, -dE_dp / slope);
    };
    const double inf = std::numeric_limits<double>::infinity();
    power(0, in.ag, -0.5);
    geometric(1, &SolverInputs::b2, std::abs(in.b2), -inf, inf);
    // e: c = a·b2²·(e·cl_beta + cm_beta)/(cl_beta·F_r) and w = b2²·a·e.
    from_dq(2, in.e, -(dE_dc * d.ag * d.b2 * d.b2 / d.F_r + dE_dw * d.b2 * d.b2 * d.ag) / slope);
    power(3, in.rho, -0.5);
    // q_R ∝ G·k·t, so V_R has elasticity ½ in each of G, t and k.
    power(4, in.G, 0.5);
    power(5, in.t, 0.5);
    geometric(6, &SolverInputs::l0, std::abs(in.l0), -inf, inf);
    // l1 is a taper per unit span, so its scale is l0/|b2|.
    geometric(7, &SolverInputs::l1, std::abs(in.l0 / in.b2), -inf, inf);
    power(8, in.k, 0.5);
    geometric(9, &SolverInputs::aileron_from, 1.0, 0.0, in.aileron_to);
    geometric(10, &SolverInputs::aileron_to, 1.0, in.aileron_from, 1.0);
    // c ∝ e + cm_beta/cl_beta.
    const double c_unit = d.ag * d.b2 * d.b2 / d.F_r;
    // ∂c/∂cl_beta = c_unit·(−cm_beta/cl_beta²); w does not contain cl_beta.
    from_dq(11, in.cl_beta, -(dE_dc * c_unit * (-in.cm_beta / (in.cl_beta * in.cl_beta))) / slope);
    // ∂c/∂cm_beta = c_unit/cl_beta.
    from_dq(12, in.cm_beta, -(dE_dc * c_unit / in.cl_beta) / slope);
    return out;
}

} // namespace wing
