#pragma once
// The aileron's span as a quadrature: the 19-point rule mapped onto u from 1 − aileron_to to
// 1 − aileron_from (u = 1 − y/b2), so that each integral over the aileron alone, whose integrand steps
// at its ends, is a polynomial integral on one interval and exact (aileron.hpp).

#include <array>
#include <optional>

#include "solver/galerkin.hpp"
#include "solver/gauss_legendre.hpp"

namespace wing {

using AileronNodes = std::array<gauss::Node, gauss::kRule19.size()>;

// Empty when the aileron has no span.
inline std::optional<AileronNodes> aileron_nodes(const SolverInputs& in) {
    const double u_a = 1.0 - in.aileron_to, u_b = 1.0 - in.aileron_from;
    if (!(u_b > u_a)) return std::nullopt;
    AileronNodes nodes;
    for (std::size_t k = 0; k < nodes.size(); ++k)
        nodes[k] = {u_a + (u_b - u_a) * gauss::kRule19[k].u, (u_b - u_a) * gauss::kRule19[k].w};
    return nodes;
}

} // namespace wing
