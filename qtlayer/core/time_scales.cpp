#include "qtlayer/core/time_scales.h"

#include <algorithm>

namespace qtl {
namespace {

constexpr uint64_t kWordLimit = uint64_t{1} << 32;

int64_t Saturated(long double value) {
  if (value >= static_cast<long double>(kTimeLimit)) return kTimeLimit;
  return static_cast<int64_t>(value);
}

// a * num / den for a > 0, rounded down or up.
int64_t Scale(int64_t a, uint64_t num, uint64_t den, bool roundUp) {
  if (a <= 0 || num == 0 || den == 0) return 0;
  if (num == den) return a;  // equal time scales: the common case
  const auto value = static_cast<uint64_t>(a);
  if (num < kWordLimit && den < kWordLimit) {
    // Split so that no product exceeds 64 bits: a = whole * den + rest.
    const uint64_t whole = value / den;
    const uint64_t rest = value % den;
    if (whole > static_cast<uint64_t>(kTimeLimit) / num) return kTimeLimit;
    const uint64_t part = rest * num;
    const uint64_t up = roundUp && part % den != 0 ? 1 : 0;
    return static_cast<int64_t>(std::min<uint64_t>(whole * num + part / den + up, kTimeLimit));
  }
  const long double exact = static_cast<long double>(value) * num / den;
  const int64_t down = Saturated(exact);
  return roundUp && static_cast<long double>(down) < exact ? down + 1 : down;
}

// value * to / from for value >= 0, to nearest: floor((2 * value * to + from) / (2 * from)).
int64_t Nearest(int64_t value, uint32_t fromScale, uint32_t toScale) {
  const int64_t doubled = ScaleFloor(value, uint64_t{toScale} * 2, fromScale);
  return (doubled + 1) / 2;
}

}  // namespace

int64_t ScaleFloor(int64_t a, uint64_t num, uint64_t den) { return Scale(a, num, den, false); }
int64_t ScaleCeil(int64_t a, uint64_t num, uint64_t den) { return Scale(a, num, den, true); }

int64_t RescaleTime(int64_t value, uint32_t fromScale, uint32_t toScale, Rounding rounding) {
  if (fromScale == 0 || toScale == 0) return 0;
  if (fromScale == toScale) return value;
  // The negative side mirrors the positive one (-kTimeLimit keeps the negation in range).
  const int64_t magnitude = value < 0 ? -std::max(value, -kTimeLimit) : value;
  if (rounding == Rounding::nearest) {
    const int64_t result = Nearest(magnitude, fromScale, toScale);
    return value < 0 ? -result : result;
  }
  return value < 0 ? -ScaleCeil(magnitude, toScale, fromScale)
                   : ScaleFloor(magnitude, toScale, fromScale);
}

}  // namespace qtl
