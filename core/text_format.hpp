#pragma once
// Every number the program shows or writes goes through {fmt}: fixed point, a point as separator
// whatever the locale, correctly rounded from the stored double (ties to even) and with the minus
// sign of a negative value that rounds to zero kept (-0.0000).

#include <bit>
#include <cassert>
#include <charconv>
#include <cstdint>
#include <cmath>
#include <fmt/format.h>
#include <iterator>
#include <string>
#include <system_error>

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

// Writes finite `value` at `out` as "{:.Pf}" writes it, P = precision from 0 to 9, and returns the
// end: at most 320 + P characters, the same bytes as {fmt}. For |value| < 10⁹ the digits come from
// integer arithmetic, exact and without {fmt}'s arbitrary-precision path: value = m·2^-s with m an
// integer of 53 bits, so value·10^P = m·10^P / 2^s is a quotient of integers below 2^83 whose
// rounding (half to even, as for the exact decimal value of the double) needs no more than a
// remainder. A sixth of {fmt}'s time (build/bench/solver_bench: BM_WriteFixed, BM_FormatFixed), and
// the parameter study writes millions of them.
inline char* write_fixed(char* out, double value, int precision) {
    assert(std::isfinite(value) && precision >= 0 && precision <= 9);
    constexpr std::uint64_t kPow10[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};
    const double magnitude = std::fabs(value);
    if (!(magnitude < 1e9)) return fmt::format_to(out, "{:.{}f}", value, precision);
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(magnitude);
    const int biased_exponent = int(bits >> 52);
    std::uint64_t m = bits & ((std::uint64_t(1) << 52) - 1);
    int shift = 1074; // a subnormal: m·2^-1074
    if (biased_exponent != 0) {
        m |= std::uint64_t(1) << 52;
        shift = 1075 - biased_exponent; // above 22, as magnitude < 2^30
    }
    std::uint64_t q = 0; // the rounded value·10^P, below 10^18
    if (shift < 128) {   // otherwise value·10^P < 2^(53 + 30 − 128): rounds to zero
        using u128 = unsigned __int128;
        const u128 n = u128(m) * kPow10[precision];
        q = std::uint64_t(n >> shift);
        const u128 rest = n - (u128(q) << shift);
        const u128 half = u128(1) << (shift - 1);
        if (rest > half || (rest == half && (q & 1) != 0)) ++q;
    }
    if (std::signbit(value)) *out++ = '-';
    out = std::to_chars(out, out + 20, q / kPow10[precision]).ptr;
    if (precision > 0) {
        *out++ = '.';
        std::uint64_t fraction = q % kPow10[precision];
        for (int i = precision; i-- > 0; fraction /= 10) out[i] = char('0' + fraction % 10);
        out += precision;
    }
    return out;
}

// The same as a string of its own.
inline std::string fixed_text(double value, int width, int precision) {
    std::string text;
    append_fixed(text, value, width, precision);
    return text;
}

// The double of the decimal with the fewest significant digits (1 to 17) that lies within `tolerance`
// of `value`: 0.30000000000000004 within 1e-12 gives 0.3, and {fmt}'s shortest form then writes "0.3".
// The value itself when no shorter decimal is near enough (17 digits always read back as the value),
// and for 0, infinity and NaN. For values computed on a grid, so that they print as short as they are.
inline double shortest_decimal_within(double value, double tolerance) {
    if (!std::isfinite(value) || value == 0.0) return value;
    char text[40];
    for (int digits = 1; digits < 17; ++digits) {
        // The nearest decimal of that many digits: if any lies within the tolerance, this one does.
        char* end = fmt::format_to(text, "{:.{}e}", value, digits - 1);
        double near = 0.0;
        if (std::from_chars(text, end, near).ec != std::errc()) continue; // beyond the range of a double
        if (std::fabs(near - value) <= tolerance) return near;
    }
    return value;
}

// "V = 300.0 m/s": the speed in plot, window and table titles.
inline std::string speed_text(double v) { return "V = " + fixed_text(v, 0, 1) + " m/s"; }

} // namespace wing
