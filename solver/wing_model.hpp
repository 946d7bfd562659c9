#pragma once
// The Ritz model of a wing in torsion: its spanwise distributions and the operators assembled from
// them, which the divergence series, the static twist, the loads, the lift effectiveness and the
// sensitivities all take their matrices from. Internal to the solver: front ends use divergence.hpp,
// loads.hpp and sensitivity.hpp.
//
// Equation. With y along the span (0 at the root, b2 at the tip), u = 1 − y/b2, q = ½·rho·V² and the
// twist θ(y), the wing obeys
//
//     (GJ·θ')' + q·a·e·l²·θ + q·(a·α·e + Cmac)·l² = 0,     θ(0) = 0,  GJ·θ'(b2) = 0,
//
// with the distributions, each a function of y evaluated where an integral needs it:
//
//     section length                 l(y)  = l0 − l1·y                        m
//     torsional stiffness            GJ(y) = G·k·t·l(y)³                      N·m²
//     aerodynamic-centre offset      e(y)  = e   (fraction of l, ahead of the elastic axis)
//     lift slope                     a(y)  = ag                               1/rad
//
// Operators. In the n-term basis φj of ritz_basis.hpp (ψj = −dφj/du; dφ/dy = ψ/b2, ∫₀^b2 g dy =
// b2·∫₀¹ g du) the weak form is (S − λ·W)·a = b2²·q·(ag·α·e + Cmac)·m with λ = q·b2²·ag·e and
//
//     S[i][j] = ∫ GJ·ψi·ψj du     stiffness (positive definite whatever the sign of b2)
//     W[i][j] = ∫ l²·φi·φj du     aerodynamic stiffness q·a·e·l² per unit of q·ag·e
//     m[i]    = ∫ l²·φi du        load q·(a·α·e + Cmac)·l² per unit of q·(ag·α·e + Cmac)
//
// all over 0 ≤ u ≤ 1. While a and e are constant they factor out of W and m; a distribution of
// either would enter the integrands, with ag·e and ag·α·e + Cmac kept as the reference factors. The
// loads add the lift integrals p[j] = ∫ l·φj du, r[j] = ∫ l·(1 − u)·φj du (lift q·a·l·(α + θ) per unit
// of q·ag), ∫ l du, ∫ l·(1 − u) du, ∫ l² du and ψj(1) for the root torque; the sensitivities the
// derivatives of S and W with respect to l0, l1 and b2 (the distributions' parameters, at fixed u):
//
//     dS/dp = ∫ 3·G·k·t·l²·(dl/dp)·ψi·ψj du,   dW/dp = ∫ 2·l·(dl/dp)·φi·φj du,
//     dl/dl0 = 1,  dl/dl1 = −y,  dl/db2 = −l1·(1 − u).
//
// A new physical term (a bending field with EI(y), control loads, a root spring) is a new
// distribution here and a new term of these operators, not a new assembly elsewhere.
//
// Integration. Every integrand is a polynomial in u: GJ·ψi·ψj has degree 3 + 2·N ≤ 35 and l²·φi·φj
// degree 2 + 2·(N + 1) ≤ 36, and the lift integrals and derivatives stay below that. A Gauss-Legendre
// rule of P points is exact to degree 2·P − 1: the 19-point rule (degree 37) is exact for every
// N ≤ 16, the 5-point rule (degree 9) for the two-term root (degree 8). Exactness needs each
// distribution to be a polynomial over the interval the rule covers. A distribution given by a table
// whose values vary linearly between rows, with steps where a y is given twice, is a polynomial on each
// panel between break points yk: it is integrated piecewise by mapping the rule onto every panel
// (u ↦ u_a + (u_b − u_a)·u, w ↦ (u_b − u_a)·w) and handing the concatenated nodes to
// ritz::make_basis_table; operators(n, table) sums over whatever nodes the table holds, and each
// distribution is evaluated inside its panel, so a step is never straddled. Nothing else changes.
//
// Rounding. The order of the operations at a node is fixed, and part of every published number: at a
// node the weight is folded in first, w·G·k·t·l²·l; the sensitivities sum their own products
// ψi·ψj (so their S and W differ from operators()' in the last place), and the lift integrals take
// the section length by the fraction s = y/b2 of the span, l0 − (l1·b2)·s. at_node() is written for
// one wing and for lanes of wings (two_term_speeds), so that both read the same doubles.
//
// Cost: building a WingModel copies a few numbers; one assembly of n terms on P nodes costs about
// P·n² multiply-adds (some 20 for the two-term root's 5 nodes, about 5000, a few µs, for 16 terms on
// 19 nodes). The basis tables are built once, on first use (ritz_basis.hpp). A WingModel is an
// immutable value: every function here is pure and reentrant and may run on any thread.

#include <array>
#include <cmath>
#include <cstddef>
#include <optional>

#include <Eigen/Core>

#include "solver/divergence.hpp"
#include "solver/galerkin.hpp"
#include "solver/gauss_legendre.hpp"
#include "solver/ritz_basis.hpp"
#include "solver/wing_inputs.hpp"

namespace wing::model {

using inputs::WingNumbers;

// The distributions at a quadrature node, the node's weight folded in: what operators() sums.
template <class T>
struct NodeValues {
    T y;    // b2·(1 − u)
    T l;    // l(y)
    T w_GJ; // w·GJ(y)
    T w_l2; // w·l(y)²: the integrand of W and m
};

template <class T>
[[gnu::always_inline]] inline NodeValues<T> at_node(const WingNumbers<T>& w, const gauss::Node& node) {
    const T y = w.b2 * (1.0 - node.u);
    const T l = w.l0 - w.l1 * y;
    const T l2 = l * l;
    return {y, l, node.w * w.gkt * l2 * l, node.w * l2};
}

template <int MaxN>
using Matrix = std::array<std::array<double, MaxN>, MaxN>;
template <int MaxN>
using Vector = std::array<double, MaxN>;

// S, W and m of the first n functions (entries beyond n are zero), and φj at the tip.
template <int MaxN>
struct Operators {
    int n = 0;
    Vector<MaxN> scale{};
    Matrix<MaxN> S{}, W{};
    Vector<MaxN> m{}, tip{};

    // The twist Σ aj·φj of the first `terms` functions at u.
    double theta(const Vector<MaxN>& a, int terms, double u) const { return ritz::twist_at<MaxN>(scale, a, terms, u); }
};

// What the loads integrate besides S, W and m, for n ≤ kMaxRitzTerms functions.
struct LiftIntegrals {
    Vector<kMaxRitzTerms> p{}, r{}; // ∫ l·φj du, ∫ l·(1 − u)·φj du
    Vector<kMaxRitzTerms> root_psi{}; // ψj(1): θ'(0) = Σ aj·ψj(1)/b2
    double int_l = 0, int_lx = 0, int_l2 = 0; // ∫ l du, ∫ l·(1 − u) du, ∫ l² du
};

// S and W summed as the sensitivities sum them, with their derivatives by l0, l1 and b2 (index 0, 1, 2),
// n × n for n functions.
using DynamicMatrix = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::ColMajor, kMaxRitzTerms, kMaxRitzTerms>;
struct StiffnessDerivatives {
    DynamicMatrix S, W;
    std::array<DynamicMatrix, 3> dS, dW;
};

class WingModel {
public:
    explicit WingModel(const WingNumbers<double>& numbers) : w_(numbers) {}
    // The model of a checked wing: throws SolverError as wing_inputs.hpp describes.
    static WingModel of(const SolverInputs& in) { return WingModel(inputs::checked(in)); }

    const WingNumbers<double>& numbers() const { return w_; }

    // ---- Distributions
    double section_length(double y) const { return w_.l0 - w_.l1 * y; }
    double tip_section_length() const { return w_.l0 - w_.l1 * w_.b2; }
    double root_torsional_stiffness() const { return w_.gkt * w_.l0 * w_.l0 * w_.l0; } // GJ(0)
    double lift_slope() const { return w_.ag; } // a(y), the same at every y
    bool uniform() const { return w_.l1 == 0.0; } // every distribution constant along the span

    // Why the wing has no divergence speed, or nothing when it has one to look for.
    std::optional<NoDivergence> no_divergence() const { return inputs::no_divergence(w_); }

    // ---- Operators: throw SolverError when an entry is not finite (an input too large).

    // S, W, m and φ(tip) of the first n ≤ MaxN functions, summed over the nodes of `table`.
    template <int MaxN, std::size_t Points>
    Operators<MaxN> operators(int n, const ritz::BasisTable<MaxN, Points>& table) const {
        return sum<MaxN>(n, table.nodes, table);
    }
    // The same over a rule of gauss_legendre.hpp.
    template <int MaxN, const auto& Rule>
    Operators<MaxN> operators(int n) const {
        return sum<MaxN>(n, Rule, ritz::basis_table<MaxN, Rule>());
    }

    // The loads' integrals of the first n functions, on the 19-point rule.
    LiftIntegrals lift_integrals(int n) const;
    // S, W and their derivatives for n functions, on the 19-point rule.
    StiffnessDerivatives stiffness_derivatives(int n) const;

private:
    // The sums over `nodes`, at which `table` holds the basis. A rule's nodes, known at compile time,
    // are handed in as the rule itself: its abscissae and weights then enter as constants.
    template <int MaxN, std::size_t Points>
    [[gnu::always_inline]] inline Operators<MaxN> sum(int n, const std::array<gauss::Node, Points>& nodes,
                                               const ritz::BasisTable<MaxN, Points>& table) const;

    WingNumbers<double> w_;
};

template <int MaxN, std::size_t Points>
inline Operators<MaxN> WingModel::sum(int n, const std::array<gauss::Node, Points>& nodes,
                               const ritz::BasisTable<MaxN, Points>& table) const {
    Operators<MaxN> b;
    b.n = n;
    for (int j = 0; j < n; ++j) b.scale[j] = table.scale[j];
    for (std::size_t p = 0; p < Points; ++p) {
        const NodeValues<double> v = at_node(w_, nodes[p]);
        const auto& psi = table.psi[p];
        const auto& phi = table.phi[p];
        for (int i = 0; i < n; ++i) {
            const double a_psi = v.w_GJ * psi[i];
            const double l2_phi = v.w_l2 * phi[i];
            for (int j = i; j < n; ++j) {
                b.S[i][j] += a_psi * psi[j];
                b.W[i][j] += l2_phi * phi[j];
            }
            b.m[i] += l2_phi;
        }
    }
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < i; ++j) {
            b.S[i][j] = b.S[j][i];
            b.W[i][j] = b.W[j][i];
        }
        for (int j = 0; j < n; ++j)
            if (!std::isfinite(b.S[i][j]) || !std::isfinite(b.W[i][j]))
                throw SolverError("the divergence analysis is not finite: an input is too large");
        if (!std::isfinite(b.m[i])) throw SolverError("the divergence analysis is not finite: an input is too large");
        b.tip[i] = table.tip[i];
    }
    return b;
}

} // namespace wing::model
