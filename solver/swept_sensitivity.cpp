// How the swept wing's divergence speed answers to each input, from the left and right vectors of its
// root (swept_roots.hpp): for K·x = p·B(τ)·x and an input ξ,
//
//     dp/dξ = yᵀ·(dK/dξ − p·dB/dξ)·x / (yᵀ·B·x),     q = p/P,  P = cos²Λ·b2²·ag,  V_D = √(2·q/rho),
//
// so d ln V_D/dξ = ½·(d ln p/dξ − d ln P/dξ). The operator derivatives are exact integrals by the rule
// of the operators themselves (swept_wing.hpp lists them):
//
//     sweep:   dB/dΛ = −(1 + τ²)·B1,  d ln P/dΛ = −2·τ          (B = B0 − τ·B1)
//     EI_GJ:   dK/dEI_GJ = [0 0; 0 Sw/EI_GJ]
//     e:       dB/de = [Wtt −τ·Wtw; 0 0]
//     l0, l1, b2 through l(y): dGJ = 3·G·k·t·l²·dl, d(l²) = 2·l·dl, dl with dl/dl0 = 1, dl/dl1 = −y,
//              dl/db2 = −l1·y/b2; b2 also scales B's bending rows and P by b2².
//
// ag and rho enter only P and V_D, and G, k, t scale K as a whole: their elasticities are −½ and +½
// exactly, as for the straight wing. An unswept wing's twist does not see its bending (τ = 0 leaves
// B's bending column empty), so there EI_GJ has no effect and the sweep's derivative comes from the
// torsion mode and its bending.

#include "solver/swept_model.hpp"
#include "solver/swept_roots.hpp"
#include "solver/swept_wing.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <Eigen/Eigenvalues>

#include "solver/gauss_legendre.hpp"
#include "solver/ritz_basis.hpp"

namespace wing {
namespace {

using swept::Matrix;
using swept::Pencil;
using swept::SweptOperators;
using swept::TrackedRoot;
using swept::Vector;

constexpr double kRadPerDeg = std::numbers::pi / 180.0;

// dK and dB by l0, l1 and b2 (index 0, 1, 2) of the pencil's functions at τ.
struct GeometryDerivatives {
    std::array<Matrix, 3> dK, dB;
};

GeometryDerivatives geometry_derivatives(const SolverInputs& in, const SweptOperators& op, const Pencil& pencil, double tau) {
    const int n = pencil.n;
    const auto& w = op.wing().numbers();
    const auto& table = ritz::basis_table<swept::N, gauss::kRule19>();
    GeometryDerivatives g;
    for (std::size_t k = 0; k < 3; ++k) {
        g.dK[k] = Matrix::Zero(2 * n, 2 * n);
        g.dB[k] = Matrix::Zero(2 * n, 2 * n);
    }
    for (std::size_t p = 0; p < gauss::kRule19.size(); ++p) {
        const gauss::Node& node = gauss::kRule19[p];
        const double s = 1.0 - node.u, y = w.b2 * s, l = w.l0 - w.l1 * y;
        const std::array<double, 3> dl{1.0, -y, -w.l1 * s};
        const auto& psi = table.psi[p];
        const auto& phi = table.phi[p];
        const swept::BendingValues& bv = swept::bending_at_node(p);
        for (std::size_t k = 0; k < 3; ++k) {
            const double dGJ = node.w * 3.0 * w.gkt * l * l * dl[k], dEI = in.EI_GJ * dGJ;
            const double dl2 = node.w * 2.0 * l * dl[k], dl1 = node.w * dl[k];
            Matrix& dK = g.dK[k];
            Matrix& dB = g.dB[k];
            for (int i = 0; i < n; ++i)
                for (int j = 0; j < n; ++j) {
                    dK(i, j) += dGJ * psi[i] * psi[j];
                    dK(n + i, n + j) += dEI * bv.curvature[i] * bv.curvature[j];
                    dB(i, j) += w.e * dl2 * phi[i] * phi[j];
                    dB(i, n + j) -= tau * w.e * dl2 * phi[i] * bv.slope[j];
                    dB(n + i, j) += w.b2 * dl1 * bv.deflection[i] * phi[j];
                    dB(n + i, n + j) -= tau * w.b2 * dl1 * bv.deflection[i] * bv.slope[j];
                }
        }
    }
    // B's bending rows carry b2 itself.
    g.dB[2].bottomRows(n) += pencil.B(tau).bottomRows(n) / w.b2;
    return g;
}

// The sensitivities at a root of the pencil; `only_model_keys` leaves all but sweep_deg and EI_GJ
// zero (the straight wing has its own for them).
DivergenceSensitivities root_sensitivities(const SolverInputs& in, const SweptOperators& op, const Pencil& pencil,
                                           const TrackedRoot& root, double tau, int terms, bool only_model_keys) {
    const int n = pencil.n;
    const double p = root.p, q = p / op.p_per_q, V_D = std::sqrt(2.0 * q / op.rho);
    const Vector& x = root.x;
    const Vector& y = root.y;
    const double yBx = y.dot(pencil.B(tau) * x);
    // d ln p/dξ from yᵀ·dK·x and yᵀ·dB·x.
    auto dlog_p = [&](double ydKx, double ydBx) { return (ydKx - p * ydBx) / (yBx * p); };

    DivergenceSensitivities out{terms, V_D, {}};
    for (std::size_t i = 0; i < kSensitivityCount; ++i) out.of[i] = {kDivergenceKeys[i], 0.0, 0.0};
    auto set = [&](std::size_t i, double value, double dlog_V) { out.of[i] = {kDivergenceKeys[i], V_D * dlog_V, value * dlog_V}; };
    auto power = [&](std::size_t i, double value, double elasticity) {
        out.of[i] = {kDivergenceKeys[i], V_D * elasticity / value, elasticity};
    };

    // The sweep, per degree: B1 turns with τ, P with cos²Λ.
    const double dlogp_dL = dlog_p(0.0, -(1.0 + tau * tau) * y.dot(pencil.B1 * x));
    set(9, in.sweep_deg, 0.5 * (dlogp_dL + 2.0 * tau) * kRadPerDeg);
    // The bending stiffness: the unswept twist does not see it at all.
    if (tau != 0.0) {
        const double ydKx = y.tail(n).dot(pencil.K.bottomRightCorner(n, n) * x.tail(n)) / in.EI_GJ;
        set(10, in.EI_GJ, 0.5 * dlog_p(ydKx, 0.0));
    }
    if (only_model_keys) return out;

    const auto& w = op.wing().numbers();
    power(0, in.ag, -0.5);
    power(3, in.rho, -0.5);
    power(4, in.G, 0.5);
    power(5, in.t, 0.5);
    power(8, in.k, 0.5);
    // e: the torsion rows of B over e, written out so that e = 0 (bending divergence) works too.
    double ydBx_e = 0.0;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            ydBx_e += y(i) * (op.torsion().W[i][j] * x(j) - tau * op.Wtw[i][j] * x(n + j));
    set(2, in.e, 0.5 * dlog_p(0.0, ydBx_e));
    const GeometryDerivatives g = geometry_derivatives(in, op, pencil, tau);
    const std::array<std::size_t, 3> slot{6, 7, 1}; // l0, l1, b2
    const std::array<double, 3> value{in.l0, in.l1, in.b2};
    for (std::size_t k = 0; k < 3; ++k) {
        const double dlog_P = k == 2 ? 2.0 / w.b2 : 0.0;
        set(slot[k], value[k], 0.5 * (dlog_p(y.dot(g.dK[k] * x), y.dot(g.dB[k] * x)) - dlog_P));
    }
    return out;
}

} // namespace

std::optional<DivergenceSensitivities> swept_sensitivities(const SolverInputs& in, int terms) {
    ritz::check_terms(terms);
    const SweptOperators op(in, terms);
    if (op.no_divergence()) return std::nullopt;
    const double tau = std::tan(in.sweep_deg * kRadPerDeg), sign = op.ag > 0.0 ? 1.0 : -1.0;
    // The root of `terms` functions: from the series' first terms straight to the last (its value
    // moves by a few parts in 10⁴ and Newton follows), solved in full only if that is in doubt.
    const Pencil pencil(op, terms);
    std::optional<TrackedRoot> root;
    const int start = std::min(terms, swept::kSolvedTerms);
    const Pencil first(op, start);
    swept::AllRoots all = swept::all_roots(first, tau, sign);
    if (start == terms) {
        root = std::move(all.lowest);
    } else if (const auto pair = swept::follow_pair(pencil, tau, swept::RootPair{all.lowest, all.second}, start, tau, true)) {
        root = pair->lowest;
    } else {
        root = swept::all_roots(pencil, tau, sign).lowest;
    }
    if (!root) return std::nullopt;
    const auto s = root_sensitivities(in, op, pencil, *root, tau, terms, false);
    if (!std::isfinite(s.V_D)) return std::nullopt;
    for (const Sensitivity& k : s.of)
        if (!std::isfinite(k.dVD_dp) || !std::isfinite(k.elasticity)) return std::nullopt;
    return s;
}

std::optional<double> swept_required_EI_GJ(const SolverInputs& in, double V_target, int terms) {
    ritz::check_terms(terms);
    if (!(in.sweep_deg < 0.0) || !(V_target > 0.0) || !std::isfinite(V_target)) return std::nullopt;
    const SweptOperators op(in, terms);
    if (op.no_divergence()) return std::nullopt;
    const double tau = std::tan(in.sweep_deg * kRadPerDeg), sign = op.ag > 0.0 ? 1.0 : -1.0;
    const double p_target = 0.5 * op.rho * V_target * V_target * op.p_per_q;
    // Rigid in bending the wing keeps only its twist, whose root St·a = p·e·Wtt·a bounds what any EI_GJ
    // can reach (no root there: e ≤ 0, and V_D grows without bound with EI_GJ).
    Pencil pencil(op, terms);
    {
        const Matrix St = pencil.K.topLeftCorner(terms, terms), eWtt = pencil.B0.topLeftCorner(terms, terms);
        const Eigen::GeneralizedSelfAdjointEigenSolver<Matrix> torsion(eWtt, St, Eigen::EigenvaluesOnly);
        if (torsion.info() != Eigen::Success) return std::nullopt;
        const double mu = sign > 0.0 ? torsion.eigenvalues()(terms - 1) : torsion.eigenvalues()(0);
        if (mu * sign > 0.0 && std::abs(1.0 / mu) <= std::abs(p_target) * (1.0 + 1e-9)) return std::nullopt;
    }
    // K's bending block scales with EI_GJ alone: Newton on ln EI_GJ, the root followed from one EI_GJ to
    // the next (V_D rises with EI_GJ in forward sweep: bending washes the strips in less). The first
    // root is followed up from a few functions per field, as the sensitivities' is.
    const Matrix Sw = pencil.K.bottomRightCorner(terms, terms) / in.EI_GJ;
    double EI = in.EI_GJ;
    std::optional<TrackedRoot> root;
    {
        const int start = std::min(terms, swept::kSolvedTerms);
        const Pencil first(op, start);
        swept::AllRoots all = swept::all_roots(first, tau, sign);
        if (start == terms) root = std::move(all.lowest);
        else if (const auto pair = swept::follow_pair(pencil, tau, swept::RootPair{all.lowest, all.second}, start, tau, true))
            root = pair->lowest;
        else root = swept::all_roots(pencil, tau, sign).lowest;
    }
    for (int step = 0; step < 40 && root; ++step) {
        const Vector& x = root->x;
        const Vector& y = root->y;
        const double yBx = y.dot(pencil.B(tau) * x);
        // d ln p/d ln EI = yᵀ·[0 0; 0 EI·Sw]·x / (p·yᵀ·B·x)
        const double slope = y.tail(terms).dot(EI * Sw * x.tail(terms)) / (root->p * yBx);
        const double miss = std::log(p_target / root->p);
        if (std::abs(miss) <= 1e-12) return EI;
        if (!(slope > 0.0) || !std::isfinite(slope)) return std::nullopt;
        EI *= std::exp(std::clamp(miss / slope, -0.5, 0.5));
        pencil.K.bottomRightCorner(terms, terms) = EI * Sw;
        auto followed = swept::follow_pair(pencil, tau, swept::RootPair{root, std::nullopt}, terms, tau, false);
        root = followed ? followed->lowest : swept::all_roots(pencil, tau, sign).lowest;
    }
    return std::nullopt;
}

std::array<Sensitivity, 2> unswept_model_sensitivities(const SolverInputs& in, int terms, double p,
                                                      std::span<const double> twist) {
    const SweptOperators op(in, terms);
    const Pencil pencil(op, terms);
    Vector x0 = Vector::Zero(2 * terms);
    for (int j = 0; j < terms; ++j) x0(j) = twist[std::size_t(j)];
    // The root is the torsion mode's own; Newton only adds the bending that the twist's lift drives.
    if (const auto root = swept::follow_root(pencil, 0.0, p, x0)) {
        const auto s = root_sensitivities(in, op, pencil, *root, 0.0, terms, true);
        if (std::isfinite(s.of[9].dVD_dp)) return {s.of[9], s.of[10]};
    }
    return {Sensitivity{kDivergenceKeys[9], 0.0, 0.0}, Sensitivity{kDivergenceKeys[10], 0.0, 0.0}};
}

} // namespace wing
