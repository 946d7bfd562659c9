/*
 * Finds the speed at which an aileron's rolling moment falls to zero (reversal) and its
 * effectiveness at a given speed, for the Ritz torsion model loaded by the antisymmetric lifting
 * line. structure_of gathers what no resolution changes: the stiffness S, its Cholesky factor and
 * the aileron's strip integral f. A Resolution adds one resolution's lifting-line vectors and
 * answers, for any leading n terms, the moment, its zeros and the effectiveness. analyse_aileron
 * doubles the points from kFirstPoints to kMaxPoints, Richardson-extrapolates the max-term speed
 * and stops once that and the term series have settled. The effectiveness entry points settle the
 * terms at one resolution and extrapolate against half of it.
 */
#include "solver/lifting_line_aileron.hpp"

#include "solver/aileron_span.hpp"
#include "solver/gauss_legendre.hpp"
#include "solver/lifting_line.hpp"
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

namespace wing::lifting_line {
namespace {

using Matrix = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::ColMajor, kMaxRitzTerms, kMaxRitzTerms>;
using Vector = Eigen::Matrix<double, Eigen::Dynamic, 1, Eigen::ColMajor, kMaxRitzTerms, 1>;

// Extra columns follow the kMaxRitzTerms Ritz columns of RitzAero, so these indices hold only
// while ritz_aero keeps exactly kMaxRitzTerms functions.
constexpr int kChi = kMaxRitzTerms, kEta = kMaxRitzTerms + 1; // the aileron's and the roll's columns

// The wing's structure and its aileron's strip integral, which no resolution changes.
struct Structure {
    double b2 = 0, ag = 0, e = 0, rho = 0, cl_beta = 0, cm_beta = 0;
    double w = 0; // b2²·a·e: λ = q·w
    Matrix S;
    Eigen::LLT<Matrix> llt;
    Vector f; // ∫_aileron l²·φi du
};

// Throws SolverError when the model cannot be built, S is not positive definite, or S or f is not
// finite.
Structure structure_of(const SolverInputs& in, int max_terms) {
    ritz::check_terms(max_terms);
    const model::WingModel model = model::WingModel::of(in);
    const auto& wn = model.numbers();
    Structure s;
    s.b2 = wn.b2;
    s.ag = wn.ag;
    s.e = wn.e;
    s.rho = wn.rho;
    s.cl_beta = in.cl_beta;
    s.cm_beta = in.cm_beta;
    // Every system below is S − q·w·W, so q enters only through this product.
    s.w = wn.b2 * wn.b2 * wn.ag_e;
    const int n = max_terms;
    const auto ops = model.operators<kMaxRitzTerms, gauss::kRule19>(n);
    s.S.resize(n, n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) s.S(i, j) = ops.S[i][j];
    // The leading n×n block of a lower Cholesky factor is the factor of S's leading block, so this
    // single factorisation serves every count of terms.
    s.llt.compute(s.S);
    if (s.llt.info() != Eigen::Success) throw SolverError("the stiffness of the wing is not positive definite");
    // The aileron's span alone: the 19-point rule mapped onto it is exact (aileron.hpp).
    s.f = Vector::Zero(n);
    // Without an aileron span f stays zero and h keeps only the lift column's part.
    if (const auto on_aileron = aileron_nodes(in)) {
        const AileronNodes& nodes = *on_aileron;
        const auto table = ritz::make_basis_table<kMaxRitzTerms>(nodes);
        for (std::size_t k = 0; k < nodes.size(); ++k) {
            // The chord is read at y = b2·(1 − u) of each node.
            const double l = model.section_length(wn.b2 * (1.0 - nodes[k].u));
            for (int j = 0; j < n; ++j) s.f(j) += nodes[k].w * l * l * table.phi[k][std::size_t(j)];
        }
    }
    if (!s.S.allFinite() || !s.f.allFinite()) throw SolverError("the aileron analysis is not finite: an input is too large");
    return s;
}

// One resolution: the vectors of the header for the Ritz functions held.
struct Resolution {
    // A pointer, not a copy: the Structure must outlive every Resolution built on it.
    const Structure* s;
    std::shared_ptr<const RitzAero> aero;
    Vector h, M, P, W_eta;
    double M_chi = 0, P_chi = 0, M_eta = 0;
    double c = 0; // a·b2²/(cl_beta·Mχ)

    Resolution(const Structure& structure, const SolverInputs& in, int points) : s(&structure) {
        aero = ritz_aero(in, Symmetry::antisymmetric, points);
        const int n = int(s->S.rows());
        // The right-hand side of the twist: the aileron's lift column through the arm e plus its
        // pitching moment through f.
        h = s->e * s->cl_beta * aero->W.col(kChi).head(n) + s->cm_beta * s->f;
        M = aero->moment_arm.head(n);
        P = aero->lift.head(n);
        W_eta = aero->W.col(kEta).head(n);
        M_chi = aero->moment_arm(kChi);
        P_chi = aero->lift(kChi);
        M_eta = aero->moment_arm(kEta);
        // Scales the twisted moment so that the rolling moment reads 1 + q·c·Mᵀ·x, which is 1 for
        // the rigid wing at q = 0.
        c = s->ag * s->b2 * s->b2 / (s->cl_beta * M_chi);
    }
    auto W(int n) const { return aero->W.topLeftCorner(n, n); }

    // The rolling moment's effectiveness at q with n terms and its derivative by q.
    std::pair<double, double> moment_and_slope(double q, int n) const {
        const Matrix K = s->S.topLeftCorner(n, n) - (q * s->w) * Matrix(W(n));
        const Eigen::PartialPivLU<Matrix> lu(K);
        const Vector x = lu.solve(Vector(h.head(n)));
        // z = K⁻ᵀ·M, the adjoint solution, lets the derivative cost one dot product instead of a
        // second solve with W·x.
        const Vector z = lu.transpose().solve(Vector(M.head(n)));
        const double X = M.head(n).dot(x);
        // d/dq (S − q·w·W)⁻¹ = (S − q·w·W)⁻¹·w·W·(S − q·w·W)⁻¹
        return {1.0 + q * c * X, c * X + q * c * s->w * z.dot(Matrix(W(n)) * x)};
    }

    // The pressure at which the n-term antisymmetric system is singular (infinite when none).
    double singular_pressure(int n) const {
        if (!(s->w != 0.0)) return std::numeric_limits<double>::infinity();
        const auto L = s->llt.matrixL();
        // These two triangular solves form L⁻¹·W·L⁻ᵀ, which has the eigenvalues of S⁻¹·W.
        Matrix C = Matrix(L).topLeftCorner(n, n).triangularView<Eigen::Lower>().solve(Matrix(W(n)));
        C = Matrix(L).topLeftCorner(n, n).triangularView<Eigen::Lower>().solve(Matrix(C.transpose())).transpose();
        // S − q·w·W is singular where q·μ = 1 for an eigenvalue μ of w·C, so the largest real
        // positive μ gives the lowest pressure; μ = 2e-4 gives q = 5000.
        const Eigen::EigenSolver<Matrix> solver(s->w * C, false);
        double best = 0.0;
        for (int k = 0; k < n; ++k) {
            const auto mu = solver.eigenvalues()(k);
            if (mu.real() > 0.0 && std::abs(mu.imag()) <= 1e-9 * mu.real()) best = std::max(best, mu.real());
        }
        return best > 0.0 ? 1.0 / best : std::numeric_limits<double>::infinity();
    }

    // Newton's method on the n-term rolling moment from q: the zero it settles on, or nothing.
    std::optional<double> polish(double start, int n) const {
        double q = start;
        // At most 8 Newton steps; it stops once a step is within 4 ulp of q.
        for (int iteration = 0; iteration < 8; ++iteration) {
            const auto [value, slope] = moment_and_slope(q, n);
            if (!std::isfinite(value) || !std::isfinite(slope) || slope == 0.0) return std::nullopt;
            const double step = value / slope;
            q -= step;
            if (std::abs(step) <= 4.0 * std::numeric_limits<double>::epsilon() * std::abs(q)) return q;
        }
        return std::nullopt;
    }

    // The lowest q > 0 where the n-term rolling moment has a simple zero, below the singular pressure
    // (`singular`: that pressure, computed once per count of terms by the caller, NaN until then).
    // `near`: the last resolution's zero, from which Newton's method alone finds this one (it moves by
    // a fraction of a percent from one resolution to the next); the eigenproblem otherwise.
    std::optional<double> reversal(int n, std::optional<double> near, double& singular) const {
        if (near) {
            const std::optional<double> q = polish(*near, n);
            // The polished zero is kept only if it moved less than 1 % and lies below 0.9 of the
            // singular pressure; while singular is still NaN this test fails and the eigenproblem
            // decides.
            if (q && *q > 0.0 && std::abs(*q - *near) <= 1e-2 * *near && *q < 0.9 * singular)
                return q;
        }
        return reversal(n, singular);
    }

    std::optional<double> reversal(int n, double& singular) const {
        const Matrix L = Matrix(s->llt.matrixL()).topLeftCorner(n, n);
        const auto lower = L.triangularView<Eigen::Lower>();
        // By the determinant lemma, det(S − q·w·W + q·c·h·Mᵀ) = det(S − q·w·W)·(1 + q·c·Mᵀ·x), so
        // zeros of the rolling moment are pressures where S − q·(w·W − c·h·Mᵀ) is singular.
        Matrix A = lower.solve(Matrix(s->w * Matrix(W(n)) - c * h.head(n) * M.head(n).transpose()));
        A = lower.solve(Matrix(A.transpose())).transpose();
        const Eigen::EigenSolver<Matrix> solver(A, false);
        if (solver.info() != Eigen::Success) throw SolverError("the reversal eigenproblem did not converge");
        const std::vector<double> candidates = real_positive_pressures(solver.eigenvalues());
        // The singular pressure is computed only when there is a candidate, and once per count of
        // terms.
        if (!candidates.empty() && std::isnan(singular)) singular = singular_pressure(n);
        for (const double start : candidates) {
            // Candidates at or past the singular pressure lie beyond divergence; the scan stops at
            // the first of them.
            if (!std::isfinite(start) || !(start < singular)) break;
            const std::optional<double> q = polish(start, n);
            // A candidate counts only if Newton on the moment itself stays within 1e-6 of it.
            if (q && *q > 0.0 && std::abs(*q - start) <= 1e-6 * start) return q;
        }
        return std::nullopt;
    }

    AileronEffectiveness effectiveness(double q, int n) const {
        const Matrix K = s->S.topLeftCorner(n, n) - (q * s->w) * Matrix(W(n));
        Matrix rhs(n, 2);
        rhs.col(0) = h.head(n);
        // The roll's column, with the sign and scale of a roll rate's load.
        rhs.col(1) = (-s->ag * s->e * s->b2) * W_eta.head(n);
        const Eigen::PartialPivLU<Matrix> lu(K);
        const Matrix sol = lu.solve(rhs);
        // A zero pivot or a non-finite solution means q is a root of det(S − q·w·W) for these n
        // terms.
        if (lu.matrixLU().diagonal().cwiseAbs().minCoeff() == 0.0 || !sol.allFinite())
            throw SolverError("the Ritz system is singular at this speed: it is a divergence speed of the model");
        const double b2q = s->b2 * s->b2 * q;
        const double moment = 1.0 + s->ag * b2q * M.head(n).dot(sol.col(0)) / (s->cl_beta * M_chi);
        const double lift = 1.0 + s->ag * b2q * P.head(n).dot(sol.col(0)) / (s->cl_beta * P_chi);
        // The rolling moment that the roll itself produces, relative to the rigid wing's: the
        // damping.
        const double damping = 1.0 - s->b2 * q * M.head(n).dot(sol.col(1)) / M_eta;
        // Roll rate goes as the aileron's moment over the damping.
        return {moment, lift, moment / damping};
    }
};

bool agrees(double value, double reference) {
    // Absolute tolerance for values below 1, relative above: with reference 0.5 the test is |Δ| ≤
    // tol, with 200 it is |Δ| ≤ 200·tol. Two NaNs agree.
    if (std::isnan(value) && std::isnan(reference)) return true;
    return std::abs(value - reference) <= kAileronTolerance * std::max(1.0, std::abs(reference));
}

// The effectiveness converged in the terms at one resolution (aileron.cpp's rule).
ConvergedAileronEffectiveness converged_at(const Resolution& r, double q) {
    const int max = int(r.s->S.rows());
    std::vector<AileronEffectiveness> all;
    for (int n = 1; n <= max; ++n) all.push_back(r.effectiveness(q, n));
    const auto same = [](const AileronEffectiveness& x, const AileronEffectiveness& ref) {
        return agrees(x.rolling_moment, ref.rolling_moment) && agrees(x.lift, ref.lift) && agrees(x.roll_rate, ref.roll_rate);
    };
    const AileronEffectiveness& last = all.back();
    // If the last two counts of terms differ, the max-term value is returned unsettled.
    if (max < 2 || !same(all[std::size_t(max - 2)], last)) return {last, max, false};
    int n = max;
    while (n > 1 && same(all[std::size_t(n - 2)], last)) --n;
    return {all[std::size_t(n - 1)], n, true};
}

// With error ∝ N⁻² and N doubled: fine = V + C, coarse = V + 4C gives V exactly; fine 100.3 and
// coarse 101.2 give 100.0.
double richardson(double fine, double coarse) { return fine + (fine - coarse) / 3.0; }

} // namespace

// V_D, when given, only decides whether a settled reversal is reported or replaced by
// diverges_first.
AileronAnalysis analyse_aileron(const SolverInputs& in, std::optional<double> V_D, int max_terms) {
    const Structure s = structure_of(in, max_terms);
    AileronAnalysis out;
    std::vector<double> finest; // V_R with max_terms terms by resolution; NaN: none
    std::optional<ReversalValue> settled;
    // Both per-count caches carry over from one resolution to the next: the singular pressure is
    // kept from the first resolution that computed it.
    std::vector<double> singular(static_cast<std::size_t>(max_terms), std::numeric_limits<double>::quiet_NaN());
    std::vector<std::optional<double>> previous(static_cast<std::size_t>(max_terms)); // q_R of the last resolution
    for (int points = kFirstPoints; points <= kMaxPoints; points *= 2) {
        const Resolution r(s, in, points);
        std::vector<std::optional<double>> row;
        std::vector<std::optional<ReversalValue>> series;
        for (int n = 1; n <= max_terms; ++n) {
            const std::optional<double> q = r.reversal(n, previous[std::size_t(n - 1)], singular[std::size_t(n - 1)]);
            // A missing root leaves nullopt here, so the next resolution goes back to the
            // eigenproblem for that count.
            previous[std::size_t(n - 1)] = q;
            if (!q) {
                row.push_back(std::nullopt);
                series.push_back(std::nullopt);
                continue;
            }
            const double V = std::sqrt(2.0 * *q / s.rho);
            if (!std::isfinite(V)) throw SolverError("the reversal speed is beyond the range of double precision");
            row.push_back(V);
            series.push_back(ReversalValue{n, *q, V});
        }
        out.points.push_back(points);
        out.rigid_rolling_moment.push_back(s.b2 * s.b2 * s.cl_beta * r.M_chi);
        out.V_R.push_back(row);
        // Overwritten at every resolution: after the loop it holds the last resolution's series.
        out.reversal.series = series;
        // The structural series settled at this resolution (aileron.cpp's rule, kAileronTolerance).
        settled.reset();
        // Settling needs a max-term root and max_terms ≥ 2; otherwise settled stays empty and the
        // ladder cannot converge.
        if (const auto& last = series.back(); last && max_terms >= 2) {
            const auto near = [&](const std::optional<ReversalValue>& v) {
                return v && std::abs(v->V_R - last->V_R) <= kAileronTolerance * last->V_R;
            };
            if (near(series[std::size_t(max_terms - 2)])) {
                int n = max_terms;
                while (n > 1 && near(series[std::size_t(n - 2)])) --n;
                settled = series[std::size_t(n - 1)];
            }
        }
        finest.push_back(row.back() ? *row.back() : std::numeric_limits<double>::quiet_NaN());
        const std::size_t k = finest.size();
        if (k >= 2) out.extrapolated.push_back(richardson(finest[k - 1], finest[k - 2]));
        const std::size_t e = out.extrapolated.size();
        // No max-term root at this resolution and the one before ends the ladder with no reversal.
        if (!row.back() && k >= 2 && std::isnan(finest[k - 2])) break; // no reversal at two resolutions: none
        // Converged when the last two extrapolations agree within kAeroTolerance, are finite, and
        // the terms settled at this resolution; q is recomputed from the extrapolated speed.
        if (e >= 2 && settled && std::isfinite(out.extrapolated[e - 1]) &&
            std::abs(out.extrapolated[e - 1] - out.extrapolated[e - 2]) <= kAeroTolerance * out.extrapolated[e - 1]) {
            const double V = out.extrapolated[e - 1];
            out.reversal.converged = ReversalValue{settled->terms, 0.5 * s.rho * V * V, V};
            out.converged_points = points;
            break;
        }
    }
    // The two-term value of the last resolution tried.
    if (max_terms >= 2) out.reversal.two_term = out.reversal.series[1];
    ReversalAnalysis& a = out.reversal;
    // A reversal at or above the divergence speed is not reported as converged.
    if (a.converged && V_D && !(a.converged->V_R < *V_D)) {
        a.none = NoReversal{NoReversalCause::diverges_first,
                            fmt::format("the wing diverges at V_D = {:.1f} m/s (lifting line) before the rolling moment "
                                        "of the aileron reaches zero (at {:.1f} m/s)",
                                        *V_D, a.converged->V_R)};
        a.converged.reset();
    } else if (!a.converged && a.series.back()) {
        a.none = NoReversal{NoReversalCause::not_settled,
                            fmt::format("the lifting line's reversal has not settled by {} points and {} terms (V_R = "
                                        "{:.6f} m/s there)",
                                        out.points.back(), max_terms, a.series.back()->V_R)};
    } else if (!a.converged) {
        // Whether the rolling moment falls or rises with q at first: −d/dq at q = 0 is c·Mᵀ·S⁻¹·h.
        const Resolution r(s, in, out.points.back());
        // The rolling moment's derivative at q = 0, from S alone since K = S there: when it is
        // non-negative the moment grows from the start.
        const double slope = r.c * r.M.dot(s.llt.solve(r.h));
        if (slope >= 0.0)
            a.none = NoReversal{NoReversalCause::moment_adds,
                                "with the lifting line the aileron's twist adds to its own rolling moment, which grows "
                                "with speed up to divergence"};
        else if (V_D)
            a.none = NoReversal{NoReversalCause::diverges_first,
                                fmt::format("the wing diverges at V_D = {:.1f} m/s (lifting line) before the rolling "
                                            "moment of the aileron reaches zero",
                                            *V_D)};
        else
            a.none = NoReversal{NoReversalCause::never_reaches,
                                "the wing does not diverge, and the aileron's rolling moment never reaches zero with the "
                                "lifting line"};
    }
    return out;
}

namespace {

// Each of the three quantities is extrapolated separately; the result is settled only if both
// resolutions settled their terms, and reports the larger count.
ConvergedAileronEffectiveness extrapolated_at(const Resolution& fine_r, const std::optional<Resolution>& coarse_r, double q) {
    const ConvergedAileronEffectiveness fine = converged_at(fine_r, q);
    if (!coarse_r) return fine;
    const ConvergedAileronEffectiveness coarse = converged_at(*coarse_r, q);
    const AileronEffectiveness& a = fine.value;
    const AileronEffectiveness& b = coarse.value;
    return {{richardson(a.rolling_moment, b.rolling_moment), richardson(a.lift, b.lift), richardson(a.roll_rate, b.roll_rate)},
            std::max(fine.terms, coarse.terms),
            fine.settled && coarse.settled};
}

} // namespace

ConvergedAileronEffectiveness converged_aileron_effectiveness(const SolverInputs& in, int points, int max_terms) {
    inputs::require_speed(in);
    const Structure s = structure_of(in, max_terms);
    const double q = 0.5 * s.rho * in.V * in.V;
    if (!std::isfinite(q)) throw SolverError("the dynamic pressure is beyond the range of double precision");
    std::optional<Resolution> coarse;
    // points = 16 pairs with 8; points = 8 has no half within the ladder and returns the fine
    // values unextrapolated.
    if (points / 2 >= kFirstPoints) coarse.emplace(s, in, points / 2);
    return extrapolated_at(Resolution(s, in, points), coarse, q);
}

std::vector<std::optional<ConvergedAileronEffectiveness>> converged_aileron_effectiveness(const SolverInputs& in,
                                                                                        const std::vector<double>& speeds,
                                                                                        int points, int max_terms) {
    // The structure and both resolutions are built once for all the speeds.
    const Structure s = structure_of(in, max_terms);
    const Resolution fine(s, in, points);
    std::optional<Resolution> coarse;
    if (points / 2 >= kFirstPoints) coarse.emplace(s, in, points / 2);
    std::vector<std::optional<ConvergedAileronEffectiveness>> out;
    for (const double V : speeds) {
        const double q = 0.5 * s.rho * V * V;
        if (!std::isfinite(q)) {
            out.emplace_back();
            continue;
        }
        try {
            out.emplace_back(extrapolated_at(fine, coarse, q));
        } catch (const SolverError&) { // singular at this speed
            out.emplace_back();
        }
    }
    return out;
}

} // namespace wing::lifting_line
