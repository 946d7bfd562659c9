#pragma once
// The integrated-Legendre Ritz basis that the wing model is assembled in (see divergence.hpp for the
// basis and why it converges; wing_model.hpp for the integrals). Internal to the solver: front ends
// use divergence.hpp, loads.hpp and sensitivity.hpp. Everything here is pure and reentrant; a table
// is built once, on first use, and only read afterwards (C++ makes that first use thread safe).

#include <array>
#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <tuple>
#include <type_traits>

#include "solver/divergence.hpp"
#include "solver/gauss_legendre.hpp"

namespace wing::ritz {

inline void check_terms(int terms) {
    if (terms < 1 || terms > kMaxRitzTerms)
        throw std::invalid_argument("the number of Ritz terms must lie between 1 and 16");
}

// cj = 1/‖Lj + Lj−1‖ on [0, 1]: ∫ Ln² du = 1/(2n + 1), and Lj, Lj−1 are orthogonal.
inline double basis_scale(int j) { return std::sqrt((4.0 * j * j - 1.0) / (4.0 * j)); }

// ψj = −dφj/du and φj, j = 1 … n, at u, given the scales cj. With t = 2u − 1 and Pk the Legendre
// polynomials on [−1, 1], ∫_u^1 Lk ds = ½·∫_t^1 Pk dτ = ½·Ik with I0 = 1 − t and, from
// (2k + 1)·Pk = (Pk+1 − Pk−1)', Ik = (Pk−1 − Pk+1)/(2k + 1).
template <int MaxN>
void basis_at(double u, int n, const std::array<double, MaxN>& scale, std::array<double, MaxN>& psi,
              std::array<double, MaxN>& phi) {
    std::array<double, MaxN + 2> P;
    const double t = 2.0 * u - 1.0;
    P[0] = 1.0;
    P[1] = t;
    for (int k = 1; k <= n; ++k) P[k + 1] = ((2 * k + 1) * t * P[k] - k * P[k - 1]) / (k + 1);
    double I_prev = 1.0 - t;
    for (int j = 1; j <= n; ++j) {
        const double I_j = (P[j - 1] - P[j + 1]) / (2 * j + 1);
        psi[j - 1] = scale[j - 1] * (P[j] + P[j - 1]);
        phi[j - 1] = 0.5 * scale[j - 1] * (I_j + I_prev);
        I_prev = I_j;
    }
}

// The twist Σ aj·φj of the first `terms` functions at u.
template <int MaxN>
double twist_at(const std::array<double, MaxN>& scale, const std::array<double, MaxN>& a, int terms, double u) {
    std::array<double, MaxN> psi, phi;
    basis_at<MaxN>(u, terms, scale, psi, phi);
    double sum = 0.0;
    for (int j = 0; j < terms; ++j) sum += a[j] * phi[j];
    return sum;
}

// The nodes of a rule on 0 ≤ u ≤ 1 with ψ and φ of the first MaxN functions at each of them, at the
// tip (u = 0) and at the root (u = 1). Neither depends on the wing, nor on how many terms are used
// (term j's recurrence stops at P(j+1)), so a table is built once, by basis_at itself: assembling from
// it gives the same doubles as evaluating the basis at every node of every wing, without the
// recurrence's divisions (for the two-term root, most of its cost). Any set of nodes will do: the
// panels of a piecewise rule (see wing_model.hpp) make a table like a single rule's.
template <int MaxN, std::size_t Points>
struct BasisTable {
    std::array<gauss::Node, Points> nodes{};
    std::array<double, MaxN> scale{};
    std::array<std::array<double, MaxN>, Points> psi{}, phi{};
    std::array<double, MaxN> tip{};       // φj(0)
    std::array<double, MaxN> root_psi{};  // ψj(1): θ'(0) = Σ aj·ψj(1)/b2
};

template <int MaxN, std::size_t Points>
BasisTable<MaxN, Points> make_basis_table(const std::array<gauss::Node, Points>& nodes) {
    BasisTable<MaxN, Points> t;
    t.nodes = nodes;
    for (int j = 0; j < MaxN; ++j) t.scale[j] = basis_scale(j + 1);
    for (std::size_t p = 0; p < Points; ++p) basis_at<MaxN>(nodes[p].u, MaxN, t.scale, t.psi[p], t.phi[p]);
    std::array<double, MaxN> unused;
    basis_at<MaxN>(0.0, MaxN, t.scale, unused, t.tip);
    basis_at<MaxN>(1.0, MaxN, t.scale, t.root_psi, unused);
    return t;
}

// The table of a rule of gauss_legendre.hpp, built on first use.
template <int MaxN, const auto& Rule>
const auto& basis_table() {
    static const auto table = make_basis_table<MaxN>(Rule);
    return table;
}

} // namespace wing::ritz
