#pragma once
// Every number the program shows or writes goes through {fmt}: fixed point, a point as separator
// whatever the locale, correctly rounded from the stored double (ties to even) and with the minus
// sign of a negative value that rounds to zero kept (-0.0000).

#include <fmt/format.h>
#include <string>

namespace wing {

// "V = 300.0 m/s": the speed in plot, window and table titles.
inline std::string speed_text(double v) { return fmt::format("V = {:.1f} m/s", v); }

} // namespace wing
