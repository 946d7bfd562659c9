#pragma once
// The real positive eigenvalues μ of a reversal pencil (S·v = q·B·v solved as μ = 1/q), as dynamic
// pressures, lowest first. The matrices are not symmetric, so a real root comes back with a rounding
// imaginary part: it counts as real while that part stays below 1e-6 of its real part (a pair of
// complex roots lies far off the axis).

#include <Eigen/Core>
#include <algorithm>
#include <cmath>
#include <vector>

namespace wing {

inline std::vector<double> real_positive_pressures(const Eigen::VectorXcd& mu) {
    std::vector<double> q;
    for (const auto& m : mu)
        if (m.real() > 0.0 && std::abs(m.imag()) <= 1e-6 * m.real()) q.push_back(1.0 / m.real());
    std::sort(q.begin(), q.end());
    return q;
}

} // namespace wing
