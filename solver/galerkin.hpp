#pragma once
// Static twist of a straight, tapered, cantilevered wing in torsion by a two-term Galerkin method.
//
// The twist θ(x) along the semi-span 0 ≤ x ≤ b2 satisfies
//
//     d/dx (G·J(x)·dθ/dx) + C(x)·θ + D(x) = 0,     θ(0) = 0,  dθ/dx(b2) = 0,
//
// with the section length l(x) = l0 − l1·x, the torsion constant J = k·t·l³, the dynamic pressure
// q = ½·rho·V², the aerodynamic stiffness C = q·ag·e·l² and the load D = q·l²·(ag·α·e + Cmac).
// θ is approximated by a1·φ1 + a2·φ2 with φj = 1 − u^(j+1), u = 1 − x/b2: both functions vanish at
// the root and have zero slope at the tip, so the boundary conditions hold for any a1, a2. Weighting
// the residual with φ1 and φ2 gives the 2 × 2 system K·a = f. Its entries are integrals of
// polynomials of degree 8 at most, evaluated exactly (a 5-point Gauss-Legendre rule is exact up to
// degree 9). The speed enters only through q (K = K0 + q·K1, f ∝ q); the lowest speed at which K is
// singular is the divergence speed, where the twist grows without bound and changes sign.
//
// Cost: one pass over five quadrature nodes and one 2 × 2 LU, well under a microsecond per call.
// The functions here are pure and reentrant: they share nothing and may run on any thread.

#include <array>
#include <limits>
#include <stdexcept>

namespace wing {

inline constexpr int kBasisCount = 2;    // M: number of basis functions
inline constexpr int kStationCount = 11; // 10 intervals on the single element, both ends included

// The section aerodynamics: strip theory (each section lifts as on an infinite wing) or the lifting
// line (solver/lifting_line.hpp: the whole wing's trailing vortices lower each section's angle).
enum class Aero : unsigned char { strip, lifting_line };

// The twelve solver inputs, SI units: G in pascals, alpha_deg in degrees; then the keys of the full
// model beyond the straight wing in torsion, whose defaults make it that wing. The two-term solver of
// this file reads the twelve only.
struct SolverInputs {
    double ag, Cmac, b2, e, V, rho, G, t, alpha_deg, l0, l1, k;
    double sweep_deg = 0.0;     // sweep of the elastic axis, degrees, positive aft
    double EI_GJ = 2.0;         // bending over torsion stiffness
    double aileron_from = 0.6;  // the aileron's ends, fractions of b2
    double aileron_to = 1.0;
    double cl_beta = 3.4546;    // section lift and moment about the aerodynamic centre per radian of aileron
    double cm_beta = -0.64;
    double root_spring = std::numeric_limits<double>::infinity(); // N·m/rad; infinite: clamped
    Aero aero = Aero::strip;
};

// The twist series: stations x in metres (root first, x[10] == b2 exactly) and twist y in degrees.
struct TwistSeries {
    std::array<double, kStationCount> x;
    std::array<double, kStationCount> y;
};

// The assembled Galerkin system, row i belonging to the weight function φ(i+1).
struct GalerkinSystem {
    std::array<std::array<double, kBasisCount>, kBasisCount> K;
    std::array<double, kBasisCount> f;
};

// Thrown when there is no result to give: a zero pivot, an empty span or a system that is not finite.
// The caller never receives a partial result.
class SolverError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Assembles K and f. b2 must not be zero (the basis divides by it); the result is then NaN.
GalerkinSystem galerkin_system(const SolverInputs& in);

// Solves K·a = f by LU with partial pivoting. Throws SolverError when a pivot is exactly zero.
// A nearly singular K is solved as usual and gives very large coefficients.
std::array<double, kBasisCount> solve_coefficients(const GalerkinSystem& system);

// The whole computation: stations and twist in degrees.
// Throws SolverError when b2 == 0 (the span is empty), when an entry of K or f is not finite (an
// input that is infinite or not a number, or so large that an intermediate value overflows), and
// when a pivot is exactly zero. The twists of a result may still overflow to infinity right at a
// divergence speed.
TwistSeries galerkin_solution(const SolverInputs& in);
TwistSeries galerkin_solution(double ag, double Cmac, double b2, double e, double V, double rho,
                              double G, double t, double alpha_deg, double l0, double l1, double k);

} // namespace wing
