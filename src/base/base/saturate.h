#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace glintdeck {

// A double back to an integer type: truncated toward zero, saturating at both ends of the type's
// range, NaN becoming 0. A plain cast of a value out of range would be undefined behaviour.
template <typename Int>
Int saturatingCast(double v) {
    if (std::isnan(v)) return 0;
    constexpr double lo = static_cast<double>(std::numeric_limits<Int>::min());
    constexpr double hi = static_cast<double>(std::numeric_limits<Int>::max());
    if (v <= lo) return std::numeric_limits<Int>::min();
    if (v >= hi) return std::numeric_limits<Int>::max();
    return static_cast<Int>(v);
}

} // namespace glintdeck
