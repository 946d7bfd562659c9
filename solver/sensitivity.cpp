#include "solver/sensitivity.hpp"

#include "solver/gauss_legendre.hpp"
#include "solver/ritz_basis.hpp"

#include <Eigen/Eigenvalues>
#include <cmath>
#include <stdexcept>

namespace wing {
namespace {

using namespace ritz;

using Matrix = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::ColMajor, kMaxRitzTerms, kMaxRitzTerms>;
using Vector = Eigen::Matrix<double, Eigen::Dynamic, 1, Eigen::ColMajor, kMaxRitzTerms, 1>;

// S, W and their derivatives with respect to l0, l1 and b2 (index 0, 1, 2), over 0 ≤ u ≤ 1.
struct Derivatives {
    Matrix S, W;
    std::array<Matrix, 3> dS, dW;
};

Derivatives assemble_derivatives(const Wing& w, int n) {
    Derivatives d{Matrix::Zero(n, n), Matrix::Zero(n, n), {}, {}};
    for (int p = 0; p < 3; ++p) {
        d.dS[std::size_t(p)] = Matrix::Zero(n, n);
        d.dW[std::size_t(p)] = Matrix::Zero(n, n);
    }
    std::array<double, kMaxRitzTerms> scale{}, psi{}, phi{};
    for (int j = 0; j < n; ++j) scale[std::size_t(j)] = basis_scale(j + 1);
    Vector vpsi(n), vphi(n);
    for (const gauss::Node& node : gauss::kRule19) {
        const double s = 1.0 - node.u;
        const double x = w.b2 * s;
        const double l = w.l0 - w.l1 * x;
        basis_at<kMaxRitzTerms>(node.u, n, scale, psi, phi);
        for (int j = 0; j < n; ++j) {
            vpsi(j) = psi[std::size_t(j)];
            vphi(j) = phi[std::size_t(j)];
        }
        const Matrix PP = vpsi * vpsi.transpose();
        const Matrix FF = vphi * vphi.transpose();
        d.S += (node.w * w.gkt * l * l * l) * PP;
        d.W += (node.w * l * l) * FF;
        const std::array<double, 3> dl{1.0, -x, -w.l1 * s};
        for (std::size_t p = 0; p < 3; ++p) {
            d.dS[p] += (node.w * 3.0 * w.gkt * l * l * dl[p]) * PP;
            d.dW[p] += (node.w * 2.0 * l * dl[p]) * FF;
        }
    }
    if (!d.S.allFinite() || !d.W.allFinite())
        throw SolverError("the divergence analysis is not finite: an input is too large");
    return d;
}

} // namespace

SensitivityResult divergence_sensitivities(const SolverInputs& in, int terms) {
    check_terms(terms);
    const Wing w = checked(in);
    if (auto none = no_divergence(w)) return *none;
    const Derivatives d = assemble_derivatives(w, terms);

    // W·v = μ·S·v with S on the right (well conditioned, see divergence.hpp); λ = 1/μ for the largest μ,
    // and the eigenvector comes normalised so that vᵀ·S·v = 1, hence vᵀ·W·v = μ.
    const Eigen::GeneralizedSelfAdjointEigenSolver<Matrix> solver(d.W, d.S, Eigen::ComputeEigenvectors);
    if (solver.info() != Eigen::Success) throw SolverError("the Ritz eigenproblem did not converge");
    const double mu = solver.eigenvalues()(terms - 1);
    if (!(mu > 0.0)) throw SolverError("the Ritz eigenproblem has no positive eigenvalue");
    const Vector v = solver.eigenvectors().col(terms - 1);
    const double lambda = 1.0 / mu;
    const double q_D = lambda / (w.b2 * w.b2 * w.ag_e);
    const double V_D = std::sqrt(2.0 * q_D / w.rho);
    if (!std::isfinite(q_D) || !std::isfinite(V_D))
        throw SolverError("the divergence speed is beyond the range of double precision");

    // d ln λ/dp for l0, l1, b2.
    std::array<double, 3> dlog_lambda{};
    for (std::size_t p = 0; p < 3; ++p)
        dlog_lambda[p] = v.dot((d.dS[p] - lambda * d.dW[p]) * v) / (mu * lambda);

    DivergenceSensitivities out{terms, V_D, {}};
    // A power law V_D ∝ p^ε: the elasticity is exact, the derivative follows from it.
    auto power = [&](std::size_t i, double p, double elasticity) {
        out.of[i] = {kDivergenceKeys[i], V_D * elasticity / p, elasticity};
    };
    // d ln V_D/dp = ½·d ln q_D/dp for the inputs that enter only through the geometry.
    auto geometric = [&](std::size_t i, double p, double dlog_q) {
        const double dlog_V = 0.5 * dlog_q;
        out.of[i] = {kDivergenceKeys[i], V_D * dlog_V, p * dlog_V};
    };
    power(0, in.ag, -0.5);
    geometric(1, in.b2, dlog_lambda[2] - 2.0 / in.b2);
    power(2, in.e, -0.5);
    power(3, in.rho, -0.5);
    power(4, in.G, 0.5);
    power(5, in.t, 0.5);
    geometric(6, in.l0, dlog_lambda[0]);
    geometric(7, in.l1, dlog_lambda[1]);
    power(8, in.k, 0.5);
    return out;
}

DivergenceMargin divergence_margin(const SolverInputs& in, double V_D, double V_max) {
    if (!(V_D > 0.0 && std::isfinite(V_D))) throw std::invalid_argument("the divergence speed must be positive and finite");
    if (!(V_max > 0.0 && std::isfinite(V_max))) throw std::invalid_argument("the design speed V_max must be positive and finite");
    const double V_required = kDivergenceSpeedFactor * V_max;
    const double ratio = V_required / V_D;
    const double stiffening = ratio * ratio; // V_D² ∝ G·k·t
    return {kDivergenceSpeedFactor, V_required, (V_D - V_required) / V_required * 100.0,
            in.t * stiffening, in.k * stiffening, in.G * stiffening};
}

} // namespace wing
