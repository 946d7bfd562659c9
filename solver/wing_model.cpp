#include "solver/wing_model.hpp"

namespace wing::model {
namespace {

const auto& table19() { return ritz::basis_table<kMaxRitzTerms, gauss::kRule19>(); }

bool all_finite(const Matrix<kMaxRitzTerms>& A, int n) {
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            if (!std::isfinite(A[i][j])) return false;
    return true;
}

} // namespace

LiftIntegrals WingModel::lift_integrals(int n) const {
    const auto& table = table19();
    LiftIntegrals li;
    for (std::size_t p = 0; p < table.nodes.size(); ++p) {
        const gauss::Node& node = table.nodes[p];
        const auto& phi = table.phi[p];
        const double s = 1.0 - node.u; // y/b2
        // l by the fraction of the span (see the header: the loads were summed with this rounding).
        const double l = w_.l0 - w_.l1 * w_.b2 * s;
        for (int j = 0; j < n; ++j) {
            li.p[j] += node.w * l * phi[j];
            li.r[j] += node.w * l * s * phi[j];
        }
        li.int_l += node.w * l;
        li.int_lx += node.w * l * s;
        li.int_l2 += node.w * l * l;
    }
    for (int j = 0; j < n; ++j) li.root_psi[j] = table.root_psi[j];
    return li;
}

StiffnessDerivatives WingModel::stiffness_derivatives(int n) const {
    const auto& table = table19();
    StiffnessDerivatives d;
    for (std::size_t p = 0; p < table.nodes.size(); ++p) {
        const gauss::Node& node = table.nodes[p];
        const auto& psi = table.psi[p];
        const auto& phi = table.phi[p];
        const double s = 1.0 - node.u;
        const double y = w_.b2 * s;
        const double l = w_.l0 - w_.l1 * y;
        const double cS = node.w * w_.gkt * l * l * l;
        const double cW = node.w * l * l;
        const std::array<double, 3> dl{1.0, -y, -w_.l1 * s};
        std::array<double, 3> cdS, cdW;
        for (std::size_t k = 0; k < 3; ++k) {
            cdS[k] = node.w * 3.0 * w_.gkt * l * l * dl[k];
            cdW[k] = node.w * 2.0 * l * dl[k];
        }
        // Each product ψi·ψj (φi·φj) is formed first, then scaled by the node's factor.
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) {
                const double PP = psi[i] * psi[j];
                const double FF = phi[i] * phi[j];
                d.S[i][j] += cS * PP;
                d.W[i][j] += cW * FF;
                for (std::size_t k = 0; k < 3; ++k) {
                    d.dS[k][i][j] += cdS[k] * PP;
                    d.dW[k][i][j] += cdW[k] * FF;
                }
            }
        }
    }
    if (!all_finite(d.S, n) || !all_finite(d.W, n))
        throw SolverError("the divergence analysis is not finite: an input is too large");
    return d;
}

} // namespace wing::model
