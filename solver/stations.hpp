#pragma once
// What the two-term solver and the Ritz analysis share about angles and the span: the degree factor
// and the evenly spaced stations at which a solution is given.

#include <numbers>

namespace wing {

// Inputs take the angle of attack in degrees; the equations work in radians, results are in degrees.
inline constexpr double kDegPerRad = 180.0 / std::numbers::pi;
constexpr double radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

// Station k of `count` evenly spaced over the semi-span, root first: k·b2/(count − 1), the last one
// b2 exactly (a product would miss it by rounding). For a negative b2 the stations fall.
constexpr double span_station(int k, int count, double b2) {
    const double dx = b2 / (count - 1);
    return k == count - 1 ? b2 : k * dx;
}

} // namespace wing
