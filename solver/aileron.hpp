#pragma once
// Aileron effectiveness and reversal of a straight, tapered, cantilevered wing in torsion.
//
// Equation. An aileron deflected by β (trailing edge down) on aileron_from·b2 ≤ y ≤ aileron_to·b2
// (χ(y) = 1 there, 0 elsewhere) adds cl_beta·β to the section lift coefficient and cm_beta·β to its
// moment about the aerodynamic centre; a steady roll at p adds the angle −p·y/V. With α = Cmac = 0
// and no sweep the twist obeys
//
//     (GJ·θ')' + q·a·e·l²·θ = −q·l²·(e·cl_beta + cm_beta)·β·χ + q·a·e·l²·(p/V)·y,
//     θ(0) = 0,  GJ·θ'(b2) = 0,
//
// and the section lift and the rolling moment of the half-wing about the root are
//
//     L'(y) = q·l·[a·(θ − (p/V)·y) + cl_beta·β·χ],     R = ∫ L'·y dy.
//
// The aileron's torque about the elastic axis per unit of its lift is κ/cl_beta with κ = e·cl_beta +
// cm_beta: a flap's nose-down moment (cm_beta < 0) twists the wing against the lift the flap makes, and
// once that twist has taken away all of it the aileron rolls the aircraft the wrong way.
//
// Effectiveness, each flexible over rigid (θ = 0) at the same speed:
//
//     rolling_moment  R(β, p = 0) / R_rigid(β, p = 0)
//     lift            ∫ L' dy (β, p = 0) / its rigid value
//     roll_rate       the steady roll (p/V with R = 0) / its rigid value; it equals rolling_moment
//                     over the damping-in-roll effectiveness R(p, β = 0)/R_rigid(p, β = 0).
//
// Ritz form. In the basis of divergence.hpp, with s = y/b2 = 1 − u, λ = q·b2²·a·e and the operators S,
// W of wing_model.hpp, the twist a of unit β and the twist of unit p/V solve
//
//     (S − λ·W)·x = κ·f,   (S − λ·W)·z = −a·e·b2·g,   a_β = b2²·q·x,  a_p = b2²·q·z,
//
// with f[j] = ∫_aileron l²·φj du (the aileron's span only), g[j] = ∫ l²·s·φj du, and the lift integrals
// p[j] = ∫ l·φj du, r[j] = ∫ l·s·φj du, F_l = ∫_aileron l du, F_r = ∫_aileron l·s du, I = ∫ l·s² du:
//
//     rolling_moment = 1 + a·b2²·q·(r·x)/(cl_beta·F_r),   lift = 1 + a·b2²·q·(p·x)/(cl_beta·F_l),
//     damping        = 1 − b2·q·(r·z)/I,                  roll_rate = rolling_moment/damping.
//
// Reversal. rolling_moment = 1 + q·c·rᵀ(S − q·w·W)⁻¹f with w = b2²·a·e and c = a·b2²·κ/(cl_beta·F_r);
// by the matrix determinant lemma its zeros are the eigenvalues of the non-symmetric pencil
//
//     S·v = q·(w·W − c·f·rᵀ)·v,
//
// solved as the standard problem of L⁻¹·(w·W − c·f·rᵀ)·L⁻ᵀ with S = L·Lᵀ (the N-term problem is the
// leading N × N block, since L is lower triangular). A real positive eigenvalue is a reversal only where
// the rolling moment changes sign (a mode that f or r does not see leaves an eigenvalue that is no
// zero): each candidate is polished by Newton's method on rolling_moment(q) and kept when it is a simple
// zero. q_R is the lowest one, provided it lies below the N-term divergence pressure. The speed at which
// half the power is gone is the same problem with 2·c.
//
// Whether reversal comes first. Below the divergence pressure (and for every q when a·e ≤ 0) the
// operator −(GJ·θ')' − q·a·e·l²·θ has a positive Green's function, so X(q) = rᵀ(S − q·w·W)⁻¹f is
// positive and grows with q, and the rolling moment moves away from 1 in the direction of c. With
// c ≥ 0 (for a, cl_beta > 0: κ ≥ 0, a flap whose moment twists the wing nose up or not at all) it only
// grows: no reversal before divergence. With c < 0 it falls, and since X(q) grows without bound as q
// approaches the divergence pressure (the divergence mode is of one sign, and so are f and r), it
// reaches zero first: the aileron reverses before the wing diverges exactly when κ < 0, i.e. when
// e < −cm_beta/cl_beta, wherever the aileron sits. (The 20 % flap's −0.64/3.4546 puts that at e = 0.185.)
// A wing that does not diverge (a·e < 0) may keep a part of its power at every speed.
//
// Integration. The aileron's integrals have a step in their integrand (χ): the 19-point rule is mapped
// onto the aileron's span alone, so each is a polynomial integral of degree ≤ 19 on one panel and
// exact, as the rest are on the whole span (see wing_model.hpp).
//
// Convergence. The twist has a jump in θ'' at each end of the aileron inside the span, so the Ritz
// twist converges only algebraically there. The rolling moment and the lift are integrals against
// smooth weights: their error is the product of the twist's error and that of a smooth adjoint
// problem, and their series settle to about 1e-11 by 16 terms on the wings tried. Effectivenesses are
// ratios to 1 that pass through zero: they count as settled within kConvergedTolerance of the larger
// of 1 and themselves.
//
// Cost (bench/aileron_bench): one assembly and, per number of terms, one small non-symmetric
// eigenproblem: about 0.1 ms for the reversal series of 1 … 16 terms; 10–20 µs per speed for the
// converged effectiveness. Everything is pure and reentrant and may run on any thread.

#include <array>
#include <memory>
#include <string_view>
#include <optional>
#include <string>
#include <vector>

#include "solver/divergence.hpp"
#include "solver/galerkin.hpp"

namespace wing {

// Why a wing has no aileron reversal before divergence.
enum class NoReversalCause {
    no_span,        // aileron_from = aileron_to: no aileron
    no_lift,        // cl_beta = 0: the aileron makes no lift to lose
    no_lift_slope,  // ag = 0: the twist does not change the lift
    no_air,         // rho = 0
    moment_adds,    // the aileron's twist adds to its own lift (c ≥ 0)
    diverges_first, // the wing diverges before the rolling moment reaches zero
    never_reaches,  // ag·e ≤ 0: no divergence, and the rolling moment tends to a positive limit
    not_settled,    // the series has a reversal but has not settled by max_terms
    failed,         // the analysis failed (a report that catches a SolverError says so)
};

struct NoReversal {
    NoReversalCause cause;
    std::string reason; // a sentence that begins with the condition, ready to follow "No reversal: "
};

// The N-term reversal.
struct ReversalValue {
    int terms;
    double q_R; // Pa
    double V_R; // m/s
};

// The three effectivenesses at one speed, flexible over rigid; NaN where the aileron makes no
// rolling moment or lift on the rigid wing (no span, cl_beta = 0).
struct AileronEffectiveness {
    double rolling_moment, lift, roll_rate;
};

// A converged effectiveness: the fewest terms whose three values agree with the max_terms values
// within kConvergedTolerance, given the last term changed none of them by more; else max_terms terms,
// settled false.
struct ConvergedAileronEffectiveness {
    AileronEffectiveness value;
    int terms;
    bool settled;
};

struct ReversalAnalysis {
    // series[N − 1]: the N-term reversal, empty when that model has none below its divergence.
    std::vector<std::optional<ReversalValue>> series;
    std::optional<ReversalValue> two_term;  // series[1]
    // The converged value: the fewest N whose value agrees with the max_terms value within
    // kConvergedTolerance, given the last term changed it by no more. Empty when there is none or the
    // series has not settled.
    std::optional<ReversalValue> converged;
    // Why the max_terms model has no reversal before divergence, or why the series has no converged value.
    std::optional<NoReversal> none;
    // The speed at which the rolling moment has fallen to half its rigid value (max_terms terms), when
    // the wing has no reversal below divergence but loses half the power first.
    std::optional<double> half_power_V;
    // The series counts the polynomial degree on each panel of a wing by sections (its ReversalValue's
    // terms), not terms over the span.
    bool by_degree = false;
};

// The reason a swept wing has no aileron analysis yet (SolverError from every function here).
inline constexpr std::string_view kSweptAileronRefusal =
    "the aileron analysis of a swept wing is not available yet (sweep_deg = 0 only)";

// Every function here checks the wing as divergence.hpp describes (SolverError, with the full model's
// keys refused by inputs::model_refusal) and the number of terms (std::invalid_argument).

// The reversal series, its converged value and, when there is none, why.
ReversalAnalysis analyse_reversal(const SolverInputs& in, int max_terms = kMaxRitzTerms);

// The `terms`-term effectiveness at in.V. SolverError also for a V that is not finite or a system
// singular at that speed (V at a divergence speed of the model).
AileronEffectiveness aileron_effectiveness(const SolverInputs& in, int terms);

// The converged effectiveness at in.V.
ConvergedAileronEffectiveness converged_aileron_effectiveness(const SolverInputs& in, int max_terms = kMaxRitzTerms);

// How V_R answers to each input that moves it, in the order of kReversalKeys. V_R² ∝ q_R, and q_R is a
// simple zero of the rolling moment ε(q; p), so dq_R/dp = −(∂ε/∂p)/(∂ε/∂q) at fixed terms. Exact power
// laws: q_R ∝ G·k·t (S ∝ G·k·t) and q_R ∝ 1/ag (c and w are both ∝ ag), V_R ∝ 1/√rho. cl_beta, cm_beta and
// e enter ε only through c and w, whose partial derivatives are closed: ∂ε/∂c = q·X, ∂ε/∂w = q²·c·zᵀW·x.
// b2, l0, l1 and the aileron's ends change the integrals: ∂ε/∂p by a central difference of ε at fixed
// q (relative step 1e-6, one-sided at an end of the span; about 1e-9 relative). dVR_dp in m/s per SI
// unit (G per pascal), elasticity (p/V_R)·dV_R/dp.
inline constexpr std::size_t kReversalKeyCount = 13;
inline constexpr std::array<std::string_view, kReversalKeyCount> kReversalKeys{
    "ag", "b2", "e", "rho", "G", "t", "l0", "l1", "k", "aileron_from", "aileron_to", "cl_beta", "cm_beta"};

struct ReversalSensitivity {
    std::string_view key;
    double dVR_dp, elasticity;
};
struct ReversalSensitivities {
    int terms;
    double V_R;
    std::array<ReversalSensitivity, kReversalKeyCount> of;
};

// The sensitivities of the `at.terms`-term reversal `at` of the wing `in` (as analyse_reversal gave it).
// SolverError for a wing the solver refuses.
ReversalSensitivities reversal_sensitivities(const SolverInputs& in, const ReversalValue& at);

// One assembly of the aileron's operators for many questions about the same wing: the reversal and
// the effectiveness at as many speeds as wanted. Immutable after construction; any thread.
class AileronModel {
public:
    AileronModel(const SolverInputs& in, int max_terms = kMaxRitzTerms);
    ~AileronModel();
    AileronModel(const AileronModel&);
    AileronModel& operator=(const AileronModel&);

    int max_terms() const;
    ReversalAnalysis reversal() const;
    // At speed V (m/s, finite): SolverError when the system is singular there.
    AileronEffectiveness effectiveness(double V, int terms) const;
    ConvergedAileronEffectiveness converged_effectiveness(double V) const;
    // The N-term rolling-moment effectiveness and its derivative by q at dynamic pressure q.
    std::pair<double, double> rolling_moment_at_pressure(double q, int terms) const;
    // The cm_beta, the rest held, whose reversal falls at speed V (m/s), by max_terms terms. The rolling
    // moment is affine in κ = e·cl_beta + cm_beta, and below divergence it falls monotonically with q
    // when κ < 0, so that reversal is the lowest. Empty when no flap moment can put it there: V at or
    // above the divergence speed, no rolling moment, no air or ag = 0.
    std::optional<double> cm_beta_reversing_at(double V) const;

    struct Data;

private:
    friend ReversalSensitivities reversal_sensitivities(const SolverInputs&, const ReversalValue&);
    std::shared_ptr<const Data> d_;
};

} // namespace wing
