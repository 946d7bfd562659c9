/*
 * Solves the torsion of a wing given as spanwise panels with a p-version finite-element series. At
 * each degree p it builds hierarchical Legendre shape functions, uses Gauss rules to assemble the
 * stiffness S, the aerodynamic matrix W and the load vectors, and raises p until successive
 * results agree within kConvergedTolerance. Divergence is the largest positive μ of W·v = μ·S·v,
 * with q_D = 1/μ, found dense or by shifted inverse iteration. Loads and effectiveness at a given
 * speed solve (S − q·W)·a = q·f. Aileron reversal first breaks the wing at the aileron's ends,
 * then seeks the lowest pressure below q_D at which the rolling moment vanishes. Alongside each
 * series, a two-term model over the whole span gives a comparison value.
 */
#include "solver/sections.hpp"

#include "solver/pencil_roots.hpp"
#include "solver/stations.hpp"
#include "solver/wing_inputs.hpp"

#include <Eigen/Cholesky>
#include <Eigen/Eigenvalues>
#include <Eigen/LU>
#include <Eigen/SparseCholesky>
#include <Eigen/SparseCore>
#include <Eigen/SparseLU>
#include <algorithm>
#include <cmath>
#include <fmt/format.h>
#include <initializer_list>
#include <numbers>
#include <type_traits>
#include <utility>

namespace wing::sections {
namespace {

using SpMat = Eigen::SparseMatrix<double>;
using Vec = Eigen::VectorXd;
using Mat = Eigen::MatrixXd;

// ---- Gauss-Legendre rules on −1 … 1 of any size, by Newton's method on Pn ---------------------------

struct GaussRule {
    // Nodes t on −1 … 1 and their weights w, both of length n; rule(n) holds one per size.
    std::vector<double> t, w;
};

// The largest rule kept in the table; assemble asks for p + 3 points with p ≤ kMaxDegree.
constexpr int kMaxRulePoints = kMaxDegree + 4;

// P_n(x) and its derivative, by the three-term recurrence.
std::pair<double, double> legendre(int n, double x) {
    double p0 = 1.0, p1 = x;
    for (int k = 2; k <= n; ++k) {
        const double p2 = ((2 * k - 1) * x * p1 - (k - 1) * p0) / k;
        p0 = p1;
        p1 = p2;
    }
    return {p1, n * (x * p1 - p0) / (x * x - 1.0)};
}

GaussRule make_rule(int n) {
    GaussRule r{std::vector<double>(std::size_t(n)), std::vector<double>(std::size_t(n))};
    for (int i = 0; i < n; ++i) {
        // The starting guess for the i-th root, counted down from near +1. For n = 2, i = 0 it is
        // cos(0.3π) ≈ 0.588, against the root 1/√3 ≈ 0.577, so Newton's method converges in a few
        // steps.
        double x = std::cos(std::numbers::pi * (i + 0.75) / (n + 0.5));
        for (int iteration = 0; iteration < 100; ++iteration) {
            const auto [p, dp] = legendre(n, x);
            const double dx = p / dp;
            x -= dx;
            // Stops once a step is at most 1e-16, or after 100 steps; there is no error when
            // neither happens.
            if (std::abs(dx) <= 1e-16) break;
        }
        // The weight 2/((1 − x²)·Pn'(x)²) is taken at the polished root, not at the last Newton
        // iterate's starting point.
        const double dp = legendre(n, x).second;
        r.t[std::size_t(i)] = x;
        r.w[std::size_t(i)] = 2.0 / ((1.0 - x * x) * dp * dp);
    }
    return r;
}

const GaussRule& rule(int n) {
    // Built once, on the first call, under C++'s thread-safe static initialisation. Index 0 is
    // left an empty rule, so n must lie in 1 … kMaxRulePoints.
    static const auto rules = [] {
        std::array<GaussRule, kMaxRulePoints + 1> all;
        for (int k = 1; k <= kMaxRulePoints; ++k) all[std::size_t(k)] = make_rule(k);
        return all;
    }();
    return rules[std::size_t(n)];
}

// The hierarchical shape functions of degree p at ξ: N[0] = (1 − ξ)/2, N[1] = (1 + ξ)/2 and the
// bubbles N[k] = (Pk − Pk−2)/√(2·(2k − 1)), with dN/dξ.
void shape(double xi, int p, double* N, double* dN) {
    // Sized so that P[p] fits for every p up to kMaxDegree; the recurrence fills P[0] … P[p].
    std::array<double, kMaxDegree + 2> P{};
    P[0] = 1.0;
    P[1] = xi;
    for (int k = 1; k < p; ++k) P[std::size_t(k + 1)] = ((2 * k + 1) * xi * P[std::size_t(k)] - k * P[std::size_t(k - 1)]) / (k + 1);
    N[0] = 0.5 * (1.0 - xi);
    N[1] = 0.5 * (1.0 + xi);
    dN[0] = -0.5;
    dN[1] = 0.5;
    for (int k = 2; k <= p; ++k) {
        // Each bubble vanishes at ξ = ±1, because Pk and Pk−2 are both 1 at +1 and both (−1)^k at
        // −1. Bubbles therefore add nothing at panel ends, and continuity across a vertex rests on
        // N[0] and N[1] alone.
        N[k] = (P[std::size_t(k)] - P[std::size_t(k - 2)]) / std::sqrt(2.0 * (2 * k - 1));
        // (Pk − Pk−2)' = (2k − 1)·Pk−1; dividing by √(2·(2k − 1)) leaves √((2k − 1)/2)·Pk−1.
        dN[k] = std::sqrt((2 * k - 1) / 2.0) * P[std::size_t(k - 1)];
    }
}

// The unknowns of degree p: vertex v at v·p, the bubbles of panel i after vertex i; the root vertex
// is dropped when clamped (every index one lower).
struct Numbering {
    // p is the degree, offset is 1 for a clamped root and 0 otherwise, and count is the number of
    // unknowns.
    int p, offset, count;
    int index(std::size_t panel, int local) const {
        const int base = int(panel) * p;
        // Local 0 is the panel's left vertex, local 1 its right vertex (the next panel's left),
        // and locals 2 … p are its bubbles. For p = 3, panel 1 has vertices 3 and 6 and bubbles 4
        // and 5, each one lower when clamped.
        const int raw = local == 0 ? base : local == 1 ? base + p : base + local - 1;
        return raw - offset; // −1: the clamped root
    }
};

Numbering numbering(const SpanWing& wing, int p) {
    const int offset = wing.clamped() ? 1 : 0;
    // One slot per vertex and bubble: panels·p + 1. For example, 8 panels at p = 2 give 17
    // unknowns, or 16 when clamped.
    return {p, offset, int(wing.panels.size()) * p + 1 - offset};
}

// The operators of degree p and the load vectors (per unit q):
//   S = ∫ GJ·θi'·θj' + k_r·θi(0)·θj(0),  W = ∫ ag·e·l²·θi·θj,
//   f_moment = ∫ (ag·α·e + Cmac)·l²·θi,  f_alpha = ∫ ag·e·l²·θi,  lift = ∫ ag·l·θi,  lift_y = ∫ ag·l·y·θi.
struct Assembly {
    // The numbering the matrices and vectors are indexed by. The vectors are the ones listed
    // above, all per unit q.
    Numbering num;
    SpMat S, W;
    Vec f_moment, f_alpha, lift, lift_y;
};

Assembly assemble(const SpanWing& wing, int p) {
    // Matrices are gathered as triplets per panel and summed into sparse form at the end.
    Assembly a{numbering(wing, p), {}, {}, {}, {}, {}, {}};
    const int n = a.num.count;
    std::vector<Eigen::Triplet<double>> s, w;
    // Room for every panel's (p + 1)² local entries plus the one root-spring entry.
    s.reserve(wing.panels.size() * std::size_t((p + 1) * (p + 1)) + 1);
    w.reserve(s.capacity());
    a.f_moment = a.f_alpha = a.lift = a.lift_y = Vec::Zero(n);
    // p + 3 Gauss points integrate polynomials up to degree 2p + 5 exactly.
    const GaussRule& r = rule(p + 3);
    std::array<double, kMaxDegree + 1> N{}, dN{};
    std::array<int, kMaxDegree + 1> dof{};
    Mat Sl(p + 1, p + 1), Wl(p + 1, p + 1);
    for (std::size_t i = 0; i < wing.panels.size(); ++i) {
        const Panel& panel = wing.panels[i];
        const double h = panel.yb - panel.ya;
        Sl.setZero();
        Wl.setZero();
        for (int a_ = 0; a_ <= p; ++a_) dof[std::size_t(a_)] = a.num.index(i, a_);
        for (std::size_t g = 0; g < r.t.size(); ++g) {
            // Maps ξ in −1 … 1 onto the panel; jw is the Jacobian h/2 times the weight.
            const double y = panel.ya + 0.5 * h * (1.0 + r.t[g]);
            const double jw = 0.5 * h * r.w[g];
            shape(r.t[g], p, N.data(), dN.data());
            const double l = panel.l(y), ag = panel.ag(y), e = panel.e(y);
            // dθ/dy = (2/h)·dθ/dξ, so a product of two derivatives carries 4/h².
            const double stiff = jw * panel.GJ(y) * (4.0 / (h * h));
            const double aero = jw * ag * e * l * l;
            const double moment = jw * (ag * wing.alpha * e + wing.Cmac) * l * l;
            const double lift = jw * ag * l;
            for (int a_ = 0; a_ <= p; ++a_) {
                for (int b = 0; b <= p; ++b) {
                    Sl(a_, b) += stiff * dN[std::size_t(a_)] * dN[std::size_t(b)];
                    Wl(a_, b) += aero * N[std::size_t(a_)] * N[std::size_t(b)];
                }
                const int d = dof[std::size_t(a_)];
                // The clamped root's −1 has no row in the load vectors. The local matrices keep
                // it, and the scatter below drops its row and column.
                if (d < 0) continue;
                a.f_moment(d) += moment * N[std::size_t(a_)];
                a.f_alpha(d) += aero * N[std::size_t(a_)];
                a.lift(d) += lift * N[std::size_t(a_)];
                a.lift_y(d) += lift * y * N[std::size_t(a_)];
            }
        }
        for (int a_ = 0; a_ <= p; ++a_)
            for (int b = 0; b <= p; ++b) {
                const int da = dof[std::size_t(a_)], db = dof[std::size_t(b)];
                if (da < 0 || db < 0) continue;
                s.emplace_back(da, db, Sl(a_, b));
                w.emplace_back(da, db, Wl(a_, b));
            }
    }
    // The spring term k_r·θ(0)² acts on unknown 0, which exists only for an elastic root and there
    // is the root vertex, whose N is 1 at y = 0.
    if (!wing.clamped()) s.emplace_back(0, 0, wing.root_spring);
    a.S.resize(n, n);
    a.W.resize(n, n);
    // setFromTriplets sums duplicate entries, so a vertex shared by two panels collects both
    // panels' contributions.
    a.S.setFromTriplets(s.begin(), s.end());
    a.W.setFromTriplets(w.begin(), w.end());
    return a;
}

// θ at y of the coefficients c of degree p.
double twist_at(const SpanWing& wing, const Numbering& num, const Vec& c, double y) {
    // Picks the last panel whose ya ≤ y, relying on the panels being in rising order. A y below
    // the first ya falls to panel 0, and a y past the tip lands in the last panel.
    const auto it = std::upper_bound(wing.panels.begin(), wing.panels.end(), y,
                                     [](double v, const Panel& panel) { return v < panel.ya; });
    const std::size_t i = it == wing.panels.begin() ? 0 : std::size_t(it - wing.panels.begin()) - 1;
    const Panel& panel = wing.panels[i];
    // The clamp keeps ξ in −1 … 1 when y lies just outside the panel, for example at the tip after
    // rounding.
    const double xi = std::clamp(2.0 * (y - panel.ya) / (panel.yb - panel.ya) - 1.0, -1.0, 1.0);
    std::array<double, kMaxDegree + 1> N{}, dN{};
    shape(xi, num.p, N.data(), dN.data());
    double theta = 0.0;
    for (int a = 0; a <= num.p; ++a) {
        const int d = num.index(i, a);
        if (d >= 0) theta += c(d) * N[std::size_t(a)];
    }
    return theta;
}

// θ'(0) of the coefficients: only the first panel's functions have a slope at the root.
double root_slope(const SpanWing& wing, const Numbering& num, const Vec& c) {
    std::array<double, kMaxDegree + 1> N{}, dN{};
    // At ξ = −1 every bubble's slope √((2k − 1)/2)·Pk−1(−1) is non-zero, so bubbles count as well
    // as the vertices. The factor 2/h turns d/dξ into d/dy.
    shape(-1.0, num.p, N.data(), dN.data());
    const double h = wing.panels[0].yb - wing.panels[0].ya;
    double slope = 0.0;
    for (int a = 0; a <= num.p; ++a) {
        const int d = num.index(0, a);
        if (d >= 0) slope += c(d) * dN[std::size_t(a)] * 2.0 / h;
    }
    return slope;
}

// ---- The largest positive μ of W·v = μ·S·v -----------------------------------------------------------

struct Eigenpair {
    // The largest positive μ; q_D = 1/μ.
    double mu;
    // With this S-normalisation, vᵀ·W·v = μ, and the spring's share of the energy can be read off
    // directly.
    Vec v; // vᵀ·S·v = 1
};

// Up to this many unknowns the problem is solved dense (Eigen's generalised self-adjoint solver, as
// the form's series is): robust whatever the conditioning a soft root spring gives S.
constexpr int kDenseUnknowns = 800;

std::optional<Eigenpair> largest(const SpMat& S, const SpMat& W) {
    const int n = int(S.rows());
    if (n <= kDenseUnknowns) {
        // Dense copies of the sparse matrices. The solver returns eigenvalues in ascending order,
        // so column n − 1 holds the largest μ.
        const Eigen::GeneralizedSelfAdjointEigenSolver<Mat> eig(Mat(W), Mat(S), Eigen::ComputeEigenvectors);
        if (eig.info() != Eigen::Success) throw SolverError("the divergence eigenproblem of the sections did not converge");
        const double mu = eig.eigenvalues()(n - 1);
        if (!std::isfinite(mu)) throw SolverError("the divergence analysis of the sections is not finite");
        // A largest μ that is not positive means no twist that W amplifies, and so no divergence.
        if (!(mu > 0.0)) return std::nullopt;
        return Eigenpair{mu, eig.eigenvectors().col(n - 1)}; // vᵀ·S·v = 1
    }
    // A long table: inverse iteration v ← S⁻¹·W·v with S factored once (sparse LDLᵀ). The torsion
    // modes' μ fall like the inverse square of their number (μ2/μ1 ≲ 1/9), so the Rayleigh quotient,
    // whose error shrinks with the square of that ratio per step, settles within some twenty steps.
    // Should the largest |μ| be negative (e < 0 over much of the span), the shift σ = |μ| makes the
    // largest positive μ the dominant one.
    const Eigen::SimplicialLDLT<SpMat> ldlt(S);
    // S must be positive definite for inverse iteration; a clamped root or a positive spring with
    // positive GJ gives that.
    if (ldlt.info() != Eigen::Success) throw SolverError("the stiffness of the sections is not positive definite");
    // A shift of 0 on the first attempt. A second attempt runs only when the dominant μ found is
    // not positive.
    double shift = 0.0;
    for (int attempt = 0; attempt < 2; ++attempt) {
        Vec v(n);
        // A start that rises slowly across the unknowns, so that it has a component along the mode
        // sought.
        for (int i = 0; i < n; ++i) v(i) = 1.0 + 0.25 * double(i) / n; // no symmetry to miss a mode by
        // Normalised so vᵀ·S·v = 1, which makes vᵀ·W·v the Rayleigh quotient μ.
        v /= std::sqrt(v.dot(S * v));
        // previous starts as NaN so that the first comparison fails and at least two steps run.
        double mu = 0.0, previous = NAN;
        bool settled = false;
        for (int iteration = 0; iteration < 1000 && !settled; ++iteration) {
            const Vec Wv = W * v;
            mu = v.dot(Wv); // vᵀ·S·v = 1
            // The shift adds σ to every eigenvalue of S⁻¹·W without changing their vectors; μ
            // itself is still taken from W unshifted.
            Vec w = ldlt.solve(Wv) + shift * v;
            w /= std::sqrt(w.dot(S * w));
            // Keeps the sign of the iterate from flipping between steps.
            if (w.dot(S * v) < 0) w = -w;
            // Settling is judged on μ only, within 1e-13 of its size, with at most 1000 steps.
            settled = std::abs(mu - previous) <= 1e-13 * std::abs(mu); // rounding of the long sums
            previous = mu;
            v = w;
        }
        if (!settled) throw SolverError("the divergence eigenproblem of the sections did not settle");
        if (mu > 0.0) return Eigenpair{mu, v};
        // Example: a dominant μ = −3 gives σ = 6. That μ then becomes 3, while any positive μ, say
        // 1, becomes 7. Every positive μ ends above 2|μ| and every negative one at or below it, so
        // the largest positive μ dominates.
        if (attempt == 0) shift = -2.0 * mu;
    }
    // Still not positive after the shift: W has no positive μ against S.
    return std::nullopt;
}

// Inverts q = ½·ρ·V².
double speed(double q, double rho) { return std::sqrt(2.0 * q / rho); }

// ---- The two-term model over the whole span -----------------------------------------------------------

// The two functions of the two-term divergence speed, φ(u) and dφ/dy with u = 1 − y/span: 1 − u² and
// 1 − u³ for the clamped root, 1 and 1 − u² for the elastic one.
void two_functions(const SpanWing& wing, double y, std::array<double, 2>& f, std::array<double, 2>& df) {
    // u runs from 1 at the root to 0 at the tip.
    const double span = wing.span();
    const double u = 1.0 - y / span;
    if (wing.clamped()) {
        // Both functions are zero at the root (u = 1), as a clamp requires. df is dφ/dy =
        // −(dφ/du)/span.
        f = {1.0 - u * u, 1.0 - u * u * u};
        df = {2.0 * u / span, 3.0 * u * u / span};
    } else {
        // The constant function is a rigid rotation on the spring; the second adds bending of the
        // twist along the span.
        f = {1.0, 1.0 - u * u};
        df = {0.0, 2.0 * u / span};
    }
}

std::optional<double> two_term_q(const SpanWing& wing) {
    Eigen::Matrix2d S = Eigen::Matrix2d::Zero(), W = Eigen::Matrix2d::Zero();
    // Six points are exact up to degree 11, which covers the degrees noted.
    const GaussRule& r = rule(6); // degree 3 + 4 in S, 4 + 6 in W
    std::array<double, 2> f{}, df{};
    for (const Panel& panel : wing.panels) {
        const double h = panel.yb - panel.ya;
        for (std::size_t g = 0; g < r.t.size(); ++g) {
            const double y = panel.ya + 0.5 * h * (1.0 + r.t[g]);
            const double jw = 0.5 * h * r.w[g];
            two_functions(wing, y, f, df);
            const double l = panel.l(y);
            const double stiff = jw * panel.GJ(y), aero = jw * panel.ag(y) * panel.e(y) * l * l;
            for (int i = 0; i < 2; ++i)
                for (int j = 0; j < 2; ++j) {
                    S(i, j) += stiff * df[std::size_t(i)] * df[std::size_t(j)];
                    W(i, j) += aero * f[std::size_t(i)] * f[std::size_t(j)];
                }
        }
    }
    if (!wing.clamped()) S(0, 0) += wing.root_spring; // only φ = 1 is non-zero at the root
    // Eigenvalues only, in ascending order, so index 1 is the larger μ. Any failure here gives an
    // empty result instead of an error, because the value is only for comparison.
    const Eigen::GeneralizedSelfAdjointEigenSolver<Eigen::Matrix2d> eig(W, S, Eigen::EigenvaluesOnly);
    if (eig.info() != Eigen::Success) return std::nullopt;
    const double mu = eig.eigenvalues()(1);
    if (!(mu > 0.0) || !std::isfinite(mu)) return std::nullopt;
    return 1.0 / mu;
}

bool may_diverge(const SpanWing& wing) {
    // True when ag·e is positive at either end of any panel. Otherwise analyse reports a restoring
    // moment without solving anything.
    for (const Panel& p : wing.panels)
        if (p.ag_a * p.e_a > 0.0 || p.ag_b * p.e_b > 0.0) return true;
    return false;
}

bool agrees(double value, double reference) {
    // A relative test: a reference of 0 agrees only with an exact 0.
    return std::abs(value - reference) <= kConvergedTolerance * std::abs(reference);
}

// The twist coefficients of (S − q·W)·a = q·f for both loads.
struct Twists {
    // a answers the moment load at α; a_alpha is the twist per radian of α, already scaled by q.
    Vec a, a_alpha;
};

Twists solve_twists(const Assembly& as, double q) {
    // Near or above a divergence pressure S − q·W is not positive definite, so a general LU is
    // used instead of a Cholesky.
    SpMat M = as.S - q * as.W;
    M.makeCompressed();
    Eigen::SparseLU<SpMat> lu;
    lu.compute(M);
    if (lu.info() != Eigen::Success)
        throw SolverError("the sections' system is singular at this speed: it is a divergence speed of the model");
    Mat rhs(as.num.count, 2);
    // Column 0 gives a = q·(S − q·W)⁻¹·f_moment directly; column 1 is scaled by q on return.
    rhs.col(0) = q * as.f_moment;
    rhs.col(1) = as.f_alpha; // per radian of α, per unit q·… : θα = q·(S − q·W)⁻¹·f_alpha
    const Mat sol = lu.solve(rhs);
    if (lu.info() != Eigen::Success || !sol.allFinite())
        throw SolverError("the sections' system is singular at this speed: it is a divergence speed of the model");
    return {sol.col(0), q * sol.col(1)};
}

// ∫ ag·l dy, or ∫ ag·l·y dy when times_y is set: the rigid lift and its root moment per unit q·α.
double lift_integral(const SpanWing& wing, bool times_y) {
    double sum = 0.0;
    const GaussRule& r = rule(3);
    for (const Panel& panel : wing.panels) {
        const double h = panel.yb - panel.ya;
        for (std::size_t g = 0; g < r.t.size(); ++g) {
            const double y = panel.ya + 0.5 * h * (1.0 + r.t[g]);
            sum += 0.5 * h * r.w[g] * panel.ag(y) * panel.l(y) * (times_y ? y : 1.0);
        }
    }
    return sum;
}

// The rigid aerodynamic torque per unit q, used in applied_torque.
double moment_integral(const SpanWing& wing) { // ∫ (ag·α·e + Cmac)·l² dy
    double sum = 0.0;
    const GaussRule& r = rule(4);
    for (const Panel& panel : wing.panels) {
        const double h = panel.yb - panel.ya;
        for (std::size_t g = 0; g < r.t.size(); ++g) {
            const double y = panel.ya + 0.5 * h * (1.0 + r.t[g]);
            const double l = panel.l(y);
            sum += 0.5 * h * r.w[g] * (panel.ag(y) * wing.alpha * panel.e(y) + wing.Cmac) * l * l;
        }
    }
    return sum;
}

// The part ya … yb of panel p; an end that is p's own keeps p's values there exactly.
Panel piece_of(const Panel& p, double ya, double yb) {
    // Interior ends take values from the panel's own distributions at ya and yb; gkt is copied
    // unchanged.
    Panel piece{ya, yb, p.l(ya), p.l(yb), p.GJ(ya), p.GJ(yb), p.e(ya), p.e(yb), p.ag(ya), p.ag(yb), p.gkt};
    // Ends that coincide with the panel's own keep its stored values, so re-evaluation cannot
    // round them.
    if (ya == p.ya) piece.l_a = p.l_a, piece.GJ_a = p.GJ_a, piece.e_a = p.e_a, piece.ag_a = p.ag_a;
    if (yb == p.yb) piece.l_b = p.l_b, piece.GJ_b = p.GJ_b, piece.e_b = p.e_b, piece.ag_b = p.ag_b;
    return piece;
}

// A long panel is split into pieces of at most an eighth of the span. The series converges on each
// piece as fast as the twist is analytic around it, and a stiffness that falls steeply along a panel
// (its linear extension reaching zero just beyond the tip) would otherwise slow it to a crawl; on a
// short piece the nearest such point is many piece-lengths away. The distributions stay polynomial
// on every piece, so the integration stays exact.
void split_long_panels(SpanWing& wing) {
    const double longest = wing.span() / 8.0;
    std::vector<Panel> out;
    for (const Panel& p : wing.panels) {
        // Example: span 8 and a panel from 0 to 3 gives 3/1 = 3 pieces of length 1. The −1e-12
        // keeps a panel of exactly span/8 as one piece when rounding puts the ratio just above 1.
        const int pieces = std::max(1, int(std::ceil((p.yb - p.ya) / longest - 1e-12)));
        for (int k = 0; k < pieces; ++k) {
            // The first and last pieces take the panel's own ends exactly; only interior cuts are
            // computed.
            const double ya = k == 0 ? p.ya : p.ya + (p.yb - p.ya) * k / pieces;
            const double yb = k == pieces - 1 ? p.yb : p.ya + (p.yb - p.ya) * (k + 1) / pieces;
            out.push_back(piece_of(p, ya, yb));
        }
    }
    // The pieces replace the panels in the same order, so the rising order of ya is kept.
    wing.panels = std::move(out);
}

void require_speed(double V) {
    if (!std::isfinite(V)) throw SolverError("V is not a finite number");
}

} // namespace

SpanWing taper_wing(const SolverInputs& in) {
    // w holds the form's checked values; b2, l0, l1, e, ag, gkt, rho and alpha are read from it.
    const auto w = inputs::checked(in);
    if (!(w.b2 > 0.0)) throw SolverError("the elastic root takes a wing of positive span b2");
    // One panel from root to tip, with chord l0 falling linearly at slope l1. Its GJ ends start at
    // 0 and are set from the panel's own GJ function just below.
    Panel p{0.0, w.b2, w.l0, w.l0 - w.l1 * w.b2, 0, 0, w.e, w.e, w.ag, w.ag, w.gkt};
    p.GJ_a = p.GJ(p.ya);
    p.GJ_b = p.GJ(p.yb);
    // The root spring and Cmac are taken from the raw inputs, the rest from the checked ones.
    SpanWing wing{{p}, in.root_spring, w.rho, w.alpha, in.Cmac};
    split_long_panels(wing);
    return wing;
}

// Returns the first reason the table is refused, or nothing when it may be used.
std::optional<std::string> table_refusal(const SectionTable& t) {
    const std::size_t n = t.rows();
    if (n < 2) return std::string("a table of sections needs at least two rows");
    // l and GJ are required in full; EI, e and ag may be empty, but if given they must match the
    // length too.
    for (const auto* column : {&t.l, &t.GJ})
        if (column->size() != n) return std::string("the columns of the table differ in length");
    for (const auto* column : {&t.EI, &t.e, &t.ag})
        if (!column->empty() && column->size() != n) return std::string("the columns of the table differ in length");
    for (std::size_t i = 0; i < n; ++i) {
        const auto bad = [&](std::string_view what) { return fmt::format("row {}: {}", i + 1, what); };
        // Empty optional columns are skipped, so only values that are present are checked.
        for (const auto* column : {&t.y, &t.l, &t.GJ, &t.EI, &t.e, &t.ag})
            if (!column->empty() && !std::isfinite((*column)[i])) return bad("a value is not a finite number");
        if (!(t.l[i] > 0.0)) return bad("the section length l must be positive");
        if (!(t.GJ[i] > 0.0)) return bad("the torsional stiffness GJ must be positive");
        if (!t.EI.empty() && !(t.EI[i] > 0.0)) return bad("the bending stiffness EI must be positive");
    }
    // y must start at 0 and never fall. One repeated y marks a step in the distributions; a third
    // equal row is refused.
    if (t.y[0] != 0.0) return std::string("row 1: the table must start at the root, y = 0");
    for (std::size_t i = 1; i < n; ++i) {
        if (t.y[i] < t.y[i - 1]) return fmt::format("row {}: y falls", i + 1);
        if (t.y[i] == t.y[i - 1] && i >= 2 && t.y[i - 2] == t.y[i])
            return fmt::format("row {}: y is given three times (a step takes two rows)", i + 1);
    }
    if (!(t.y[n - 1] > 0.0)) return std::string("the table has no span: its last y is 0");
    return std::nullopt;
}

SpanWing table_wing(const SectionTable& t, const SolverInputs& in) {
    if (auto why = table_refusal(t)) throw SolverError(*why);
    // Each Input pairs a name with a member pointer, so one loop checks every field for
    // finiteness.
    for (const auto& input : {inputs::Input{"ag", &SolverInputs::ag}, inputs::Input{"Cmac", &SolverInputs::Cmac},
                              inputs::Input{"e", &SolverInputs::e}, inputs::Input{"rho", &SolverInputs::rho},
                              inputs::Input{"alpha_deg", &SolverInputs::alpha_deg}})
        if (!std::isfinite(in.*input.field)) throw SolverError(std::string(input.name) + " is not a finite number");
    if (in.rho < 0.0) throw SolverError("the air density rho is negative");
    // model_refusal's further checks run only after these finite and sign tests.
    if (auto why = inputs::model_refusal(in)) throw SolverError(*why);
    // The swept wing's coupled analysis knows the form's taper only: never solve a swept table unswept.
    if (in.sweep_deg != 0.0)
        throw SolverError(fmt::format("sweep_deg = {:g}: a swept wing given by sections is not available yet "
                                      "(sweep_deg = 0 only)",
                                      in.sweep_deg));
    SpanWing wing;
    wing.root_spring = in.root_spring;
    wing.rho = in.rho;
    // The table's α is given in degrees and stored in radians.
    wing.alpha = radians(in.alpha_deg);
    wing.Cmac = in.Cmac;
    // An empty optional column falls back to the form's single value, the same at every row.
    const auto col = [](const std::vector<double>& c, std::size_t i, double fallback) { return c.empty() ? fallback : c[i]; };
    for (std::size_t i = 0; i + 1 < t.rows(); ++i) {
        // The two rows of a step share a y; the panels on either side carry the jump.
        if (t.y[i + 1] == t.y[i]) continue; // a step: no panel between its two rows
        wing.panels.push_back(Panel{t.y[i], t.y[i + 1], t.l[i], t.l[i + 1], t.GJ[i], t.GJ[i + 1],
                                    col(t.e, i, in.e), col(t.e, i + 1, in.e), col(t.ag, i, in.ag),
                                    col(t.ag, i + 1, in.ag)});
    }
    // Long table panels are cut up as the form's single panel is, so that convergence is alike.
    split_long_panels(wing);
    return wing;
}

SpanAnalysis analyse(const SpanWing& wing, int max_degree) {
    if (max_degree < 1 || max_degree > kMaxDegree)
        throw std::invalid_argument(fmt::format("the degree of the sections' series must lie between 1 and {}", kMaxDegree));
    SpanAnalysis out;
    // Without air there is no aerodynamic load, so no series is run.
    if (wing.rho == 0.0) {
        out.none = NoDivergence{NoDivergenceCause::no_air, inputs::kNoAirReason};
        return out;
    }
    if (!may_diverge(wing)) {
        out.none = NoDivergence{NoDivergenceCause::restoring_moment, kNoUnstableMoment};
        return out;
    }
    std::optional<Eigenpair> last;
    Numbering num{};
    // Each degree's space contains the previous one, so the series is nested. It stops when two
    // successive V_D agree.
    for (int p = 1; p <= max_degree; ++p) {
        const Assembly as = assemble(wing, p);
        auto pair = largest(as.S, as.W);
        // No positive μ at some degree means no divergence; the partial series is dropped.
        if (!pair) {
            out.none = NoDivergence{NoDivergenceCause::restoring_moment, kNoUnstableMoment};
            out.series.clear();
            return out;
        }
        const double q = 1.0 / pair->mu;
        SpanDivergence value{p, as.num.count, q, speed(q, wing.rho)};
        if (!std::isfinite(value.V_D)) throw SolverError("the divergence speed is beyond the range of double precision");
        // V_D(p) never rises in exact arithmetic (each space holds the last); within rounding it may.
        if (!out.series.empty() && value.V_D > out.series.back().V_D) {
            value.q_D = out.series.back().q_D;
            value.V_D = out.series.back().V_D;
        }
        out.series.push_back(value);
        // The last eigenvector and its numbering are kept for the mode shape below.
        last = std::move(pair);
        num = as.num;
        if (out.series.size() >= 2 && agrees(out.series[out.series.size() - 2].V_D, value.V_D)) {
            out.converged = value;
            break;
        }
    }
    // A failed two-term solve leaves the two-term fields unset without stopping the analysis.
    if (const auto q2 = two_term_q(wing)) {
        out.two_term_q_D = *q2;
        out.two_term_V_D = speed(*q2, wing.rho);
    }
    // The mode shape at 51 stations, largest |θ| one, tip positive.
    ModeShape shape{};
    // Tracks the largest |θ| over the stations for the normalisation below.
    double largest_theta = 0.0;
    for (int k = 0; k < kModeStationCount; ++k) {
        const double y = span_station(k, kModeStationCount, wing.span());
        shape.x[std::size_t(k)] = y;
        shape.theta[std::size_t(k)] = twist_at(wing, num, last->v, y);
        largest_theta = std::max(largest_theta, std::abs(shape.theta[std::size_t(k)]));
    }
    // Scales so that the largest |θ| becomes 1 and the tip twist is positive.
    const double scale = (shape.theta.back() < 0.0 ? -1.0 : 1.0) / largest_theta;
    for (double& v : shape.theta) v *= scale;
    out.mode = shape;

    // vᵀ·S·v = 1 splits into the panels' share and the spring's k_r·θ(0)².
    const double spring_share = wing.clamped() ? 0.0 : wing.root_spring * last->v(0) * last->v(0);
    // With vᵀ·S·v = 1, this is the share ∫ GJ·θ'² of the stiffness energy.
    const double GJ_share = 1.0 - spring_share;
    // gkt == gkt is false only when gkt is NaN, so the l³ term in the length entry counts only for
    // a gkt that is a number.
    const bool taper = wing.panels[0].gkt == wing.panels[0].gkt; // GJ = G·k·t·l³: l scales the stiffness too
    // Each entry is half a relative change of q_D, because V_D ∝ √q_D. For example, scaling GJ by
    // 1 + ε lowers μ = vᵀ·W·v/vᵀ·S·v by ε·GJ_share to first order, so V_D rises by ½·ε·GJ_share.
    out.sensitivities = SpanSensitivities{0.5 * GJ_share, 0.5 * ((taper ? 3.0 * GJ_share : 0.0) - 2.0), -0.5, -0.5,
                                          0.0, 0.5 * spring_share};
    return out;
}

ConvergedEffectiveness lift_effectiveness(const SpanWing& wing, double V, int max_degree) {
    require_speed(V);
    // q is the dynamic pressure ½·ρ·V².
    const double q = 0.5 * wing.rho * V * V;
    const double rigid = lift_integral(wing, false);
    double previous = 0.0;
    for (int p = 1; p <= max_degree; ++p) {
        const Assembly as = assemble(wing, p);
        const Twists t = solve_twists(as, q);
        // η = flexible lift over rigid lift per unit α, or 1 when the rigid lift is 0.
        const double eta = rigid != 0.0 ? 1.0 + as.lift.dot(t.a_alpha) / rigid : 1.0;
        // Returns as soon as two successive degrees agree; otherwise it returns the last η with
        // converged false.
        if (p > 1 && agrees(previous, eta)) return {eta, p, true};
        previous = eta;
    }
    return {previous, max_degree, false};
}

SpanLoads loads(const SpanWing& wing, double V, int stations, int max_degree) {
    require_speed(V);
    if (stations < 2) throw std::invalid_argument("a load distribution needs at least two stations, root and tip");
    const double q = 0.5 * wing.rho * V * V;
    // Rigid integrals do not depend on the degree, so they are taken once.
    const double rigid = lift_integral(wing, false), rigid_y = lift_integral(wing, true), moments = moment_integral(wing);
    // Everything one degree yields, kept so that the last degree can be reported and compared with
    // the one before.
    struct Step {
        Numbering num;
        Twists t;
        LoadTotals totals;
        double eta, tip;
    };
    std::optional<Step> previous;
    Step step{};
    bool settled = false;
    for (int p = 1; p <= max_degree; ++p) {
        const Assembly as = assemble(wing, p);
        step.num = as.num;
        step.t = solve_twists(as, q);
        const Vec& a = step.t.a;
        LoadTotals& tot = step.totals;
        tot.lift_rigid = q * wing.alpha * rigid;
        tot.lift_flexible = q * (wing.alpha * rigid + as.lift.dot(a));
        tot.root_bending_moment = q * (wing.alpha * rigid_y + as.lift_y.dot(a));
        // The root torque is GJ(0)·θ'(0), from the first panel's slopes.
        tot.root_torque = wing.panels[0].GJ(0.0) * root_slope(wing, as.num, a);
        tot.applied_torque = q * (as.f_alpha.dot(a) + moments);
        // The centre of lift is the root bending moment over the flexible lift, or NaN when that
        // lift is 0.
        tot.centre_of_lift = tot.lift_flexible != 0.0 ? tot.root_bending_moment / tot.lift_flexible
                                                      : std::numeric_limits<double>::quiet_NaN();
        step.eta = rigid != 0.0 ? 1.0 + as.lift.dot(step.t.a_alpha) / rigid : 1.0;
        step.tip = twist_at(wing, as.num, a, wing.span());
        // Settled only when η, the flexible lift, the applied torque and the tip twist all agree
        // with the previous degree.
        if (previous && agrees(previous->eta, step.eta) && agrees(previous->totals.lift_flexible, tot.lift_flexible) &&
            agrees(previous->totals.applied_torque, tot.applied_torque) && agrees(previous->tip, step.tip)) {
            settled = true;
            break;
        }
        previous = step;
    }
    // The sections' model has no bending field: no deflection to give.
    SpanLoads out{step.num.p, settled, V, q, {}, {}, {}, {}, step.totals, step.eta, {}, std::numeric_limits<double>::quiet_NaN()};
    // Sizes every per-station array to the number of stations.
    out.size_stations(std::size_t(stations));
    for (int k = 0; k < stations; ++k) {
        const double y = span_station(k, stations, wing.span());
        const double theta = twist_at(wing, step.num, step.t.a, y);
        // The same panel lookup as twist_at, so that l and ag are read from the panel that holds
        // y.
        const auto it = std::upper_bound(wing.panels.begin(), wing.panels.end(), y,
                                         [](double v, const Panel& panel) { return v < panel.ya; });
        const Panel& panel = *(it == wing.panels.begin() ? it : it - 1);
        const double la = q * panel.l(y) * panel.ag(y);
        const auto i = std::size_t(k);
        out.y[i] = y;
        out.theta_deg[i] = theta * kDegPerRad;
        // The local lift per unit span, q·l·ag·(α + θ); the rigid value drops θ.
        out.lift_flexible[i] = la * (wing.alpha + theta);
        out.lift_rigid[i] = la * wing.alpha;
    }
    return out;
}


// ---- The aileron ------------------------------------------------------------------------------------

namespace {

// The wing with break points at `at` (where they fall inside a panel), so that a load that steps there
// steps only where a panel ends.
SpanWing with_breaks(SpanWing wing, std::initializer_list<double> at) {
    // Break points within 1e-12 of the span of an existing panel end are ignored, so no sliver
    // panels are made.
    const double tolerance = 1e-12 * wing.span();
    // Each break point in turn splits only the panel that holds it strictly inside, keeping the
    // order of the panels.
    for (const double y : at) {
        std::vector<Panel> out;
        out.reserve(wing.panels.size() + 1);
        for (const Panel& p : wing.panels) {
            if (y > p.ya + tolerance && y < p.yb - tolerance) {
                out.push_back(piece_of(p, p.ya, y));
                out.push_back(piece_of(p, y, p.yb));
            } else {
                out.push_back(p);
            }
        }
        wing.panels = std::move(out);
    }
    return wing;
}

// The operators of degree p with the aileron's vectors (see the header): f per unit β, g per unit p/V.
struct AileronOps {
    Assembly as;
    // f is the twisting load per unit aileron angle β; g is the twisting load per unit p/V from
    // the roll rate.
    Vec f, g;
    double F_r = 0.0, F_l = 0.0, I = 0.0;
};

AileronOps aileron_ops(const SpanWing& wing, const SpanAileron& aileron, int p) {
    AileronOps o{assemble(wing, p), {}, {}};
    const int n = o.as.num.count;
    o.f = o.g = Vec::Zero(n);
    const GaussRule& r = rule(p + 3); // e·l²·θ: p + 3, ag·e·l²·y·θ: p + 5 ≤ 2·(p + 3) − 1
    std::array<double, kMaxDegree + 1> N{}, dN{};
    for (std::size_t i = 0; i < wing.panels.size(); ++i) {
        const Panel& panel = wing.panels[i];
        const double h = panel.yb - panel.ya, middle = 0.5 * (panel.ya + panel.yb);
        // The panel midpoint decides whether a panel is on the aileron. With breaks at its ends,
        // each panel lies wholly on or off it.
        const bool on = middle > aileron.from && middle < aileron.to;
        for (std::size_t k = 0; k < r.t.size(); ++k) {
            const double y = panel.ya + 0.5 * h * (1.0 + r.t[k]);
            const double jw = 0.5 * h * r.w[k];
            shape(r.t[k], p, N.data(), dN.data());
            const double l = panel.l(y), ag = panel.ag(y), e = panel.e(y);
            // The twisting load of roll: a rate p/V adds p·y/V to the incidence at y.
            const double roll = jw * ag * e * l * l * y;
            const double flap = on ? jw * (e * aileron.cl_beta + aileron.cm_beta) * l * l : 0.0;
            o.I += jw * ag * l * y * y;
            if (on) {
                o.F_r += jw * aileron.cl_beta * l * y;
                o.F_l += jw * aileron.cl_beta * l;
            }
            for (int a = 0; a <= p; ++a) {
                const int d = o.as.num.index(i, a);
                if (d < 0) continue;
                o.g(d) += roll * N[std::size_t(a)];
                o.f(d) += flap * N[std::size_t(a)];
            }
        }
    }
    return o;
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

AileronEffectiveness effectiveness_of(const AileronOps& o, double q) {
    SpMat M = o.as.S - q * o.as.W;
    M.makeCompressed();
    Eigen::SparseLU<SpMat> lu;
    lu.compute(M);
    if (lu.info() != Eigen::Success)
        throw SolverError("the sections' system is singular at this speed: it is a divergence speed of the model");
    Mat rhs(o.as.num.count, 2);
    rhs.col(0) = q * o.f;
    // The negative sign: a roll rate lowers the incidence of the rising wing, opposing the
    // aileron.
    rhs.col(1) = -q * o.g;
    const Mat sol = lu.solve(rhs);
    if (lu.info() != Eigen::Success || !sol.allFinite())
        throw SolverError("the sections' system is singular at this speed: it is a divergence speed of the model");
    AileronEffectiveness e{kNaN, kNaN, kNaN};
    // Each ratio is NaN when its rigid value is 0, which same_effectiveness treats as matching
    // NaN.
    if (o.F_r != 0.0) e.rolling_moment = 1.0 + o.as.lift_y.dot(sol.col(0)) / o.F_r;
    if (o.F_l != 0.0) e.lift = 1.0 + o.as.lift.dot(sol.col(0)) / o.F_l;
    const double damping = o.I != 0.0 ? 1.0 - o.as.lift_y.dot(sol.col(1)) / o.I : kNaN;
    // The roll-rate ratio is the rolling-moment ratio over the damping ratio, so NaN from either
    // side passes through.
    e.roll_rate = e.rolling_moment / damping;
    return e;
}

// 1 + factor·q·rᵀ(S − q·W)⁻¹f/F_r: the rolling moment over its rigid value when factor = 1.
template <class Matrix>
double rolling_moment(const Matrix& S, const Matrix& W, const Vec& f, const Vec& r, double F_r, double factor, double q) {
    // A sparse matrix is solved by sparse LU; a dense one by partial-pivot LU of S − q·W.
    if constexpr (std::is_same_v<Matrix, SpMat>) {
        SpMat M = S - q * W;
        M.makeCompressed();
        Eigen::SparseLU<SpMat> lu(M);
        return 1.0 + factor * q * r.dot(lu.solve(f)) / F_r;
    } else {
        return 1.0 + factor * q * r.dot(Mat(S - q * W).partialPivLu().solve(f)) / F_r;
    }
}

// Where the rolling moment changes sign at a candidate q, polished by the secant; empty when it does
// not change sign there (a mode that f or r does not see).
template <class Matrix>
std::optional<double> sign_change_at(const Matrix& S, const Matrix& W, const Vec& f, const Vec& r, double F_r,
                                     double factor, double q) {
    // Brackets the candidate by ±1e-7 of its value to test for a sign change across it.
    double q0 = q * (1.0 - 1e-7), q1 = q * (1.0 + 1e-7);
    double e0 = rolling_moment(S, W, f, r, F_r, factor, q0), e1 = rolling_moment(S, W, f, r, F_r, factor, q1);
    // No sign change, or a non-finite value, means the candidate is not a zero of the rolling
    // moment.
    if (!(std::signbit(e0) != std::signbit(e1)) || !std::isfinite(e0) || !std::isfinite(e1)) return std::nullopt;
    for (int iteration = 0; iteration < 8 && e1 != e0; ++iteration) {
        // A secant step. It stops if a step would leave a band of 1e-5 of the candidate, or would
        // not be positive.
        const double q2 = q1 - e1 * (q1 - q0) / (e1 - e0);
        if (!(q2 > 0.0) || std::abs(q2 - q) > 1e-5 * q) break;
        q0 = q1, e0 = e1;
        q1 = q2, e1 = rolling_moment(S, W, f, r, F_r, factor, q1);
        // Stops once successive iterates are within four ulps of q1.
        if (std::abs(q1 - q0) <= 4.0 * std::numeric_limits<double>::epsilon() * q1) break;
    }
    return q1;
}

// The lowest q in (0, q_top) at which the rolling moment (factor 1) or its excess over one half (factor
// 2) vanishes: the real positive eigenvalues of S·v = q·(W − factor·f·rᵀ/F_r)·v, S = L·Lᵀ, as those
// of the standard problem L⁻¹·(W − factor·f·rᵀ/F_r)·L⁻ᵀ.
std::optional<double> lowest_dense_zero(const Mat& S, const Mat& W, const Vec& f, const Vec& r, double F_r,
                                        double factor, std::optional<double> q_top) {
    // S = L·Lᵀ. The two triangular solves below form C = L⁻¹·B·L⁻ᵀ without ever forming an
    // inverse.
    const Eigen::LLT<Mat> llt(S);
    if (llt.info() != Eigen::Success) throw SolverError("the stiffness of the sections is not positive definite");
    const Mat B = W - (factor / F_r) * f * r.transpose();
    const Mat LB = llt.matrixL().solve(B);
    // L⁻¹ applied to Bᵀ·L⁻ᵀ and then transposed gives L⁻¹·B·L⁻ᵀ. A root μ of C gives S·v =
    // (1/μ)·B·v with v = L⁻ᵀ·y.
    const Mat C = llt.matrixL().solve(LB.transpose()).transpose();
    // A general eigensolver, without eigenvectors: the rank-one term f·rᵀ makes C non-symmetric.
    const Eigen::EigenSolver<Mat> eig(C, false);
    if (eig.info() != Eigen::Success) throw SolverError("the reversal eigenproblem of the sections did not converge");
    // Candidates come lowest first and stop at q_top. The first candidate confirmed by a sign
    // change below q_top is the result.
    for (const double q : real_positive_pressures(eig.eigenvalues())) {
        if (q_top && !(q < *q_top)) break;
        if (const auto zero = sign_change_at(S, W, f, r, F_r, factor, q); zero && (!q_top || *zero < *q_top)) return zero;
    }
    return std::nullopt;
}

// The same for a long table: a scan of the rolling moment below the divergence pressure, then bisection.
std::optional<double> lowest_scanned_zero(const AileronOps& o, double factor, std::optional<double> q_top) {
    // The scan needs q_top for its upper bound, so it returns nothing when the wing does not
    // diverge.
    if (!q_top) return std::nullopt; // a long table that does not diverge: not searched
    const auto value = [&](double q) { return rolling_moment(o.as.S, o.as.W, o.f, o.as.lift_y, o.F_r, factor, q); };
    constexpr int kScan = 64;
    double lo = 0.0;
    bool negative_lo = false; // the rolling moment starts at +1
    for (int k = 1; k <= kScan; ++k) {
        // The last step ends 1e-9 short of q_top, where S − q·W is singular.
        const double hi = *q_top * (k < kScan ? double(k) / kScan : 1.0 - 1e-9);
        // Same sign as at the last point: no zero yet, so the scan moves up.
        if (std::signbit(value(hi)) == negative_lo) {
            lo = hi;
            continue;
        }
        double a = lo, b = hi;
        // Bisection until the bracket is within four ulps of its upper end; its midpoint is
        // returned.
        while (b - a > 4.0 * std::numeric_limits<double>::epsilon() * b) {
            const double middle = 0.5 * (a + b);
            (std::signbit(value(middle)) == negative_lo ? a : b) = middle;
        }
        return 0.5 * (a + b);
    }
    return std::nullopt;
}

// The two-term reversal: the pencil of the two functions, integrated exactly panel by panel (the
// aileron's ends are break points of `wing`).
std::optional<double> two_function_reversal(const SpanWing& wing, const SpanAileron& aileron) {
    Mat S = Mat::Zero(2, 2), W = Mat::Zero(2, 2);
    Vec f = Vec::Zero(2), r = Vec::Zero(2);
    double F_r = 0.0;
    const GaussRule& rule6 = rule(6); // W: degree 4 + 6; f: 3 + 3; r: 3 + 3
    std::array<double, 2> phi{}, dphi{};
    for (const Panel& panel : wing.panels) {
        const double h = panel.yb - panel.ya, middle = 0.5 * (panel.ya + panel.yb);
        const bool on = middle > aileron.from && middle < aileron.to;
        for (std::size_t k = 0; k < rule6.t.size(); ++k) {
            const double y = panel.ya + 0.5 * h * (1.0 + rule6.t[k]);
            const double jw = 0.5 * h * rule6.w[k];
            two_functions(wing, y, phi, dphi);
            const double l = panel.l(y), ag = panel.ag(y), e = panel.e(y);
            const double flap = on ? jw * (e * aileron.cl_beta + aileron.cm_beta) * l * l : 0.0;
            // The rigid rolling moment ∫ cl_beta·l·y over the aileron.
            if (on) F_r += jw * aileron.cl_beta * l * y;
            for (int i = 0; i < 2; ++i) {
                f(i) += flap * phi[std::size_t(i)];
                // r is the two functions' lift_y vector ∫ ag·l·y·φ, the rolling moment of their
                // twist.
                r(i) += jw * ag * l * y * phi[std::size_t(i)];
                for (int j = 0; j < 2; ++j) {
                    S(i, j) += jw * panel.GJ(y) * dphi[std::size_t(i)] * dphi[std::size_t(j)];
                    W(i, j) += jw * ag * e * l * l * phi[std::size_t(i)] * phi[std::size_t(j)];
                }
            }
        }
    }
    if (!wing.clamped()) S(0, 0) += wing.root_spring;
    // No rigid rolling moment gives no ratio to take, so there is no reversal value.
    if (F_r == 0.0) return std::nullopt;
    // Bounded by the two-term divergence pressure, if there is one.
    return lowest_dense_zero(S, W, f, r, F_r, 1.0, two_term_q(wing));
}

bool has_lift_slope(const SpanWing& wing) {
    // True when ag is non-zero at either end of any panel.
    for (const Panel& p : wing.panels)
        if (p.ag_a != 0.0 || p.ag_b != 0.0) return true;
    return false;
}

// Whether the aileron's moment twists the wing nose up (or not at all) all along its span, adding to
// its own lift: e·cl_beta + cm_beta ≥ 0 there (it is linear on each panel).
bool moment_adds(const SpanWing& wing, const SpanAileron& aileron) {
    for (const Panel& p : wing.panels) {
        const double middle = 0.5 * (p.ya + p.yb);
        if (!(middle > aileron.from && middle < aileron.to)) continue;
        if (p.e_a * aileron.cl_beta + aileron.cm_beta < 0.0 || p.e_b * aileron.cl_beta + aileron.cm_beta < 0.0) return false;
    }
    return true;
}

std::optional<double> lowest_zero(const AileronOps& o, double factor, std::optional<double> q_top) {
    // Dense eigen-search up to kDenseUnknowns, and a scan with bisection beyond.
    if (o.as.num.count <= kDenseUnknowns)
        return lowest_dense_zero(Mat(o.as.S), Mat(o.as.W), o.f, o.as.lift_y, o.F_r, factor, q_top);
    return lowest_scanned_zero(o, factor, q_top);
}

bool same_effectiveness(const AileronEffectiveness& a, const AileronEffectiveness& b) {
    // NaN on both sides counts as agreement. The tolerance is taken on at least 1, so values near
    // zero compare absolutely.
    const auto near = [](double x, double y) {
        return (std::isnan(x) && std::isnan(y)) || std::abs(x - y) <= kConvergedTolerance * std::max(1.0, std::abs(y));
    };
    return near(a.rolling_moment, b.rolling_moment) && near(a.lift, b.lift) && near(a.roll_rate, b.roll_rate);
}

} // namespace

SpanAileron aileron_of(const SolverInputs& in, double span) {
    // Aileron ends are given as fractions of the span and stored as y.
    return {in.aileron_from * span, in.aileron_to * span, in.cl_beta, in.cm_beta};
}

ReversalAnalysis reversal(const SpanWing& base, const SpanAileron& aileron, int max_degree) {
    if (max_degree < 1 || max_degree > kMaxDegree)
        throw std::invalid_argument(fmt::format("the degree of the sections' series must lie between 1 and {}", kMaxDegree));
    ReversalAnalysis out;
    // Marks the series as indexed by degree.
    out.by_degree = true;
    // An aileron that spans nothing, makes no lift, has no air to act in or whose lift does not
    // change with twist cannot reverse, and these checks return before any solving.
    if (!(aileron.to > aileron.from)) {
        out.none = NoReversal{NoReversalCause::no_span,
                              "aileron_from = aileron_to: the aileron has no span, so it makes no rolling moment to lose"};
        return out;
    }
    if (aileron.cl_beta == 0.0) {
        out.none = NoReversal{NoReversalCause::no_lift, "cl_beta = 0: the aileron makes no lift, so it has no rolling moment to lose"};
        return out;
    }
    if (base.rho == 0.0) {
        out.none = NoReversal{NoReversalCause::no_air, "rho = 0: without air the aileron makes no load at any speed"};
        return out;
    }
    if (!has_lift_slope(base)) {
        out.none = NoReversal{NoReversalCause::no_lift_slope,
                              "ag = 0: the twist does not change the lift, so the aileron keeps all of its power"};
        return out;
    }
    // Breaks at the aileron's ends, so that its loads step only at panel ends and the Gauss rules
    // stay exact.
    const SpanWing wing = with_breaks(base, {aileron.from, aileron.to});
    std::optional<AileronOps> last;
    std::optional<double> q_top, previous_top;
    for (int p = 1; p <= max_degree; ++p) {
        last = aileron_ops(wing, aileron, p);
        // q_top is this degree's divergence pressure; previous_top is the one before.
        previous_top = q_top;
        q_top.reset();
        if (const auto pair = largest(last->as.S, last->as.W)) q_top = 1.0 / pair->mu;
        std::optional<ReversalValue> value;
        // Factor 1 finds where the rolling moment itself vanishes.
        if (const auto q = lowest_zero(*last, 1.0, q_top)) {
            value = ReversalValue{p, *q, speed(*q, wing.rho)};
            if (!std::isfinite(value->V_R)) throw SolverError("the reversal speed is beyond the range of double precision");
        }
        out.series.push_back(value);
        // A comparison needs two degrees, so the first degree only records its value.
        if (p < 2) continue;
        const auto& before = out.series[std::size_t(p - 2)];
        if (value && before && agrees(before->V_R, value->V_R)) {
            out.converged = value;
            break;
        }
        // No reversal at two degrees running while the divergence pressure has settled: none to find.
        const bool top_settled = (!q_top && !previous_top) || (q_top && previous_top && agrees(*previous_top, *q_top));
        // Stops when neither of the last two degrees found a reversal and the divergence pressure
        // has settled.
        if (!value && !before && top_settled) break;
    }
    out.two_term.reset();
    // The two-term value is computed whether or not the series converged.
    if (const auto q2 = two_function_reversal(wing, aileron)) out.two_term = ReversalValue{2, *q2, speed(*q2, wing.rho)};
    if (out.converged) return out;
    // A value at the last degree that did not converge is reported as not settled, giving that
    // value.
    if (const auto& v = out.series.back()) {
        out.none = NoReversal{NoReversalCause::not_settled,
                              fmt::format("the reversal series has not settled by degree {} (V_R = {:.6f} m/s there)",
                                          v->terms, v->V_R)};
        return out;
    }
    // Factor 2 vanishes where q·rᵀ(S − q·W)⁻¹·f/F_r = −½, that is, where the rolling moment has
    // fallen to half its rigid value.
    if (const auto half = lowest_zero(*last, 2.0, q_top)) out.half_power_V = speed(*half, wing.rho);
    std::string text;
    // With no reversal found, the cause is the divergence when there is one, and otherwise that
    // the wing never reaches reversal.
    NoReversalCause cause = q_top ? NoReversalCause::diverges_first : NoReversalCause::never_reaches;
    if (moment_adds(wing, aileron)) {
        cause = NoReversalCause::moment_adds;
        text = "e·cl_beta + cm_beta ≥ 0 along the aileron: its moment twists the wing nose up (or not at all), which "
               "adds to its own lift, so its power grows with speed up to divergence";
    } else if (q_top) {
        text = fmt::format("the wing diverges at V_D = {:.1f} m/s before the rolling moment of the aileron reaches zero",
                           speed(*q_top, wing.rho));
    } else {
        text = "ag·e ≤ 0 along the span: the wing does not diverge, and the aileron's nose-down moment never takes "
               "all of its power at any speed";
    }
    if (out.half_power_V) text += fmt::format("; it has lost half its power at V = {:.1f} m/s", *out.half_power_V);
    out.none = NoReversal{cause, text};
    return out;
}

ConvergedAileronEffectiveness aileron_effectiveness(const SpanWing& base, const SpanAileron& aileron, double V,
                                                    int max_degree) {
    require_speed(V);
    if (max_degree < 1 || max_degree > kMaxDegree)
        throw std::invalid_argument(fmt::format("the degree of the sections' series must lie between 1 and {}", kMaxDegree));
    // The same breaks as reversal, so the same operators are built for the same wing.
    const SpanWing wing = with_breaks(base, {aileron.from, aileron.to});
    const double q = 0.5 * wing.rho * V * V;
    AileronEffectiveness previous{};
    for (int p = 1; p <= max_degree; ++p) {
        const AileronEffectiveness e = effectiveness_of(aileron_ops(wing, aileron, p), q);
        // Returns at the first degree whose three ratios all agree with the previous degree's.
        if (p > 1 && same_effectiveness(previous, e)) return {e, p, true};
        previous = e;
    }
    return {previous, max_degree, false};
}

} // namespace wing::sections
