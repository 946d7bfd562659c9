#pragma once
// Lifting-line aerodynamics of a straight (unswept) wing, and the divergence, lift effectiveness and
// loads of the Ritz torsion model with it in place of strip theory.
//
// The lifting line. A wing of half-span b2 (full span b = 2·b2) whose sections, of chord l(y) and lift
// slope a(y), meet the air at the local angle α(y) sheds its circulation Γ(y) = ½·V·l·c_l as a sheet
// of trailing vortices, which turns the air down by the induced angle
//
//     α_i(y) = 1/(4π·V) · ∫_{−b2}^{b2} Γ'(η)/(y − η) dη,       c_l = a·(α − α_i).
//
// With y = b2·cos φ (φ = 0 at the tip, π/2 at the root) and Γ = 2·b·V·Σ A_n·sin(nφ), the induced
// angle is Σ n·A_n·sin(nφ)/sin φ, and the section law becomes, with μ = a·l/(4·b),
//
//     Σ A_n·sin(nφ)·(1 + n·μ/sin φ) = μ·α,        l·c_l = 4·b·Σ A_n·sin(nφ).
//
// The half-wing is mirrored: an angle that is the same on both halves (the angle of attack, the
// twist of a symmetric load) takes the odd harmonics n = 1, 3, …, 2N − 1; one of opposite sign (an
// aileron, a roll) the even ones n = 2, 4, …, 2N. The N coefficients are fixed by collocation at N
// stations of the half-span (φk = k·π/(2N), k = 1 … N, for the symmetric case, the root included;
// φk = k·π/(2N + 1) for the antisymmetric one, whose circulation is zero at the root), the half of
// the full span's evenly spaced angles. Γ carries the tip's √(b2 − y) behaviour in sin φ itself, so
// l·c_l falls to zero at the tip.
//
// Convergence. For a smooth chord that closes at the tip (an ellipse) the series is exact from one
// term. A chord that ends square at the tip (every taper of the form) leaves the circulation a
// φ²·log φ term near the tip, and A_n falls only like n⁻³: integrated quantities converge
// algebraically in N. A twist mirrored onto the other half-wing has a kink at the root (θ'(0) ≠ 0),
// which makes the error of the divergence speed fall like N⁻² exactly: the analysis doubles N from
// kFirstPoints to kMaxPoints, removes that term by Richardson's step V + (V − V_{N/2})/3, and stops
// when two extrapolations in a row agree within kAeroTolerance.
//
// Integration. Over the span every integral is taken in φ (∫₀^b2 g dy = b2·∫₀^{π/2} g·sin φ dφ) by
// a Gauss-Legendre rule of 2·N + 32 points: in φ the integrands are smooth (a trigonometric
// polynomial of degree about 2·N times the Ritz functions), where the √(1 − y²) of the tip would
// defeat a rule in y.
//
// Coupling with the Ritz model (wing_model.hpp). With the twist θ = Σ xj·φj and the operator
// Λ[g] = l·c_l[g]/ag (Λ[g] = l·g in strip theory), the moment about the elastic axis is
// q·ag·e·l·Λ[α + θ] + q·Cmac·l², and the weak form (S − λ·W)·x = b2²·q·(ag·α·e·mα + Cmac·m) keeps the
// strip model's λ = q·b2²·ag·e with
//
//     W[i][j] = ∫ l·φi·Λ[φj] du   (strip: ∫ l²·φi·φj du),    mα[i] = ∫ l·φi·Λ[1] du.
//
// W is no longer symmetric (the lifting line is self-adjoint for Γ, not for the moment e·l·L'), and
// divergence is the lowest positive real λ of S·v = λ·W·v: with S = L·Lᵀ, the largest real positive
// eigenvalue of L⁻¹·W·L⁻ᵀ. The operators depend on the planform alone (l0, l1, b2, ag and N), not on
// e, G, k, t, rho or the speed: they are kept in a cache, and a batch of wings of one planform pays
// for them once (λ then scales with G·k·t, as in strip theory).
//
// Cost: one resolution of N points is an N × N LU and (2·N + 32)·N·17 multiply-adds (the span rules
// are built once per count of points and kept); the structural series is solved in full at the first
// resolution and by inverse iteration from the last resolution's roots after that. The whole ladder
// up to 128 points about 1.2 ms (bench/lifting_line_bench); the divergence of a planform is kept for
// unit stiffness, so nothing the second time for the same planform whatever G, k, t, e or rho.
// Everything here is reentrant; the caches are locked.

#include <Eigen/Core>
#include <Eigen/LU>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "solver/divergence.hpp"
#include "solver/galerkin.hpp"
#include "solver/loads.hpp"

namespace wing::lifting_line {

enum class Symmetry : unsigned char { symmetric, antisymmetric };

inline constexpr int kFirstPoints = 8;          // the coarsest resolution of the ladder
inline constexpr int kMaxPoints = 256;          // the finest
// The loads' resolution when none is given: their error falls like N⁻², about 1e-5 relative here.
inline constexpr int kLoadPoints = 128;
inline constexpr double kAeroTolerance = 1e-6;  // relative change of the extrapolated V_D that counts as settled
// The lifting line's moment has the tip's √ behaviour, so the Ritz series converges algebraically
// (about 1e-9 relative by 16 terms): a change below this counts as settled.
inline constexpr double kStructuralTolerance = 1e-8;

// A planform: the half-span and the chord and lift slope as functions of η = y/b2, 0 ≤ η ≤ 1.
struct Planform {
    double half_span; // m, positive
    std::function<double(double)> chord;      // m
    std::function<double(double)> lift_slope; // 1/rad
};

// The lifting line of one planform at one resolution and symmetry. Immutable; any thread.
class SpanOperator {
public:
    SpanOperator(const Planform& planform, Symmetry symmetry, int points);

    int points() const { return int(eta_.size()); }
    Symmetry symmetry() const { return symmetry_; }
    // η = cos φ of each collocation station, tip first: where the local angle is read.
    const std::vector<double>& stations() const { return eta_; }
    // The harmonic n of coefficient k.
    int harmonic(int k) const { return symmetry_ == Symmetry::symmetric ? 2 * k + 1 : 2 * k + 2; }

    // The coefficients A of the circulation for the local angle (radians) at the stations; several
    // angles at once, one per column.
    Eigen::MatrixXd coefficients(const Eigen::MatrixXd& angle) const;
    // l·c_l at η (m): the section lift over q. Zero at the tip.
    double lift(const Eigen::Ref<const Eigen::VectorXd>& A, double eta) const;
    // The induced angle at η (radians).
    double induced_angle(const Eigen::Ref<const Eigen::VectorXd>& A, double eta) const;

private:
    Symmetry symmetry_;
    double span_; // b = 2·b2
    std::vector<double> eta_, mu_;
    Eigen::PartialPivLU<Eigen::MatrixXd> lu_;
};

// Gauss-Legendre nodes and weights on [0, π/2] in φ, with sin φ folded into the weights, so that
// Σ w·g(cos φ) approximates ∫₀¹ g(η) dη.
struct SpanRule {
    std::vector<double> eta, w, phi;
};
SpanRule span_rule(int points);

// The Ritz model's aerodynamic integrals of one planform at one resolution (see the header). `angles`
// are the local angles besides the Ritz functions, as functions of η: for the symmetric case the
// angle of attack (1); for the antisymmetric case the aileron (χ) and the roll (η). Index j < terms
// is φ(j+1), index terms + c the c-th extra angle.
struct RitzAero {
    int points = 0;
    Symmetry symmetry = Symmetry::symmetric;
    int terms = 0;      // Ritz functions held (kMaxRitzTerms)
    Eigen::MatrixXd W;  // terms × (terms + extras): ∫ l·φi·Λ[gc] du
    Eigen::VectorXd lift, moment_arm, torque; // per column: ∫ Λ[g] du, ∫ Λ[g]·η du, ∫ l·Λ[g] du
    Eigen::MatrixXd A;  // points × columns: the circulation coefficients of each column, per unit ag
    std::shared_ptr<const SpanOperator> op;
    double b2 = 0, ag = 0;

    // Λ[column c](η) = l·c_l/ag at η.
    double lambda(int c, double eta) const { return op->lift(A.col(c), eta) / ag; }
};

// The planform of a checked wing of the form's taper law (l = l0 − l1·y, a = ag).
Planform taper_planform(const SolverInputs& in);

// The integrals of the form's wing at `points` (cached by l0, l1, b2, ag, the aileron's ends for the
// antisymmetric case, points). Throws SolverError as WingModel::of.
std::shared_ptr<const RitzAero> ritz_aero(const SolverInputs& in, Symmetry symmetry, int points);

// Forget every cached operator (for benchmarks that time the first analysis of a planform).
void clear_cache();

// ---- Divergence --------------------------------------------------------------------------------------

// The divergence with the lifting line: V_D for each resolution and number of structural terms, and
// the value where both have settled.
struct Divergence {
    std::vector<int> points;                 // the resolutions tried, rising
    std::vector<std::vector<double>> V_D;    // V_D[r][n − 1]: points[r], n terms; NaN where no real root
    std::vector<std::optional<RitzDivergence>> by_points; // each resolution's settled structural value
    // Richardson's extrapolation of V_D(N) with max_terms terms in N (error ∝ N⁻²): extrapolated[r − 1]
    // from points[r − 1] and points[r].
    std::vector<double> extrapolated;
    // Both settled: the extrapolated V_D of the last resolution, the structural series settled there
    // (terms: the fewest that did, within kStructuralTolerance).
    std::optional<RitzDivergence> converged;
    int converged_points = 0;                // the last resolution
    std::optional<NoDivergence> none;        // the wing has no divergence speed
    // The rigid wing's lift slope per unit ag (∫ Λ[1] du over ∫ l du) at each resolution:
    // 1 in strip theory, the three-dimensional loss otherwise.
    std::vector<double> lift_slope_ratio;
};

// The analysis of a wing (in.aero is not read: this is the lifting line). Throws SolverError as
// converged_divergence.
Divergence analyse(const SolverInputs& in, int max_terms = kMaxRitzTerms);

// ---- Loads and lift effectiveness at a speed ---------------------------------------------------------

// The converged loads at in.V with the lifting line at `points` (0: kLoadPoints), in the form of
// loads.hpp: lift_rigid and lift_flexible are q·ag·Λ[α] and q·ag·Λ[α + θ], which fall to zero at the
// tip, and the totals their integrals; lift_effectiveness is lifting-line flexible over lifting-line
// rigid. SolverError as converged_span_loads.
SpanLoads converged_loads(const SolverInputs& in, int max_terms = kMaxRitzTerms,
                          int stations = kLoadStationCount, int points = 0);

// η alone, the structural series converged by the rule of converged_lift_effectiveness.
ConvergedEffectiveness converged_effectiveness(const SolverInputs& in, int max_terms = kMaxRitzTerms,
                                               int points = 0);

// ---- Batch -------------------------------------------------------------------------------------------

// The converged lifting-line V_D of many wings. The operators and the eigenvalues of a planform
// (l0, l1, b2, ag) are computed once, for G·k·t = 1 (V_D² ∝ G·k·t), so every other wing of the
// planform costs a square root and a product, the very arithmetic by which analyse() scales the same
// planform's values: the batch and the report give the same doubles. Not thread safe: one object per
// thread.
class Speeds {
public:
    // V[i] and terms[i] where ok[i]; otherwise analyse(in[i]) tells why.
    void solve(const SolverInputs* in, std::size_t count, double* V, unsigned char* terms, bool* ok);

private:
    struct Entry {
        double l0, l1, b2, ag;
        double unit; // the converged speed of the wing with G·k·t = 1 over √(2/(b2²·ag·e·rho)); NaN: none or not settled
        int terms;
    };
    std::vector<Entry> entries_;
};

} // namespace wing::lifting_line
