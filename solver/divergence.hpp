#pragma once
// Divergence of a straight, tapered, cantilevered wing in torsion: the exact root of the two-term
// model, the converged value of the underlying equation, and where the stepped sweep will stop.
//
// The twist θ(x) on 0 < x < b2 obeys
//
//     d/dx (G·J·dθ/dx) + q·Cq·θ + q·Dq = 0,     θ(0) = 0,  dθ/dx(b2) = 0,
//
// with l = l0 − l1·x, J = k·t·l³, Cq = ag·e·l², Dq = (ag·α·e + Cmac)·l² and q = ½·rho·V² (see
// galerkin.hpp). Weighting with the basis functions and integrating the stiffness term by parts gives
// K(q)·a = f with K(q) = K0 + q·K1,
//
//     K0[i][j] = −∫ G·J·φi'·φj' dx   (symmetric, negative definite when G·J > 0),
//     K1[i][j] =  ∫ ag·e·l²·φi·φj dx (symmetric, of the sign of ag·e),
//
// and the wing diverges at the smallest positive q that makes K singular, the lowest eigenvalue of
// −K0·v = q·K1·v; then V_D = √(2·q_D/rho). When ag·e ≤ 0 the aerodynamic moment never destabilises
// the wing and no positive q makes K singular.
//
// Two-term model. With the program's own basis φ1 = 1 − u², φ2 = 1 − u³ (u = 1 − x/b2), det K(q) is
// a quadratic a·q² − β·q + c. Its smaller root is taken as 2·c/(β + √(β² − 4·a·c)), which adds two
// positive numbers instead of subtracting nearly equal ones; the 2 × 2 determinants inside are formed
// with a fused multiply-add so that they keep full relative accuracy. The matrices are assembled in
// the first two functions of the Ritz basis below, which span the same space: the determinant only
// changes by a constant factor, so the roots are the same, and this pair is far less correlated than
// 1 − u² and 1 − u³, so fewer digits cancel.
//
// Ritz series. The N-term basis is built from integrated Legendre polynomials: with Ln the Legendre
// polynomial shifted onto 0 ≤ u ≤ 1,
//
//     −dφj/du = ψj = cj·(Lj + Lj−1),   φj(u) = ∫_u^1 ψj ds,   j = 1 … N,
//
// cj scaling ψj to unit norm. Every ψj vanishes at u = 0 (Ln(0) = (−1)^n), so every φj has zero
// slope at the tip, and every φj is zero at the root (u = 1). The bases are nested, ψ1 … ψN span
// u·(polynomials of degree < N), and ψ1, ψ2 span {u, u²}: the first two functions span exactly
// {1 − u², 1 − u³}, so the two-term Ritz value is the two-term model's root. The ψj are nearly
// orthogonal, so −K0 stays well conditioned up to N = 16, where the monomial basis 1 − u^(j+1) has
// long since become singular in double precision. The exact twist is analytic on the span, so the
// series converges exponentially; V_D(N) can only fall as N grows (each basis contains the last).
//
// Integration. Every integrand is a polynomial in u: G·J·ψi·ψj has degree 3 + 2·N ≤ 35 and
// ag·e·l²·φi·φj degree 2 + 2·(N + 1) ≤ 36. A 19-point Gauss-Legendre rule, exact up to degree 37,
// therefore integrates all of them without approximation error for every N ≤ 16; the two-term root
// uses the 5-point rule (exact to degree 9, the integrands there reach degree 8). Quadrature is
// used rather than antiderivatives because the basis is only known through its recurrence. The
// integrals are the wing model's (wing_model.hpp), assembled once per analysis.
//
// Eigenvalues. The symmetric generalised problem K1·v = μ·(−K0)·v is solved with Eigen's
// GeneralizedSelfAdjointEigenSolver; q_D = 1/μ for the largest μ. Both sides are first multiplied by
// b2, which keeps −K0 positive definite for a mirrored wing (b2 < 0), and K1 is divided by the
// positive b2²·ag·e, which leaves ∫ l²·φi·φj du. With K1 on the left and the well-conditioned −K0 on
// the right (Eigen factors the right-hand matrix), q_D comes out to full relative accuracy.
//
// Cost on a 2 GHz desktop core (bench/analysis_bench): two_term_divergence and sweep_report_speed
// about 0.2 µs each; analyse_divergence with 16 terms (one assembly, sixteen eigenproblems of size
// 1 … 16, two mode shapes) about 0.09 ms. All functions are pure and reentrant and may run on any
// thread.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

#include "solver/galerkin.hpp"

namespace wing {

inline constexpr int kMaxRitzTerms = 16;
inline constexpr int kModeStationCount = 51;   // stations of a mode shape, root and tip included
inline constexpr double kConvergedTolerance = 1e-10; // relative change that counts as converged
inline constexpr long kSweepLastSpeed = 1'000'000; // m/s: the last whole speed the stepped sweep tries

// Why a wing has no divergence speed.
enum class NoDivergenceCause {
    restoring_moment,         // ag·e < 0
    no_aerodynamic_stiffness, // ag·e = 0
    no_air,                   // rho = 0
    swept_no_real_root,       // a swept wing whose coupled problem has no positive real root (swept_wing.hpp)
};

// No positive dynamic pressure makes the wing unstable. reason is a fixed sentence (static storage)
// that begins with the condition, e.g. "ag·e < 0: …", ready to follow "No divergence: ".
struct NoDivergence {
    NoDivergenceCause cause;
    std::string_view reason;
};

// The two-term model's divergence: the smallest positive root of its det K(q), and its speed.
struct TwoTermDivergence {
    double q_D; // Pa
    double V_D; // m/s
};

// The N-term Ritz value.
struct RitzDivergence {
    int terms;
    double q_D; // Pa
    double V_D; // m/s
};

// The divergence mode: the twist of the lowest eigenvector at kModeStationCount evenly spaced stations
// x (metres, root first, the last exactly b2), scaled so that the largest |θ| is 1 and the tip is
// positive. Dimensionless.
struct ModeShape {
    std::array<double, kModeStationCount> x;
    std::array<double, kModeStationCount> theta;
};

using DivergenceResult = std::variant<TwoTermDivergence, NoDivergence>;
using RitzResult = std::variant<RitzDivergence, NoDivergence>;

// Everything one analysis of a wing gives.
struct DivergenceAnalysis {
    DivergenceResult two_term;
    // The whole speed at which the stepped sweep of the two-term model (from 1 m/s by 1 m/s, the first
    // sign change of the tip twist against the previous step) reports; empty when it reaches
    // kSweepLastSpeed without one. Not the same as V_D: see sweep_report_speed.
    std::optional<long> sweep_reports;
    // series[N − 1] holds the N-term value, N = 1 … max_terms. It never rises with N: a rise within
    // rounding (1e-13 relative, seen once the series has converged) keeps the value of one term fewer.
    std::vector<RitzResult> series;
    // The converged value: the smallest N whose value agrees with the max_terms value within
    // kConvergedTolerance, given that the last step of the series changed by no more than that.
    // Empty when there is no divergence or the series has not settled by max_terms.
    std::optional<RitzDivergence> converged;
    std::optional<double> closed_form_V_D;        // uniform wing (l1 == 0) with a divergence only
    std::optional<double> two_term_error_percent; // (two-term V_D − converged V_D)/converged V_D·100
    std::optional<ModeShape> two_term_mode;       // empty when there is no divergence
    std::optional<ModeShape> converged_mode;      // from max_terms terms; empty when converged is
};

// Every function below checks the wing first and throws SolverError when b2 is zero, when ag, Cmac,
// b2, e, rho, G, t, alpha_deg, l0, l1 or k is not finite, when rho is negative, when G·k·t·l ≤ 0
// anywhere on the span (the wing would have no torsional stiffness there), or when a result
// overflows (wing_inputs.hpp holds these rules, in the order they are applied, and their texts). The
// speed V is read only by ritz_twist. std::invalid_argument is thrown for a number of terms outside
// 1 … kMaxRitzTerms.

// The two-term model's divergence in closed form. Costs about as much as one galerkin_solution call.
DivergenceResult two_term_divergence(const SolverInputs& in);

// The two-term divergence speeds of many wings at once, for the batch kernel: for each i, fast[i] is
// true and V[i] is two_term_divergence(in[i])'s V_D to the last bit when that gives a divergence
// speed; otherwise fast[i] is false, V[i] is unspecified, and two_term_divergence itself tells the
// reason or the failure. Where the processor has AVX2 and fused multiply-add, four wings go through
// one set of vector instructions (about 10 ns a wing against 85 alone, bench/analysis_bench);
// elsewhere each wing is solved in turn.
void two_term_speeds(std::span<const SolverInputs> in, double* V, bool* fast);

// The whole speed at which the stepped sweep of the two-term model reports, empty when it stops
// without a sign change at kSweepLastSpeed. The tip twist of the two-term model is
// q·(n0 − n1·q)·(ag·α·e + Cmac)/det K(q) up to a positive factor, so its sign changes only at the
// roots of det K (the divergence speed and the model's second root) and at the one root of the
// linear numerator. The sweep starts from a positive reference, so a tip that is negative at 1 m/s
// (ag·α·e + Cmac < 0 below the divergence speed) is reported at once; otherwise the report is the
// first whole speed past the critical speed at which the sign turns negative. A tip that is exactly
// zero at every step (ag·α·e + Cmac = 0 or rho = 0) is never reported. Should a critical speed
// fall within rounding of a whole speed, the sweep's own arithmetic decides the sign at that step.
std::optional<long> sweep_report_speed(const SolverInputs& in);

// The N-term Ritz value, 1 ≤ terms ≤ kMaxRitzTerms.
RitzResult ritz_divergence(const SolverInputs& in, int terms);

// The N-term static twist at the speed in.V, at the same eleven stations as galerkin_solution, in
// degrees: the converged counterpart of galerkin_solution. Throws SolverError also when V is not
// finite or the system is singular at that speed.
TwistSeries ritz_twist(const SolverInputs& in, int terms);

// The converged value of the series alone, as analyse_divergence finds it, without the two-term root,
// the sweep report, the closed form or the mode shapes: `converged` is empty when the series has not
// settled by max_terms, and `last` is then the max_terms value (the lowest the series reached).
struct SeriesDivergence {
    std::optional<RitzDivergence> converged;
    RitzDivergence last;
};
using SeriesResult = std::variant<SeriesDivergence, NoDivergence>;
SeriesResult converged_divergence(const SolverInputs& in, int max_terms = kMaxRitzTerms);

// The converged divergence speeds of many wings, for the batch kernel.
//
// Scaling. With the tip section A = l0 − l1·b2 and the taper r = l0/A − 1, the section length is
// l = A·(1 + r·u) on 0 ≤ u ≤ 1, so S = G·k·t·A³·Ŝ(r) and W = A²·Ŵ(r), where Ŝ and Ŵ are the matrices
// of the wing of unit tip section, span, G·k·t and ag·e. Every N-term eigenvalue is therefore
// λN = G·k·t·A·μN(r): the series of a wing, where it settles, and how many terms that takes, depend on
// its taper alone, and
//
//     q_D = G·k·t·A·μ(r) / (b2²·ag·e).
//
// A parameter study varies many inputs over few tapers, so the series of each taper is solved once
// (as converged_divergence solves it, for the unit wing) and remembered; every other wing of that taper
// costs a division and a square root. The speeds agree with converged_divergence's to rounding
// (a few units in the last place: the scaling is exact, its arithmetic is not).
class ConvergedSpeeds {
public:
    enum class Outcome : unsigned char {
        solved,      // V and terms hold the converged value
        not_settled, // the series of this taper has not settled by kMaxRitzTerms
        alone,       // refused, no divergence or out of range: ask converged_divergence for the reason
    };
    ConvergedSpeeds();
    // The wings in[0 … n): V[i] in m/s and terms[i], the fewest terms that settled it, where
    // outcome[i] is solved; otherwise both unspecified. Not thread safe: one object per thread.
    void solve(std::span<const SolverInputs> in, double* V, unsigned char* terms, Outcome* outcome);

private:
    // The bits of r; r is finite, and these bits are a NaN's.
    static constexpr std::uint64_t kEmpty = ~std::uint64_t(0);
    struct Taper {
        std::uint64_t key = kEmpty;
        double mu = 0.0;         // q_D of the unit wing
        unsigned char terms = 0; // 0: the series has not settled
    };
    // A hash table by the bits of r, at most half full: the tapers of a grid of up to 8192 of them.
    static constexpr int kSlotBits = 14;
    static constexpr std::size_t kSlots = std::size_t(1) << kSlotBits;
    std::vector<Taper> slots_;
    std::size_t used_ = 0;
    const Taper& taper(double r);
};

// The whole analysis: two-term root and sweep report, the series N = 1 … max_terms, the converged
// value, the closed form of a uniform wing, the two-term model's error and both mode shapes.
DivergenceAnalysis analyse_divergence(const SolverInputs& in, int max_terms = kMaxRitzTerms);

} // namespace wing
