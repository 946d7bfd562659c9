/*
 * Computes, on the 19-point rule, the integrals the loads need and S and W with their derivatives
 * by l0, l1 and b2. Both functions walk the same shared basis table node by node, take the span
 * fraction s = 1 − u, rebuild l at that node and add weighted terms. The first n entries are
 * filled and the rest stay zero, so n must not exceed kMaxRitzTerms.
 */
#include "solver/wing_model.hpp"

namespace wing::model {
namespace {

// One table shared by lift_integrals and stiffness_derivatives, so both read the same φ and ψ
// values at the same nodes.
const auto& table19() { return ritz::basis_table<kMaxRitzTerms, gauss::kRule19>(); }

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
    using Vector = Eigen::Matrix<double, Eigen::Dynamic, 1, Eigen::ColMajor, kMaxRitzTerms, 1>;
    const auto& table = table19();
    StiffnessDerivatives d{DynamicMatrix::Zero(n, n), DynamicMatrix::Zero(n, n), {}, {}};
    // Index 0, 1 and 2 are the derivatives by l0, l1 and b2; the accumulation below needs them
    // zeroed first.
    for (std::size_t k = 0; k < 3; ++k) {
        d.dS[k] = DynamicMatrix::Zero(n, n);
        d.dW[k] = DynamicMatrix::Zero(n, n);
    }
    Vector psi(n), phi(n);
    for (std::size_t p = 0; p < table.nodes.size(); ++p) {
        const gauss::Node& node = table.nodes[p];
        for (int j = 0; j < n; ++j) {
            psi(j) = table.psi[p][std::size_t(j)];
            phi(j) = table.phi[p][std::size_t(j)];
        }
        const double s = 1.0 - node.u;
        const double y = w_.b2 * s;
        const double l = w_.l0 - w_.l1 * y;
        // Each product ψi·ψj (φi·φj) is formed first, then scaled by the node's factor.
        const DynamicMatrix PP = psi * psi.transpose();
        const DynamicMatrix FF = phi * phi.transpose();
        d.S += (node.w * w_.gkt * l * l * l) * PP;
        d.W += (node.w * l * l) * FF;
        // dl/dp at fixed u: because l = l0 − l1·b2·s, dl/db2 = −l1·s; with l1 = 0.2 and s = 0.5
        // that is −0.1.
        const std::array<double, 3> dl{1.0, -y, -w_.l1 * s};
        for (std::size_t k = 0; k < 3; ++k) {
            // d(GJ)/dp = 3·G·k·t·l²·dl/dp because GJ varies as l³.
            d.dS[k] += (node.w * 3.0 * w_.gkt * l * l * dl[k]) * PP;
            d.dW[k] += (node.w * 2.0 * l * dl[k]) * FF;
        }
    }
    if (!d.S.allFinite() || !d.W.allFinite())
        throw SolverError("the divergence analysis is not finite: an input is too large");
    return d;
}

} // namespace wing::model
