#pragma once
// Roots of the swept wing's pencil followed from a neighbour instead of solved afresh (internal to the
// solver; swept_wing.hpp states the model and swept_model.hpp the operators).
//
// The problem K·x = p·B(τ)·x, B(τ) = B0 − τ·B1, changes smoothly with the sweep, with the number of
// functions and with every input. A root known at one of them is a close guess at the next, and Newton's
// method on the pencil (nonlinear inverse iteration: one LU of K − p·B per step, quadratic convergence)
// reaches it in two or three steps, where a full non-symmetric eigen-solve costs some twenty LUs. What
// Newton cannot say is whether the root it reached is still the lowest: a branch ends where two real
// roots meet and turn complex, and there the lowest root jumps to a higher branch. The left and right
// vectors tell how close such a meeting is: at a double root yᵀ·B·x vanishes, so `fold_measure`
// (|yᵀ·B·x| / (|y|·|B·x|), 1 for a symmetric pencil) falls towards zero as a partner root approaches.
// Callers solve afresh wherever it is small, where Newton failed, or where the root moved far.
//
// The same vectors give every derivative of a root: for an input ξ that moves K and B,
//
//     dp/dξ = yᵀ·(dK/dξ − p·dB/dξ)·x / (yᵀ·B·x).
//
// Critical sweep back. At fixed p the sweep that makes p a root is an eigenvalue too, τ(p): along the
// first two branches τ(p) rises from the first root, reaches a maximum where they meet and falls to
// the second. The maximum is regular in p (only the sweep has a fold there), so it is found by a
// bracketed secant on dτ/dp = yᵀ·B·x / (p·yᵀ·B1·x), with τ(p) from Newton at fixed p.
//
// Pure functions of their arguments; any thread.

#include <optional>
#include <vector>

#include "solver/swept_model.hpp"

namespace wing::swept {

// The operators of n functions per field, B split by the sweep.
struct Pencil {
    const SweptOperators* op;
    int n = 0;
    Matrix K, B0, B1;
    Pencil(const SweptOperators& op, int n);
    // B(τ) = B0 − τ·B1, formed as the operators form it (the same doubles as every full solve).
    Matrix B(double tau) const { return op->coupling(n, tau); }
};

// A root with both vectors: K·x = p·B·x, yᵀ·K = p·yᵀ·B.
struct TrackedRoot {
    double p;
    Vector x, y;
};

// Newton from (p, x) at the sweep τ; empty when it does not converge to a positive p in a few steps.
std::optional<TrackedRoot> follow_root(const Pencil& pencil, double tau, double p, const Vector& x);

// The real roots at τ of the sign `sign` (that of the lift slope: q > 0), lowest |p| first, and the
// lowest two with their vectors: a full eigen-solve.
struct AllRoots {
    std::vector<double> p;
    std::optional<TrackedRoot> lowest, second;
};
AllRoots all_roots(const Pencil& pencil, double tau, double sign);

// The lowest root of 1 … max_terms functions per field at τ (entry N − 1; empty where that N has none
// of the sign asked for): the first kSolvedTerms solved in full, each further one followed from the
// one before and solved in full only where following is in doubt (see the top of this file).
inline constexpr int kSolvedTerms = 4;
// A term is followed only when the one before moved the root by less than this part of it.
inline constexpr double kSettlingStep = 0.1;
std::vector<std::optional<TrackedRoot>> series_roots(const SweptOperators& op, int max_terms, double tau, double sign);

// The lowest two roots, as far as they are real.
struct RootPair {
    std::optional<TrackedRoot> lowest, second;
};
// The roots of `from` (of from_n functions per field, at from_tau) followed to τ on `pencil`, when the
// result may be trusted: with its partner, each moved by less than kFollowedStep of the gap between
// them (so neither can have met the other or changed places with it); alone (`with_partner` false or
// no second root), the lowest moved by less than kFollowedStep of itself. Empty otherwise: the
// caller solves in full.
inline constexpr double kFollowedStep = 0.25;
std::optional<RootPair> follow_pair(const Pencil& pencil, double tau, const RootPair& from, int from_n, double from_tau,
                                    bool with_partner);

// Whether a pencil of few functions has a root near the real segment from 0 to `limit` (of the sign of
// `limit`): a real one there, or a complex one within 45° of it. Where the curve has had no root within
// its reach, this screens an angle before the full solve: only a root the screen sees may have come
// within reach (a root arrives from a complex pair meeting the real axis, or along it from beyond).
bool root_may_lie_within(const Pencil& screen, double tau, double limit);

// dp/dτ of a root at τ.
double root_slope(const Pencil& pencil, double tau, const TrackedRoot& r);

// The largest τ reached by the branch through the roots p1 < p2 at τ0 (both real), where they meet:
// τ and p there, or empty when the secant loses the branch.
struct Fold {
    double tau, p;
    Vector x;
};
std::optional<Fold> branch_fold(const Pencil& pencil, double tau0, const TrackedRoot& first, double p2);
// The same fold polished on a pencil of more functions from a fold found with fewer.
std::optional<Fold> polish_fold(const Pencil& pencil, const Fold& start, int from_n);

} // namespace wing::swept
