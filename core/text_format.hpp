#pragma once
// Every number the program shows or writes goes through {fmt}: fixed point, a point as separator
// whatever the locale, correctly rounded from the stored double (ties to even) and with the minus
// sign of a negative value that rounds to zero kept (-0.0000).

#include <cassert>
#include <cmath>
#include <fmt/format.h>
#include <iterator>
#include <string>

namespace wing {

// Appends `value` as the placeholder "{:W.Pf}" writes it, W = width and P = precision (both at
// least 0): fixed point, right-aligned in the width, never cut when longer. Infinity and a value
// that is not a number are written "inf", "-inf" and "nan" (never signed), right-aligned too.
// Appending to a string that keeps its capacity allocates nothing.
inline void append_fixed(std::string& out, double value, int width, int precision) {
    assert(width >= 0 && precision >= 0 && "a field width and a precision cannot be negative");
    if (std::isfinite(value)) {
        fmt::format_to(std::back_inserter(out), "{:{}.{}f}", value, width, precision);
        return;
    }
    // {fmt} writes these left-aligned in a width given with a precision, and a NaN with the sign
    // bit set as "-nan"; a NaN carries no sign worth showing, and a word stands where a number would.
    const char* word = std::isnan(value) ? "nan" : (value < 0 ? "-inf" : "inf");
    fmt::format_to(std::back_inserter(out), "{:>{}}", word, width);
}

// The same as a string of its own.
inline std::string fixed_text(double value, int width, int precision) {
    std::string text;
    append_fixed(text, value, width, precision);
    return text;
}

// "V = 300.0 m/s": the speed in plot, window and table titles.
inline std::string speed_text(double v) { return "V = " + fixed_text(v, 0, 1) + " m/s"; }

} // namespace wing
