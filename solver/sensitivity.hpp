#pragma once
// How the divergence speed answers to each input, and the margin of a wing against its design speed.
//
// Sensitivities. The N-term divergence is the lowest eigenvalue λ of S·v = λ·W·v (see divergence.hpp:
// S = ∫ G·J·ψi·ψj du, W = ∫ l²·φi·φj du over 0 ≤ u ≤ 1, x = b2·(1 − u), l = l0 − l1·x), with
//
//     q_D = λ / (b2²·ag·e),     V_D = √(2·q_D / rho).
//
// For a simple eigenvalue with its eigenvector v, dλ/dp = vᵀ·(dS/dp − λ·dW/dp)·v / (vᵀ·W·v). The matrix
// derivatives are exact integrals, by the same 19-point rule as S and W (degree 36 at most), assembled
// by the wing model (wing_model.hpp):
//
//     dS/dp = ∫ 3·G·k·t·l²·(dl/dp)·ψi·ψj du,   dW/dp = ∫ 2·l·(dl/dp)·φi·φj du,
//     dl/dl0 = 1,  dl/dl1 = −x,  dl/db2 = −l1·(1 − u).
//
// G, k and t scale S alone, so λ ∝ G·k·t and V_D ∝ √(G·k·t) for any wing; ag and e only divide q_D, and
// rho only V_D: their elasticities are exactly +1/2 and −1/2. b2 also divides q_D by b2². For a uniform
// wing λ ∝ l0 and does not depend on b2, so l0 has +1/2 and b2 −1. Cmac, V and alpha_deg do not enter
// K at all: they change the load, not the speed at which the stiffness is lost.
//
// dVD_dp is in m/s per SI unit of the solver input (G per pascal); the elasticity (p/V_D)·dV_D/dp is
// dimensionless, the percentage change of V_D per percent of p.
//
// Margin. The rules for aeroelastic stability ask that no divergence occur up to 1.15 times the design
// dive speed, here V_max. Since V_D² ∝ G·k·t exactly, the value of t alone (or k, or G) that puts V_D at
// 1.15·V_max is t·(1.15·V_max/V_D)².
//
// Cost (bench/loads_bench, CPU time on a shared 2-core machine): one assembly of eight matrices and
// one generalised eigenproblem with vectors of size N; about 1.3 µs for N = 2 and 25 µs for N = 16. Pure and reentrant; any thread.

#include <array>
#include <string_view>
#include <variant>

#include "solver/divergence.hpp"
#include "solver/galerkin.hpp"

namespace wing {

inline constexpr std::size_t kSensitivityCount = 11;

// The solver inputs that move V_D, in the order of the parameter table. The last two, the sweep and
// the bending stiffness, couple bending into the twist (swept_wing.hpp): their sensitivities are
// central differences of the series (swept_key_sensitivity); EI_GJ has none while the wing is unswept.
inline constexpr std::array<std::string_view, kSensitivityCount> kDivergenceKeys{
    "ag", "b2", "e", "rho", "G", "t", "l0", "l1", "k", "sweep_deg", "EI_GJ"};
// The solver inputs that do not.
inline constexpr std::array<std::string_view, 3> kKeysWithoutDivergenceEffect{"Cmac", "V", "alpha_deg"};

struct Sensitivity {
    std::string_view key; // one of kDivergenceKeys
    double dVD_dp;        // m/s per SI unit of the input
    double elasticity;    // (p/V_D)·dV_D/dp
};

// The sensitivities of the `terms`-term V_D (terms = 2: the two-term model).
struct DivergenceSensitivities {
    int terms;
    double V_D; // m/s, the value they belong to
    std::array<Sensitivity, kSensitivityCount> of; // in the order of kDivergenceKeys
};

using SensitivityResult = std::variant<DivergenceSensitivities, NoDivergence>;

// Checks the wing as divergence.hpp describes (SolverError) and the number of terms
// (std::invalid_argument). A wing that does not diverge has no sensitivities: NoDivergence says why.
SensitivityResult divergence_sensitivities(const SolverInputs& in, int terms);

inline constexpr double kDivergenceSpeedFactor = 1.15; // V_D must reach 1.15 × the design dive speed

struct DivergenceMargin {
    double factor;     // kDivergenceSpeedFactor
    double V_required; // factor·V_max, m/s
    double percent;    // (V_D − V_required)/V_required·100: positive when the wing meets the rule
    double t_required; // m: t alone that puts V_D at V_required
    double k_required; // dimensionless
    double G_required; // Pa
};

// The margin of V_D (m/s) against V_max (m/s). Both must be positive and finite; otherwise
// std::invalid_argument. Costs a few multiplications.
DivergenceMargin divergence_margin(const SolverInputs& in, double V_D, double V_max);

} // namespace wing
