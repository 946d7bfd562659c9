#pragma once
// The wing of the form's initial texts as solver inputs (G in pascals), variations of it, and the
// relative difference that the numeric tests compare with.

#include <cmath>

#include "solver/galerkin.hpp"

namespace wing_test {

inline wing::SolverInputs defaults() {
    return wing::SolverInputs{.ag = 4.774, .Cmac = -0.04, .b2 = 5.0, .e = 0.25, .V = 300, .rho = 1.225,
                              .G = 30e9, .t = 0.001, .alpha_deg = 4.0, .l0 = 0.8, .l1 = 0.06, .k = 0.0257};
}

// The default wing with `change` applied to it.
template <class F>
wing::SolverInputs with(F change) {
    wing::SolverInputs in = defaults();
    change(in);
    return in;
}

inline double rel(double a, double b) { return std::abs(a - b) / std::abs(b); }

} // namespace wing_test
