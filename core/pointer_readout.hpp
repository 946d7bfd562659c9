#pragma once
// The read-out of the pointer's position under a plot: "y = 3.120 m   θ = −11.87°".
//
// A coordinate is shown with as many decimals as the visible span of its axis needs to tell
// neighbouring pixels apart: one pixel covers span / pixels units, so the last decimal shown must be
// at most that size. Fewer digits would show the same number over several pixels (a plot of tiny
// twists read "-0.0000" everywhere with four fixed decimals); more would show digits that the
// pointer cannot set.

#include <algorithm>
#include <cmath>
#include <fmt/format.h>
#include <string>
#include <string_view>

namespace wing {

// The decimal place of the last digit that one pixel can set, ceil(-log10(span / pixels)): negative
// when a pixel covers tens or more. A reversed axis counts by its size; an axis with no span or no
// pixels gives 0.
inline int pixel_digit(double span, double pixels) {
    const double step = std::abs(span) / pixels;
    if (!(step > 0) || !std::isfinite(step)) return 0;
    // log10 of an exact power of ten may land a hair beyond the integer (0.01 is stored a little
    // above it): a tolerance far below one digit keeps such steps at their own decimal.
    return int(std::ceil(-std::log10(step) - 1e-9));
}

// Decimals that tell neighbouring pixels apart on an axis showing `span` units over `pixels`
// pixels: max(0, ceil(-log10(span / pixels))). A reversed axis counts by its size; an axis with no
// span or no pixels gives 0.
inline int readout_decimals(double span, double pixels) { return std::max(0, pixel_digit(span, pixels)); }

// A coordinate as the read-out shows it: fixed point with readout_decimals(span, pixels) decimals,
// a point as separator whatever the locale, and the typographic minus (−) of a negative value.
//
// Fixed point stays readable while the number has at most 15 digits on either side of the point;
// beyond that (a twist of -9.4e201 degrees, or a span of 1e-20 degrees) the digits would fill the
// toolbar, so the number is written in exponent form with the significant digits the same span
// needs, at most 17.
inline std::string readout_number(double value, double span, double pixels) {
    std::string text;
    if (!std::isfinite(value)) {
        text = std::isnan(value) ? "nan" : (value < 0 ? "-inf" : "inf");
    } else {
        const int needed = pixel_digit(span, pixels);
        if (needed <= 15 && std::abs(value) < 1e15) {
            text = fmt::format("{:.{}f}", value, std::max(0, needed));
        } else {
            // Decimals of the mantissa: the digits down to the one a pixel needs, counted from the
            // value's leading digit.
            const int exponent = value == 0 ? 0 : int(std::floor(std::log10(std::abs(value))));
            text = fmt::format("{:.{}e}", value, std::clamp(exponent + needed, 0, 16));
        }
    }
    std::string out;
    out.reserve(text.size() + 4);
    for (char c : text) out += c == '-' ? std::string_view("\u2212") : std::string_view(&c, 1);
    return out;
}

// "y = 3.120 m", "θ = −11.87°": the name, the number and its unit. A degree sign follows the number
// directly, as in print; any other unit after a blank; no unit, nothing.
inline std::string readout_coordinate(std::string_view name, double value, double span, double pixels,
                                      std::string_view unit) {
    std::string text = fmt::format("{} = {}", name, readout_number(value, span, pixels));
    if (unit.empty()) return text;
    if (unit != "°") text += ' ';
    text += unit;
    return text;
}

} // namespace wing
