#pragma once
// Divergence of a swept, tapered, cantilevered wing: bending and twist coupled through the sweep.
//
// y runs along the elastic axis (0 at the root, b2 at the tip); sections are measured normal to it.
// With Λ the sweep (positive aft), c = cos Λ, τ = tan Λ, the twist θ(y) (nose up) and the deflection
// w(y) (up), a strip of the swept wing carries the lift and the torque about the elastic axis
//
//     L' = q·c²·a·l·(α/c + θ − τ·w'),      m = e·l·L' + q·c²·l²·Cmac,
//
// and the structure obeys
//
//     (GJ·θ')' + m = 0,     (EI·w'')'' = L',     EI = EI_GJ·GJ,
//     θ(0) = w(0) = w'(0) = 0,   GJ·θ'(b2) = EI·w''(b2) = (EI·w'')'(b2) = 0.
//
// Sweeping the wing aft makes its bending (w' > 0 outboard) wash the strips out, which relieves the
// twist; sweeping it forward washes them in, and the wing diverges far sooner. With Λ = 0 the twist
// no longer sees w and the problem is the straight wing's of divergence.hpp.
//
// Ritz model. The twist is Σ aj·φj(u) in the basis of ritz_basis.hpp (u = 1 − y/b2); the deflection
// is w = b2·Σ ck·χk(s), s = y/b2, with χk'' = √(2k − 1)·L(k−1)(s), the shifted Legendre polynomials
// integrated twice from the root: χk(0) = χk'(0) = 0 for every k, the bending moment and shear are
// left free at the tip (natural conditions), and the χk'' are orthonormal, so the bending stiffness
// of a uniform wing is diagonal and the basis stays well conditioned to 16 terms. Weighting each
// equation with its own basis (N functions per field) gives
//
//     K·x = p·B(τ)·x,   x = (a, c),   p = q·c²·b2²·ag,
//     K = [ St  0 ;  0  Sw ],   B = [ e·Wtt   −τ·e·Wtw ;  b2·Vwt   −τ·b2·Vww ],
//
//     St = ∫ GJ·ψi·ψj du,  Sw = ∫ EI·χi''·χk'' ds,  Wtt = ∫ l²·φi·φj,  Wtw = ∫ l²·φi·χk',
//     Vwt = ∫ l·χi·φj,     Vww = ∫ l·χi·χk'.
//
// K is symmetric positive definite, B is not symmetric once τ ≠ 0: the eigenvalues μ = 1/p of
// L⁻¹·B·L⁻ᵀ (K = L·Lᵀ) may be complex. The divergence pressure is the lowest positive real root:
// the largest real μ of the sign of ag. Factoring −τ out of B's second block column shows that
// det B is (−τ)^N times a determinant free of τ: B is singular only at τ = 0, so as the sweep changes
// no root passes through infinity; a branch ends where two real roots meet and turn into a
// complex pair. For sweep back the first two branches meet at the critical sweep; beyond it the
// lowest real root belongs to a higher branch and V_D jumps up to it.
//
// Integration. The integrands are polynomials of degree ≤ 2·N + 4 ≤ 36 in u: the 19-point rule of
// gauss_legendre.hpp integrates them exactly (wing_model.hpp explains the rule).
//
// Uniform wings. With a, e, l, GJ, EI constant, ψ = w''' obeys ψ''' + A·ψ' + B·ψ = 0 on 0 ≤ s ≤ 1
// (A = Q·e·l²·b2²/GJ, B = Q·l·τ·b2³/EI, Q = q·c²·ag) with ψ'(0) = ψ(1) = ψ''(1) = 0: the clamped
// twist (θ = τ·w' + EI·ψ'/(Q·l) vanishes at the root), the free tip twist (θ' ∝ ψ'') and the free tip
// shear. With the roots r1, r2, r3 of r³ + A·r + B, the divergence condition is the determinant
// |ri; e^ri; ri²·e^ri| = 0, divided by the Vandermonde product to be real and of one sign between
// roots; uniform_swept_divergence solves it to full precision.
//
// Cost: one assembly (about 6·P·N² multiply-adds), then one non-symmetric eigenproblem of size 2·N
// per value. All functions are pure and reentrant and may run on any thread.

#include <array>
#include <optional>
#include <span>
#include <vector>

#include "solver/divergence.hpp"
#include "solver/galerkin.hpp"
#include "solver/sensitivity.hpp"

namespace wing {

// The sweep curve of the report: every degree from kSweepCurveFirst to kSweepCurveLast, each point
// from kSweepCurveTerms functions per field (swept_test checks them against the converged series).
inline constexpr int kSweepCurveFirst = -45;
inline constexpr int kSweepCurveLast = 45;
inline constexpr int kSweepCurveTerms = 8;
// A curve root above this many times the straight wing's first dynamic pressure is beyond the reach
// of kSweepCurveTerms functions (a mode with several half-waves of twist): the point is left empty.
inline constexpr double kSweepCurveReach = 50.0;
// Where the curve has had no root within reach, an angle is first screened with this many functions
// per field (swept_roots.hpp).
inline constexpr int kSweepScreenTerms = 4;
// The critical sweep back is solved with this many functions per field, to this width in degrees.
inline constexpr int kCriticalSweepTerms = 12;
inline constexpr double kCriticalSweepWidth = 0.002;

// True when the wing is swept: the coupled model is then the one that answers. An unswept wing keeps
// the straight wing's arithmetic, bit for bit.
inline bool is_swept(const SolverInputs& in) { return in.sweep_deg != 0.0; }

// The divergence of a swept wing by the Ritz series, N = 1 … max_terms functions per field.
struct SweptDivergence {
    std::vector<RitzResult> series; // series[N − 1]: NoDivergence where that N has no positive real root
    std::optional<RitzDivergence> converged; // as converged_value of divergence.hpp
    std::optional<RitzDivergence> two_term;  // two functions per field
    std::optional<ModeShape> two_term_mode, converged_mode; // the twist of the mode
};

// Throws SolverError for a wing the solver refuses, std::invalid_argument for max_terms outside
// 1 … kMaxRitzTerms. Without air or lift slope there is no divergence (NoDivergence); a swept wing
// whose series has no positive real root says so with the cause swept_no_real_root.
using SweptResult = std::variant<SweptDivergence, NoDivergence>;
SweptResult swept_divergence(const SolverInputs& in, int max_terms = kMaxRitzTerms);

// Two functions per field past the critical sweep back: their first branch has ended, and they may
// have no real root left where the series finds a higher branch. The two-term value is then null for
// this reason while the wing diverges.
inline constexpr std::string_view kNoTwoTermRootReason =
    "two functions per field have no positive real root: their first branch has ended and they cannot "
    "follow the higher branch that the series finds";
// That case: the reason when the two-term model has no root but the series has a value; else null.
const NoDivergence* two_term_without_root(const DivergenceAnalysis& a);
// What the two-term value of a swept wing is, for the texts.
inline constexpr std::string_view kSweptTwoTermWhich = "the lowest positive real root of two functions per field";

// The N-function value alone (series[N − 1] above).
RitzResult swept_ritz_divergence(const SolverInputs& in, int terms);

// The divergence speed of a uniform swept wing (l1 = 0) from the characteristic equation, the root of
// the lowest branch that lies within `window` (relative) of `near` m/s; empty for a tapered wing, a
// wing that does not diverge, or no root in the window.
std::optional<double> uniform_swept_divergence(const SolverInputs& in, double near, double window = 0.05);

// The divergence condition of a uniform wing as above, as a function of A and B (its sign changes at
// every root; it is continuous for A > 0).
double uniform_swept_condition(double A, double B);

// V_D against the sweep, the wing's other inputs held, and the sweep back at which the first branch ends.
struct SweepCurvePoint {
    double sweep_deg;
    std::optional<double> V_D; // m/s; empty when no positive real root lies within the curve's reach
};
struct SweepStudy {
    std::vector<SweepCurvePoint> curve;
    // The sweep back (degrees, > 0) at which the first two branches meet; empty when they do not meet
    // within the curve. V_D_before is the last value of the first branch on the curve, V_D_after the
    // higher branch's value at the next degree.
    std::optional<double> critical_sweep_deg;
    std::optional<double> V_D_before, V_D_after;
};
SweepStudy sweep_study(const SolverInputs& in);

// The critical sweep back between two angles (degrees): the first branch exists at `from` and not at
// `to`. Bisection on the branch's existence with `terms` functions per field, to kCriticalSweepWidth.
double critical_sweep(const SolverInputs& in, double from, double to, int terms = kCriticalSweepTerms);

// How the `terms`-term V_D of a wing answers to one input by central differences of the series
// (relative step 1e-5, a step of 1e-4° for sweep_deg at zero): dV_D/dp and the elasticity
// (p/V_D)·dV_D/dp (zero for an unswept wing's sweep: dV_D/dp then carries the slope per degree). Empty
// when the wing does not diverge on both sides of the step. The reports take the exact derivatives
// below; this is their independent check (swept_test).
struct KeySensitivity {
    double dVD_dp;
    double elasticity; // (p/V_D)·dV_D/dp
};
std::optional<KeySensitivity> swept_key_sensitivity(const SolverInputs& in, double SolverInputs::*key, int terms);

// The sensitivities of sensitivity.hpp for a swept wing, from the left and right vectors of its root:
// dp = yᵀ·(dK − p·dB)·x / (yᵀ·B·x) with the operators' exact derivatives (swept_sensitivity.cpp).
// Empty when the `terms`-term model has no root.
std::optional<DivergenceSensitivities> swept_sensitivities(const SolverInputs& in, int terms);

// The margin's bending stiffness: the EI_GJ that puts the `terms`-term V_D of a forward-swept wing at
// V_target (m/s), the wing's other inputs held, by Newton on ln EI_GJ with the exact derivative. Empty
// for a wing not swept forward (stiffer bending would lower V_D or not move it), and when no EI_GJ
// reaches V_target: a wing rigid in bending still twists, and its torsion root bounds V_D.
std::optional<double> swept_required_EI_GJ(const SolverInputs& in, double V_target, int terms);

// sweep_deg and EI_GJ for an unswept wing whose `terms`-term torsion root is p = λ/e (the swept
// pencil's, q·b2²·ag) with twist coefficients `twist`: the sweep's slope per degree (elasticity zero
// at Λ = 0) and EI_GJ's zero (the twist of an unswept wing does not see its bending).
std::array<Sensitivity, 2> unswept_model_sensitivities(const SolverInputs& in, int terms, double p,
                                                      std::span<const double> twist);

} // namespace wing
