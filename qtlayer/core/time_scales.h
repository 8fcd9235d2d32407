// Time values between time scales (units per second), exact in 64-bit arithmetic for any 32-bit
// scales and saturating at kTimeLimit instead of overflowing.
#pragma once

#include <cstdint>
#include <limits>

namespace qtl {

// Track times are kept well inside int64 so that sums of hostile edit lengths cannot overflow.
inline constexpr int64_t kTimeLimit = std::numeric_limits<int64_t>::max() / 4;

// a * num / den for nonnegative a, rounded down or up, without overflow of the intermediate.
int64_t ScaleFloor(int64_t a, uint64_t num, uint64_t den);
int64_t ScaleCeil(int64_t a, uint64_t num, uint64_t den);

enum class Rounding {
  down,     // toward minus infinity: the unit a time falls in
  nearest,  // halves away from zero: a length as headers state it
};

// `value` counted in `toScale` units instead of `fromScale` units; 0 when either scale is 0.
int64_t RescaleTime(int64_t value, uint32_t fromScale, uint32_t toScale, Rounding rounding);

}  // namespace qtl
