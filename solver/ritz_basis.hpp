#pragma once
// The pieces that the divergence analysis, the loads and the sensitivities share: the checked wing
// and the integrated-Legendre Ritz basis with its exact integrals (see divergence.hpp for the basis
// and why 19 Gauss points integrate every product exactly). Internal to the solver: front ends use
// divergence.hpp, loads.hpp and sensitivity.hpp. Everything here is pure and reentrant.

#include <array>
#include <cmath>
#include <numbers>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>

#include <fmt/format.h>

#include "solver/divergence.hpp"
#include "solver/galerkin.hpp"
#include "solver/stations.hpp"
#include "solver/gauss_legendre.hpp"

namespace wing::ritz {

inline constexpr std::string_view kRestoringReason =
    "ag·e < 0: the aerodynamic moment turns against the twist and stiffens the wing at every speed";
inline constexpr std::string_view kNoStiffnessReason =
    "ag·e = 0: the aerodynamic moment does not grow with the twist, so no speed can overcome the "
    "torsional stiffness";
inline constexpr std::string_view kNoAirReason = "rho = 0: without air the dynamic pressure is zero at every speed";

// The checked numbers of one wing that the analysis needs.
struct Wing {
    double b2;
    double l0, l1;
    double gkt;    // G·k·t: G·J = gkt·l³
    double ag_e;   // K1 = ag·e·∫ l²·φi·φj dx
    double moment; // ag·α·e + Cmac: D = q·moment·l²
    double rho;
};

inline void require_finite(double v, const char* name) {
    if (!std::isfinite(v)) throw SolverError(std::string(name) + " is not a finite number");
}

inline Wing checked(const SolverInputs& in) {
    if (in.b2 == 0.0) throw SolverError("the semi-span b2 is zero: the wing has no span");
    require_finite(in.ag, "ag");
    require_finite(in.Cmac, "Cmac");
    require_finite(in.b2, "b2");
    require_finite(in.e, "e");
    require_finite(in.rho, "rho");
    require_finite(in.G, "G");
    require_finite(in.t, "t");
    require_finite(in.alpha_deg, "alpha_deg");
    require_finite(in.l0, "l0");
    require_finite(in.l1, "l1");
    require_finite(in.k, "k");
    if (in.rho < 0.0) throw SolverError("the air density rho is negative");
    // G·J = G·k·t·l³ has the sign of G·k·t·l, and l is linear in x: checking both ends covers the span.
    const double gkt = in.k * in.t * in.G;
    const double l_tip = in.l0 - in.l1 * in.b2;
    if (!(gkt * in.l0 > 0.0 && gkt * l_tip > 0.0)) {
        // Name the end where it fails and the numbers that make it fail: most often the section
        // length, which a steep l1 takes through zero before the tip.
        const bool at_root = !(gkt * in.l0 > 0.0);
        throw SolverError(fmt::format(
            "the torsional stiffness G·J = G·k·t·l³ is not positive at the {} (G·k·t = {:g} N/m, l = {} = {:g} m): "
            "the wing has no torsional stiffness there",
            at_root ? "root" : "tip", gkt, at_root ? "l0" : "l0 − l1·b2", at_root ? in.l0 : l_tip));
    }
    // The same expression as the two-term solver, so that a load that is exactly zero there is here too.
    const double alpha = radians(in.alpha_deg);
    return Wing{in.b2, in.l0, in.l1, gkt, in.ag * in.e, in.ag * alpha * in.e + in.Cmac, in.rho};
}

inline std::optional<NoDivergence> no_divergence(const Wing& w) {
    if (w.ag_e < 0.0) return NoDivergence{NoDivergenceCause::restoring_moment, kRestoringReason};
    if (w.ag_e == 0.0) return NoDivergence{NoDivergenceCause::no_aerodynamic_stiffness, kNoStiffnessReason};
    if (w.rho == 0.0) return NoDivergence{NoDivergenceCause::no_air, kNoAirReason};
    return std::nullopt;
}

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

// The integrals of an n-term basis, all over 0 ≤ u ≤ 1 (∫₀^b2 g dx = b2·∫₀¹ g du, dφ/dx = ψ/b2):
//   −b2·K0 = S,  S[i][j] = ∫ G·J·ψi·ψj du             (positive definite whatever the sign of b2)
//    b2·K1 = b2²·ag·e·W,  W[i][j] = ∫ l²·φi·φj du       (positive definite)
//   f = −b2·q·(ag·α·e + Cmac)·m,  m[i] = ∫ l²·φi du
// and tip[j] = φj at the tip.
template <int MaxN>
struct Basis {
    int n = 0;
    std::array<double, MaxN> scale{};
    std::array<std::array<double, MaxN>, MaxN> S{}, W{};
    std::array<double, MaxN> m{}, tip{};

    // The twist Σ aj·φj of the first `terms` functions at u.
    double theta(const std::array<double, MaxN>& a, int terms, double u) const {
        std::array<double, MaxN> psi, phi;
        basis_at<MaxN>(u, terms, scale, psi, phi);
        double sum = 0.0;
        for (int j = 0; j < terms; ++j) sum += a[j] * phi[j];
        return sum;
    }
};

// ψ and φ of the first MaxN functions at every node of a rule and at the tip. Neither depends on the
// wing, nor on how many terms are used (term j's recurrence stops at P(j+1)), so each table is built
// once, by basis_at itself: assembling from it gives the same doubles as evaluating the basis at every
// node of every wing, without the recurrence's divisions (for the two-term root, most of its cost).
template <int MaxN, std::size_t Points>
struct BasisTable {
    std::array<double, MaxN> scale{};
    std::array<std::array<double, MaxN>, Points> psi{}, phi{};
    std::array<double, MaxN> tip{};
};

template <int MaxN, const auto& Rule>
const auto& basis_table() {
    static const auto table = [] {
        BasisTable<MaxN, std::tuple_size_v<std::remove_cvref_t<decltype(Rule)>>> t;
        for (int j = 0; j < MaxN; ++j) t.scale[j] = basis_scale(j + 1);
        for (std::size_t p = 0; p < Rule.size(); ++p) basis_at<MaxN>(Rule[p].u, MaxN, t.scale, t.psi[p], t.phi[p]);
        std::array<double, MaxN> psi;
        basis_at<MaxN>(0.0, MaxN, t.scale, psi, t.tip);
        return t;
    }();
    return table;
}

// The integrals of the first n functions by the Gauss rule Rule (a rule of gauss_legendre.hpp).
template <int MaxN, const auto& Rule>
Basis<MaxN> assemble(const Wing& w, int n) {
    const auto& table = basis_table<MaxN, Rule>();
    Basis<MaxN> b;
    b.n = n;
    for (int j = 0; j < n; ++j) b.scale[j] = table.scale[j];
    for (std::size_t p = 0; p < Rule.size(); ++p) {
        const gauss::Node& node = Rule[p];
        const auto& psi = table.psi[p];
        const auto& phi = table.phi[p];
        const double x = w.b2 * (1.0 - node.u);
        const double l = w.l0 - w.l1 * x;
        const double l2 = l * l;
        const double wA = node.w * w.gkt * l2 * l;
        const double wl2 = node.w * l2;
        for (int i = 0; i < n; ++i) {
            const double a_psi = wA * psi[i];
            const double l2_phi = wl2 * phi[i];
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

} // namespace wing::ritz
