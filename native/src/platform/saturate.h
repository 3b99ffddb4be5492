#pragma once
// Floating-point geometry into integer fields: out-of-range values stop at the type's bounds instead
// of overflowing, and not-a-number counts as 0.

#include <cmath>
#include <limits>

namespace vt::platform {

// Truncates toward zero into Int, saturating at its bounds; NaN gives 0.
template <class Int>
Int saturate(double value) {
    if (std::isnan(value)) return 0;
    constexpr Int lowest = std::numeric_limits<Int>::min();
    constexpr Int highest = std::numeric_limits<Int>::max();
    if (value <= static_cast<double>(lowest)) return lowest;
    if (value >= static_cast<double>(highest)) return highest;
    return static_cast<Int>(value);
}

}  // namespace vt::platform
