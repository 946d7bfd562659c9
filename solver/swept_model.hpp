#pragma once
// The swept wing's Ritz operators (swept_wing.hpp states the equations and the weak form): the
// bending basis, the integrals that couple bending and twist, and the eigenproblem K·x = p·B(τ)·x.
// Internal to the solver: front ends use swept_wing.hpp and loads.hpp.
//
// The operators do not depend on the sweep: it enters only through τ = tan Λ in B and c² = cos² Λ in
// p = q·c²·b2²·ag, so one assembly serves every angle of a sweep curve. Pure values; any thread.

#include <array>
#include <cmath>
#include <optional>
#include <vector>

#include <Eigen/Core>

#include "solver/divergence.hpp"
#include "solver/galerkin.hpp"
#include "solver/wing_model.hpp"

namespace wing::swept {

inline constexpr std::string_view kNoRealRootReason =
    "the swept wing has no positive real divergence root: the bending of the swept-back wing washes out "
    "every twist that the series can reach";
inline constexpr NoDivergence kNoRealRoot{NoDivergenceCause::swept_no_real_root, kNoRealRootReason};

constexpr int N = kMaxRitzTerms;

// The eigenvalues μ = 1/p of the pencil below which a real one is rounding, not a root: a few
// functions per field may leave the coupling singular in exact arithmetic (two bending functions
// cannot wash out what two twist functions carry), and its zero eigenvalue then comes out as
// ±1e-16 of the largest, a "root" some 1e13 times the first. No root of the model lies that far.
inline constexpr double kRoundingZero = 1e-12;
template <class Eigenvalues>
double rounding_zero(const Eigenvalues& mu) {
    return kRoundingZero * mu.cwiseAbs().maxCoeff();
}
using Matrix = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::ColMajor, 2 * N, 2 * N>;
using Vector = Eigen::Matrix<double, Eigen::Dynamic, 1, Eigen::ColMajor, 2 * N, 1>;

// The bending functions at s = y/b2: χk'' = √(2k − 1)·L(k−1)(s) and its integrals from the root, with
// t = 2·s − 1 and I1n = ∫₋₁ᵗ Pn, I2n = ∫₋₁ᵗ I1n: I1₀ = t + 1, I1n = (Pn+1 − Pn−1)/(2n + 1);
// I2₀ = (t + 1)²/2, I2n = (I1n+1 − I1n−1)/(2n + 1). ds = dt/2 gives the factors ½ and ¼.
struct BendingValues {
    std::array<double, N> curvature{}, slope{}, deflection{}; // χ'', χ', χ
};
inline BendingValues bending_at(double s, int n) {
    std::array<double, N + 3> P{}, I1{};
    const double t = 2.0 * s - 1.0;
    P[0] = 1.0;
    P[1] = t;
    for (int k = 1; k <= n + 1; ++k) P[k + 1] = ((2 * k + 1) * t * P[k] - k * P[k - 1]) / (k + 1);
    I1[0] = t + 1.0;
    for (int k = 1; k <= n; ++k) I1[k] = (P[k + 1] - P[k - 1]) / (2 * k + 1);
    BendingValues b;
    for (int k = 0; k < n; ++k) {
        const double c = std::sqrt(2.0 * k + 1.0);
        const double I2 = k == 0 ? 0.5 * (t + 1.0) * (t + 1.0) : (I1[k + 1] - I1[k - 1]) / (2 * k + 1);
        b.curvature[k] = c * P[k];
        b.slope[k] = 0.5 * c * I1[k];
        b.deflection[k] = 0.25 * c * I2;
    }
    return b;
}

// The bending functions at node p of the 19-point rule (gauss::kRule19), all kMaxRitzTerms of them.
const BendingValues& bending_at_node(std::size_t p);

// A root of the eigenproblem: the dynamic pressure and the mode (a, c), twist coefficients first.
struct Root {
    double q;
    Vector x;
};

class SweptOperators {
public:
    // Assembles n ≤ kMaxRitzTerms functions per field of a checked wing (throws SolverError as
    // wing_inputs.hpp says); the sweep is the wing's own unless asked for another.
    SweptOperators(const SolverInputs& in, int n);

    // Why the wing at its own sweep has no divergence to look for (no air, no lift slope).
    std::optional<NoDivergence> no_divergence() const { return no_divergence_at(sweep_deg_); }
    std::optional<NoDivergence> no_divergence_at(double sweep_deg) const;

    // The positive real dynamic pressures of n functions per field at the sweep, lowest first.
    std::vector<double> real_roots(int n, double sweep_deg) const;
    // The lowest of them at the wing's sweep, with its mode when asked.
    std::optional<Root> lowest_root(int n, bool with_mode) const;

    // Σ aj·φj(u) of a mode or a static solution x = (a, c).
    double twist(const Vector& x, int n, double u) const;
    // w/b2 = Σ ck·χk(s) and w' = Σ ck·χk'(s).
    double deflection(const Vector& x, int n, double s) const;
    double slope(const Vector& x, int n, double s) const;

    // The operators of n functions per field at sweep τ: K (block diagonal) and B.
    Matrix stiffness(int n) const;
    Matrix coupling(int n, double tau) const;

    double b2 = 0, rho = 0, ag = 0;
    double p_per_q = 0; // c²·b2²·ag at the wing's sweep
    const model::WingModel& wing() const { return model_; }
    const model::Operators<N>& torsion() const { return torsion_; }
    // Sw, Wtw, Vwt, Vww and ∫ l·χk ds, ∫ l²·χk' ds (the loads), n × n of N.
    model::Matrix<N> Sw{}, Wtw{}, Vwt{}, Vww{};
    model::Vector<N> lift_w{}; // ∫ l·χk ds
    double sweep_deg() const { return sweep_deg_; }

private:
    model::WingModel model_;
    model::Operators<N> torsion_;
    double sweep_deg_ = 0, e_ = 0;
    int n_ = 0;
    std::vector<double> roots(int n, double sweep_deg, std::optional<Root>* lowest) const;
};

} // namespace wing::swept
