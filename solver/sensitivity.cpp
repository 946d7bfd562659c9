#include "solver/sensitivity.hpp"

#include "solver/ritz_basis.hpp"
#include "solver/swept_model.hpp"
#include "solver/swept_wing.hpp"
#include "solver/wing_model.hpp"

#include <Eigen/Eigenvalues>
#include <cmath>
#include <stdexcept>

namespace wing {
namespace {

using Matrix = model::DynamicMatrix;
using Vector = Eigen::Matrix<double, Eigen::Dynamic, 1, Eigen::ColMajor, kMaxRitzTerms, 1>;

} // namespace

SensitivityResult divergence_sensitivities(const SolverInputs& in, int terms) {
    ritz::check_terms(terms);
    if (is_swept(in)) {
        // The coupled problem is not symmetric: its sensitivities need the left vector as well.
        if (auto none = swept::SweptOperators(in, terms).no_divergence()) return *none;
        if (auto s = swept_sensitivities(in, terms)) return *s;
        return swept::kNoRealRoot;
    }
    const model::WingModel model = model::WingModel::of(in);
    if (auto none = model.no_divergence()) return *none;
    const auto& w = model.numbers();
    const model::StiffnessDerivatives d = model.stiffness_derivatives(terms);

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
    // Each derivative is per unit of its own input, so p is the input as given.
    power(0, in.ag, -0.5);
    geometric(1, in.b2, dlog_lambda[2] - 2.0 / in.b2);
    power(2, in.e, -0.5);
    power(3, in.rho, -0.5);
    power(4, in.G, 0.5);
    power(5, in.t, 0.5);
    geometric(6, in.l0, dlog_lambda[0]);
    geometric(7, in.l1, dlog_lambda[1]);
    power(8, in.k, 0.5);
    // The sweep and the bending stiffness from the same mode, through the swept wing's pencil.
    std::array<double, kMaxRitzTerms> twist{};
    for (int j = 0; j < terms; ++j) twist[std::size_t(j)] = v(j);
    const auto model_keys = unswept_model_sensitivities(in, terms, lambda / w.e, std::span(twist).first(std::size_t(terms)));
    out.of[kSensitivityCount - 2] = model_keys[0];
    out.of[kSensitivityCount - 1] = model_keys[1];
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
