#include "solver/swept_roots.hpp"

#include <Eigen/Cholesky>
#include <Eigen/Eigenvalues>
#include <Eigen/LU>
#include <algorithm>
#include <cmath>
#include <complex>

namespace wing::swept {
namespace {

constexpr int kNewtonSteps = 12;
// Newton has converged when a step moves the root by less than this, relative: converging
// quadratically, the root it gives is then right to the last bits or nearly so (the square of the step
// over the distance to the next root).
constexpr double kNewtonTolerance = 1e-10;
// The fold's own Newton at fixed p settles τ to the last bits: the critical sweep is its arc tangent.
constexpr double kFoldTolerance = 1e-13;
// τ is stationary in p at the fold: p to a part in 10⁷ puts τ there to about 10⁻¹⁴.
constexpr double kFoldWidth = 1e-7;

// The left vector of the root p of K − p·B with right vector x, by inverse iteration on the transpose
// a hair beside the root (the root's own matrix may be singular to the last bit).
std::optional<TrackedRoot> with_left(const Pencil& pencil, const Matrix& B, double p, const Vector& x) {
    const Eigen::PartialPivLU<Matrix> lu(pencil.K - (p * (1.0 + 1e-10)) * B);
    Vector y = lu.transpose().solve(B.transpose() * x);
    y /= y.norm();
    y = lu.transpose().solve(y);
    y /= y.norm();
    if (!y.allFinite() || !std::isfinite(y.dot(B * x))) return std::nullopt;
    return TrackedRoot{p, x, y};
}

} // namespace

Pencil::Pencil(const SweptOperators& op_, int n_) : op(&op_), n(n_), K(op_.stiffness(n_)), B0(op_.coupling(n_, 0.0)) {
    const SweptOperators& op = op_;
    B1 = B0 - op.coupling(n_, 1.0);
}

Vector widened(const Vector& x, int n, int m) {
    Vector out = Vector::Zero(2 * m);
    out.head(n) = x.head(n);
    out.segment(m, n) = x.segment(n, n);
    return out;
}

std::optional<TrackedRoot> follow_root(const Pencil& pencil, double tau, double p, const Vector& x0) {
    const Matrix B = pencil.B(tau);
    const double sign = p > 0.0 ? 1.0 : -1.0;
    // Normalised by vᵀ·x = 1 with v the guess itself: Newton on (K − p·B)·x = 0, vᵀ·x = 1 gives
    // x ← u/(vᵀ·u), p ← p + 1/(vᵀ·u) with u = (K − p·B)⁻¹·B·x.
    const Vector v = x0 / x0.squaredNorm();
    Vector x = x0;
    double last_step = INFINITY;
    for (int step = 0; step < kNewtonSteps; ++step) {
        const Eigen::PartialPivLU<Matrix> lu(pencil.K - p * B);
        const Vector u = lu.solve(B * x);
        const double vu = v.dot(u);
        if (!std::isfinite(vu) || vu == 0.0) return std::nullopt;
        const double dp = 1.0 / vu;
        x = u / vu;
        p += dp;
        if (!(p * sign > 0.0) || !std::isfinite(p)) return std::nullopt;
        // Converging quadratically, the next step would be about dp³/dp_last² (dp = C·dp_last²).
        const double next = std::isfinite(last_step) ? std::abs(dp) * (dp / last_step) * (dp / last_step) : INFINITY;
        if (std::abs(dp) <= kNewtonTolerance * std::abs(p) || next <= 1e-15 * std::abs(p)) {
            // The last factors lie a rounding away from the root: inverse iteration on their transpose
            // gives the left vector at once.
            if (dp != 0.0) {
                Vector y = lu.transpose().solve(B.transpose() * x);
                y /= y.norm();
                if (y.allFinite()) return TrackedRoot{p, x, y};
            }
            return with_left(pencil, B, p, x);
        }
        // Newton near a simple root at least halves its step each time; anything slower is not
        // converging on a real root (the guess lies near a complex pair, or far from any root).
        if (step >= 2 && std::abs(dp) > 0.5 * last_step) return std::nullopt;
        last_step = std::abs(dp);
    }
    return std::nullopt;
}

AllRoots all_roots(const Pencil& pencil, double tau, double sign) {
    const int n2 = 2 * pencil.n;
    const Matrix B = pencil.B(tau);
    // K = L·Lᵀ; B·x = μ·K·x is then the standard problem of L⁻¹·B·L⁻ᵀ, with p = 1/μ.
    const Eigen::LLT<Matrix> llt(pencil.K);
    if (llt.info() != Eigen::Success) throw SolverError("the swept wing's stiffness is not positive definite");
    Matrix C = llt.matrixL().solve(B);
    C = llt.matrixL().solve(Matrix(C.transpose())).transpose();
    const Eigen::EigenSolver<Matrix> solver(C, false);
    if (solver.info() != Eigen::Success) throw SolverError("the swept wing's eigenproblem did not converge");
    AllRoots out;
    const double zero = rounding_zero(solver.eigenvalues());
    for (int i = 0; i < n2; ++i) {
        const auto mu = solver.eigenvalues()(i);
        // A real eigenvalue of the real Schur form has an imaginary part of exactly zero.
        if (mu.imag() != 0.0 || std::abs(mu.real()) <= zero) continue;
        const double p = 1.0 / mu.real();
        if (!std::isfinite(p) || !(p * sign > 0.0)) continue;
        out.p.push_back(p);
    }
    if (out.p.empty()) return out;
    std::sort(out.p.begin(), out.p.end(), [](double a, double b) { return std::abs(a) < std::abs(b); });
    // The vectors of the two lowest by Newton from the root itself: the first step already finds the
    // null vector, the next ones only confirm the root.
    // The root keeps the eigen-solver's value, the one every full solve reports.
    auto root = [&](double p) -> std::optional<TrackedRoot> {
        auto r = follow_root(pencil, tau, p, Vector::Ones(n2));
        if (!r) {
            // K − p·B singular to the last bit at the solver's own root (a tiny pencil can be): the
            // eigenvector from the solver itself.
            const Eigen::EigenSolver<Matrix> with_vectors(C, true);
            for (int i = 0; i < n2 && !r; ++i) {
                const auto mu = with_vectors.eigenvalues()(i);
                if (mu.imag() == 0.0 && mu.real() != 0.0 && 1.0 / mu.real() == p)
                    r = with_left(pencil, B, p, llt.matrixU().solve(Vector(with_vectors.eigenvectors().col(i).real())));
            }
        }
        if (r) r->p = p;
        return r;
    };
    out.lowest = root(out.p[0]);
    if (out.p.size() > 1) out.second = root(out.p[1]);
    return out;
}

bool root_may_lie_within(const Pencil& screen, double tau, double limit) {
    const Eigen::LLT<Matrix> llt(screen.K);
    if (llt.info() != Eigen::Success) return true;
    Matrix C = llt.matrixL().solve(screen.B(tau));
    C = llt.matrixL().solve(Matrix(C.transpose())).transpose();
    const Eigen::EigenSolver<Matrix> solver(C, false);
    if (solver.info() != Eigen::Success) return true;
    for (int i = 0; i < 2 * screen.n; ++i) {
        const std::complex<double> mu = solver.eigenvalues()(i);
        if (mu == 0.0) continue;
        const std::complex<double> p = 1.0 / mu;
        if (p.real() * limit > 0.0 && std::abs(p) <= std::abs(limit) && std::abs(p.imag()) <= std::abs(p.real())) return true;
    }
    return false;
}

double root_slope(const Pencil& pencil, double tau, const TrackedRoot& r) {
    return r.p * r.y.dot(pencil.B1 * r.x) / r.y.dot(pencil.B(tau) * r.x);
}

std::optional<RootPair> follow_pair(const Pencil& pencil, double tau, const RootPair& from, int from_n, double from_tau,
                                    bool with_partner) {
    if (!from.lowest) return std::nullopt;
    // Same functions at another sweep: start from the tangent, dp/dτ, so that one or two steps of
    // Newton suffice.
    const bool tangent = from_n == pencil.n && tau != from_tau;
    auto follow = [&](const TrackedRoot& r) {
        const double p = tangent ? r.p + root_slope(pencil, from_tau, r) * (tau - from_tau) : r.p;
        return follow_root(pencil, tau, std::isfinite(p) && p * r.p > 0.0 ? p : r.p,
                           from_n == pencil.n ? r.x : widened(r.x, from_n, pencil.n));
    };
    const double p1 = from.lowest->p;
    RootPair out{follow(*from.lowest), std::nullopt};
    if (!out.lowest) return std::nullopt;
    if (!with_partner || !from.second) {
        if (std::abs(out.lowest->p - p1) > kFollowedStep * std::abs(p1)) return std::nullopt;
        return out;
    }
    const double p2 = from.second->p, step = kFollowedStep * std::abs(p2 - p1);
    if (std::abs(out.lowest->p - p1) > step) return std::nullopt;
    out.second = follow(*from.second);
    if (!out.second || std::abs(out.second->p - p2) > step || !(std::abs(out.lowest->p) < std::abs(out.second->p)))
        return std::nullopt;
    return out;
}

std::vector<std::optional<TrackedRoot>> series_roots(const SweptOperators& op, int max_terms, double tau, double sign) {
    std::vector<std::optional<TrackedRoot>> out;
    out.reserve(std::size_t(max_terms));
    RootPair last;
    std::optional<double> before_last; // the lowest root of n − 2 functions
    for (int n = 1; n <= max_terms; ++n) {
        const Pencil pencil(op, n);
        std::optional<RootPair> pair;
        // Following sees only the roots it starts from: a root that comes from a complex pair below them
        // goes unseen. A series on its way to settle moves little from term to term; one that jumps (or
        // had no root a term before) is solved in full.
        const bool settling = last.lowest && before_last &&
                              std::abs(last.lowest->p - *before_last) <= kSettlingStep * std::abs(last.lowest->p);
        if (n > kSolvedTerms && settling) pair = follow_pair(pencil, tau, last, n - 1, tau, true);
        if (!pair) {
            AllRoots all = all_roots(pencil, tau, sign);
            pair = RootPair{std::move(all.lowest), std::move(all.second)};
        }
        before_last = last.lowest ? std::optional(last.lowest->p) : std::nullopt;
        last = std::move(*pair);
        out.push_back(last.lowest);
    }
    return out;
}

namespace {

// A point of the branch at fixed p: its sweep τ, vectors and dτ/dp.
struct BranchPoint {
    double p, tau;
    Vector x;
    double slope; // dτ/dp
};

// dτ/dp = yᵀ·B·x / (p·yᵀ·B1·x) at a root (p, τ) with vectors x, y.
double tau_slope(const Pencil& pencil, double p, double tau, const Vector& x, const Vector& y) {
    return y.dot(pencil.B(tau) * x) / (p * y.dot(pencil.B1 * x));
}

// Newton at fixed p on M(τ) = K − p·B0 + τ·p·B1 from (τ, x): x ← u/(vᵀ·u), τ ← τ − 1/(vᵀ·u) with
// u = M⁻¹·p·B1·x, as follow_root does in p.
std::optional<BranchPoint> branch_at(const Pencil& pencil, double p, double tau, const Vector& x0) {
    const Matrix A = pencil.K - p * pencil.B0, D = p * pencil.B1;
    const Vector v = x0 / x0.squaredNorm();
    Vector x = x0;
    for (int step = 0; step < kNewtonSteps; ++step) {
        const Eigen::PartialPivLU<Matrix> lu(A + tau * D);
        const Vector u = lu.solve(D * x);
        const double vu = v.dot(u);
        if (!std::isfinite(vu) || vu == 0.0) return std::nullopt;
        const double dtau = -1.0 / vu;
        x = u / vu;
        tau += dtau;
        if (!std::isfinite(tau)) return std::nullopt;
        if (std::abs(dtau) <= kFoldTolerance * std::max(1.0, std::abs(tau))) {
            const auto root = with_left(pencil, pencil.B(tau), p, x);
            if (!root) return std::nullopt;
            const double slope = tau_slope(pencil, p, tau, x, root->y);
            if (!std::isfinite(slope)) return std::nullopt;
            return BranchPoint{p, tau, x, slope};
        }
    }
    return std::nullopt;
}

// The zero of dτ/dp between a (slope > 0) and b (slope < 0): the Illinois variant of regula falsi,
// each new point followed from the nearer end.
std::optional<Fold> fold_between(const Pencil& pencil, BranchPoint a, BranchPoint b) {
    int side = 0;
    double last_p = INFINITY;
    for (int step = 0; step < 60; ++step) {
        const double p = (a.p * b.slope - b.p * a.slope) / (b.slope - a.slope);
        const bool settled = std::abs(p - last_p) <= kFoldWidth * std::abs(p);
        last_p = p;
        const BranchPoint& near = std::abs(p - a.p) < std::abs(p - b.p) ? a : b;
        const auto m = branch_at(pencil, p, near.tau + near.slope * (p - near.p), near.x);
        if (!m) return std::nullopt;
        if (settled || std::abs(b.p - a.p) <= kFoldWidth * std::abs(p) || m->slope == 0.0) return Fold{m->tau, m->p, m->x};
        if (m->slope > 0.0) {
            a = *m;
            if (side == -1) b.slope *= 0.5;
            side = -1;
        } else {
            b = *m;
            if (side == 1) a.slope *= 0.5;
            side = 1;
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<Fold> branch_fold(const Pencil& pencil, double tau0, const TrackedRoot& first, double p2) {
    const double p1 = first.p;
    const double s1 = tau_slope(pencil, p1, tau0, first.x, first.y);
    if (!(s1 > 0.0) || !std::isfinite(s1) || !((p2 - p1) * p1 > 0.0)) return std::nullopt;
    BranchPoint a{p1, tau0, first.x, s1};
    // A parabola through both roots with the first one's slope peaks half way, a quarter of
    // s1·(p2 − p1) above τ0: the first guess.
    const double pm = 0.5 * (p1 + p2);
    auto m = branch_at(pencil, pm, tau0 + 0.25 * s1 * (p2 - p1), first.x);
    if (!m || !(m->tau > tau0)) return std::nullopt;
    if (m->slope < 0.0) return fold_between(pencil, a, *m);
    // The peak lies beyond the middle: step on towards the second root until the slope turns.
    BranchPoint last = *m;
    for (int step = 0; step < 8; ++step) {
        const double p = last.p + 0.5 * (p2 - last.p);
        const auto next = branch_at(pencil, p, last.tau + last.slope * (p - last.p), last.x);
        if (!next) return std::nullopt;
        if (next->slope < 0.0) return fold_between(pencil, last, *next);
        last = *next;
    }
    return std::nullopt;
}

std::optional<Fold> polish_fold(const Pencil& pencil, const Fold& start, int from_n) {
    const Vector x = widened(start.x, from_n, pencil.n);
    const auto a = branch_at(pencil, start.p, start.tau, x);
    if (!a) return std::nullopt;
    // More functions move the peak a little: look for the slope's other sign close by.
    for (double width = 1e-3; width < 0.3; width *= 4.0) {
        const double p = a->p * (1.0 + (a->slope > 0.0 ? width : -width) * (a->p > 0.0 ? 1.0 : -1.0));
        const auto b = branch_at(pencil, p, a->tau + a->slope * (p - a->p), a->x);
        if (!b) return std::nullopt;
        if ((b->slope > 0.0) != (a->slope > 0.0)) return a->slope > 0.0 ? fold_between(pencil, *a, *b) : fold_between(pencil, *b, *a);
    }
    return std::nullopt;
}

} // namespace wing::swept
