#include "solver/galerkin.hpp"

#include "solver/gauss_legendre.hpp"
#include "solver/stations.hpp"
#include "solver/wing_inputs.hpp"

#include <Eigen/LU>
#include <cmath>

namespace wing {
namespace {

// The 5-point Gauss-Legendre rule is exact for polynomials up to degree 9, and the highest
// integrand here (the aerodynamic term C·φj·φi with a tapered section) has degree 8. A 4-point rule
// (exact to degree 7) would not be exact.
using gauss::Node;
constexpr const auto& kNodes = gauss::kRule5;

} // namespace

GalerkinSystem galerkin_system(const SolverInputs& in) {
    // The wing's numbers as the Ritz model takes them, unchecked: this system is assembled for any
    // inputs, and galerkin_solution refuses only what leaves nothing to solve.
    const inputs::WingNumbers<double> w = inputs::normalise(in);
    const double q = 0.5 * w.rho * in.V * in.V;
    const double ktG = w.gkt;
    const double c_factor = q * w.ag * w.e;  // C = c_factor·l²
    const double d_factor = q * w.moment;    // D = d_factor·l², moment = ag·α·e + Cmac
    const double inv_b = 1.0 / w.b2;
    const double inv_b2 = inv_b * inv_b;

    // Integrate in u = 1 − x/b2: x = b2·(1 − u), dx = −b2·du, so ∫₀^b2 g dx = b2·∫₀¹ g du. The same
    // expression is the signed integral for a negative b2.
    double k11 = 0, k12 = 0, k21 = 0, k22 = 0, f1 = 0, f2 = 0;
    for (const Node& n : kNodes) {
        const double u = n.u;
        const double x = w.b2 * (1.0 - u);
        const double l = w.l0 - w.l1 * x;
        const double l2 = l * l;
        const double A = ktG * l2 * l;             // G·J
        const double B = -3.0 * ktG * w.l1 * l2;   // G·dJ/dx
        const double C = c_factor * l2;
        const double D = d_factor * l2;

        const double u2 = u * u;
        const double phi1 = 1.0 - u2;
        const double phi2 = 1.0 - u2 * u;
        const double dphi1 = 2.0 * u * inv_b;
        const double dphi2 = 3.0 * u2 * inv_b;
        const double ddphi1 = -2.0 * inv_b2;
        const double ddphi2 = -6.0 * u * inv_b2;

        // Operator applied to the basis function φj, then weighted by φi.
        const double L1 = A * ddphi1 + B * dphi1 + C * phi1;
        const double L2 = A * ddphi2 + B * dphi2 + C * phi2;
        k11 += n.w * L1 * phi1;
        k12 += n.w * L2 * phi1;
        k21 += n.w * L1 * phi2;
        k22 += n.w * L2 * phi2;
        f1 -= n.w * D * phi1;
        f2 -= n.w * D * phi2;
    }
    const double b = w.b2;
    return GalerkinSystem{{{{k11 * b, k12 * b}, {k21 * b, k22 * b}}}, {f1 * b, f2 * b}};
}

std::array<double, kBasisCount> solve_coefficients(const GalerkinSystem& s) {
    Eigen::Matrix2d K;
    K << s.K[0][0], s.K[0][1], s.K[1][0], s.K[1][1];
    const Eigen::Vector2d f(s.f[0], s.f[1]);
    const Eigen::PartialPivLU<Eigen::Matrix2d> lu(K);
    // Eigen records a zero pivot but goes on dividing by it; an exact zero on U's diagonal means K
    // is singular and there is no solution to hand back.
    const auto& U = lu.matrixLU();
    if (U(0, 0) == 0.0 || U(1, 1) == 0.0) {
        throw SolverError("the Galerkin system is singular (zero pivot)");
    }
    const Eigen::Vector2d a = lu.solve(f);
    return {a(0), a(1)};
}

TwistSeries galerkin_solution(const SolverInputs& in) {
    if (!inputs::SpanNotZero::holds(in)) throw SolverError(inputs::SpanNotZero::refusal(in));
    const GalerkinSystem system = galerkin_system(in);
    // An input that is not finite, or so large that q or the stiffness overflows, leaves no
    // meaningful system to solve: report it rather than hand back twists that are not numbers.
    for (int i = 0; i < kBasisCount; ++i) {
        if (!std::isfinite(system.f[i]) || !std::isfinite(system.K[i][0]) || !std::isfinite(system.K[i][1]))
            throw SolverError("the Galerkin system is not finite: an input is not a finite number or is too large");
    }
    const auto a = solve_coefficients(system);

    TwistSeries out{};
    for (int n = 0; n < kStationCount; ++n) {
        const double x = span_station(n, kStationCount, in.b2);
        const double u = 1.0 - x / in.b2;
        const double u2 = u * u;
        out.x[n] = x;
        out.y[n] = (a[0] * (1.0 - u2) + a[1] * (1.0 - u2 * u)) * kDegPerRad;
    }
    return out;
}

TwistSeries galerkin_solution(double ag, double Cmac, double b2, double e, double V, double rho,
                              double G, double t, double alpha_deg, double l0, double l1, double k) {
    return galerkin_solution(SolverInputs{.ag = ag, .Cmac = Cmac, .b2 = b2, .e = e, .V = V, .rho = rho, .G = G,
                                          .t = t, .alpha_deg = alpha_deg, .l0 = l0, .l1 = l1, .k = k});
}

} // namespace wing
