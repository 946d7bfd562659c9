#pragma once
// The aileron with the lifting line: its effectiveness and reversal when the aileron's lift and the
// roll's angle go through the lifting line's antisymmetric operator (lifting_line.hpp) instead of
// strip theory (aileron.hpp states the strip model; the notation follows it).
//
// Equation. An aileron deflected by β on the right wing and −β on the left, and a steady roll p, load
// the two halves with opposite signs: the local angles (cl_beta/a)·β·χ (the flap shifts the section's
// zero-lift angle) and −p·y/V take the odd harmonics of the circulation. With Λ the lifting line's l·c_l/a
// (a of the wing), the section's moment about the elastic axis is q·a·e·l·Λ[θ + (cl_beta/a)·β·χ − (p/V)·y]
// + q·cm_beta·β·χ·l² (the flap's moment about the aerodynamic centre is the section's own). In the Ritz
// basis, with λ = q·b2²·a·e and W the antisymmetric W[i][j] = ∫ l·φi·Λ[φj] du (lifting_line.hpp),
//
//     (S − λ·W)·x = h = e·cl_beta·Wχ + cm_beta·f,     (S − λ·W)·z = −a·e·b2·Wη,
//
// with Wχ[i] = ∫ l·φi·Λ[χ] du, Wη[i] = ∫ l·φi·Λ[η] du and f[i] = ∫_aileron l²·φi du (strip theory's,
// exact). The rolling moment R = ∫ L'·y dy and the lift, flexible over rigid, are
//
//     rolling_moment = 1 + a·b2²·q·(M·x)/(cl_beta·Mχ),   lift = 1 + a·b2²·q·(P·x)/(cl_beta·Pχ),
//     damping        = 1 − b2·q·(M·z)/Mη,                roll_rate = rolling_moment/damping,
//
// where M[c] = ∫ Λ[gc]·η du and P[c] = ∫ Λ[gc] du. In strip theory Λ[g] = l·g, and these are
// aileron.hpp's formulas (Wχ = f, M = r, Mχ = F_r, Mη = I).
//
// Reversal: the rolling moment is 1 + q·c·Mᵀ(S − q·w·W)⁻¹h with w = b2²·a·e and c = a·b2²/(cl_beta·Mχ);
// its zeros are the eigenvalues of S·v = q·(w·W − c·h·Mᵀ)·v (the matrix determinant lemma), each
// polished by Newton's method on the rolling moment and kept when it is a simple zero below the
// antisymmetric system's own singular pressure. The wing's divergence is symmetric: the reversal counts
// only below the lifting line's (symmetric) V_D, which the caller gives.
//
// The step of the aileron. Collocated at the stations, the step of χ at the aileron's ends makes the
// result jump about as N moves the stations across it (errors of 1e-2 that do not fall steadily). The
// angle at each station is instead the step averaged by a hat of the stations' spacing in φ (the
// smoothed step 1 − (1 − t)²/2 for t = (φ_end − φk)/h in [0, 1], (1 + t)²/2 in [−1, 0]); the width
// goes to zero with 1/N, and the error then falls like N⁻² without scatter, as the symmetric case's.
// So the analysis doubles N from kFirstPoints to kMaxPoints, extrapolates V_R by Richardson's step
// and settles when two extrapolations agree within kAeroTolerance, as the divergence does; the
// effectivenesses are the same step applied to those of N and N/2.
//
// Cost: the antisymmetric operators of each resolution (cached by planform and aileron, as the
// symmetric ones), and per resolution and number of terms one small non-symmetric eigenproblem and a
// few LU solves. Pure and reentrant.

#include <optional>
#include <vector>

#include "solver/aileron.hpp"
#include "solver/galerkin.hpp"

namespace wing::lifting_line {

// The aileron's twist has a jump in θ'' at each end of the aileron and the lifting line's load the
// tip's √ behaviour: its Ritz series converges algebraically, to about 1e-7 relative by 16 terms. A
// change below this counts as settled, for V_R and the effectivenesses (relative to 1 or themselves).
inline constexpr double kAileronTolerance = 1e-6;

struct AileronAnalysis {
    std::vector<int> points;                                 // the resolutions tried, rising
    std::vector<std::vector<std::optional<double>>> V_R;     // V_R[r][n − 1]: points[r], n terms; empty: none
    std::vector<double> extrapolated;                        // Richardson's step from points[r − 1] and points[r]
    // The rigid wing's rolling moment per unit q·β at each resolution (N·m per Pa per radian): the
    // aileron's lift times its arm, less the lift the trailing vortices take away.
    std::vector<double> rigid_rolling_moment;
    // series: the last resolution's; two_term its two-term value; converged: the extrapolated V_R
    // where both series have settled, with the terms of the last resolution; none: why not.
    ReversalAnalysis reversal;
    int converged_points = 0;
};

// The reversal of `in` with the lifting line, counted below V_D (the lifting line's divergence speed;
// empty: the wing does not diverge). The caller has ruled out the cases without a rolling moment to
// lose (no span, cl_beta = 0, ag = 0, rho = 0: aileron.hpp's reasons hold unchanged). SolverError as
// analyse_reversal.
AileronAnalysis analyse_aileron(const SolverInputs& in, std::optional<double> V_D, int max_terms = kMaxRitzTerms);

// The three effectivenesses at in.V, lifting-line flexible over lifting-line rigid: each converged in
// the terms (the rule of converged_aileron_effectiveness) at `points` and points/2, then Richardson's
// step. SolverError at a speed where the antisymmetric system is singular.
ConvergedAileronEffectiveness converged_aileron_effectiveness(const SolverInputs& in, int points,
                                                              int max_terms = kMaxRitzTerms);

// The same at many speeds (m/s) with one assembly: empty where the system is singular or the speed is not finite.
std::vector<std::optional<ConvergedAileronEffectiveness>> converged_aileron_effectiveness(const SolverInputs& in,
                                                                                        const std::vector<double>& speeds,
                                                                                        int points, int max_terms = kMaxRitzTerms);

} // namespace wing::lifting_line
