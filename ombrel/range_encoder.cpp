#include "ombrel/range_encoder.h"

#include <limits>
#include <memory>
#include <new>

#include "host/services.h"

namespace ombrel {
namespace {

// Low 8 bits of a value computed in 32-bit arithmetic that wraps instead of overflowing.
uint8_t Low8(uint32_t value) { return static_cast<uint8_t>(value); }

// One pass of `core` over source into a scratch buffer of `factor` times its length, then a
// new string of the bytes written. An unusable range or an empty source gives an empty
// string; no memory for the scratch buffer gives nil.
template <typename Core>
xolm::StringRef Transform(xolm::StringRef source, int32_t low, int32_t high, size_t factor,
                          Core core) {
  const int32_t length = xolm::LengthOf(source);
  if (!RangeUsable(low, high) || length <= 0) return xolm::host::XOLMBuildString(xolm::kEmptyText, 0);
  std::unique_ptr<uint8_t[]> scratch(new (std::nothrow) uint8_t[factor * static_cast<size_t>(length)]);
  if (!scratch) return nullptr;
  const size_t written = core(xolm::TextOf(source), static_cast<size_t>(length), low, high, scratch.get());
  if (written > static_cast<size_t>(std::numeric_limits<int32_t>::max())) return nullptr;
  return xolm::host::XOLMBuildString(scratch.get(), static_cast<int32_t>(written));
}

}  // namespace

bool RangeUsable(int32_t low, int32_t high) {
  return int64_t{high} - int64_t{low} + 1 >= 131;
}

size_t EncodeRange(const uint8_t* source, size_t length, int32_t low, int32_t high, uint8_t* out) {
  const uint8_t escape = Low8(static_cast<uint32_t>(low));
  size_t n = 0;
  for (size_t i = 0; i < length; ++i) {
    const int32_t c = source[i];
    if (c > high) {
      out[n++] = escape;
      out[n++] = Low8(static_cast<uint32_t>(c) - static_cast<uint32_t>(high) + 2u * static_cast<uint32_t>(low));
    } else if (c > low) {
      out[n++] = static_cast<uint8_t>(c);
    } else {
      out[n++] = escape;
      out[n++] = Low8(static_cast<uint32_t>(low) + static_cast<uint32_t>(c));
    }
  }
  return n;
}

size_t DecodeRange(const uint8_t* source, size_t length, int32_t low, int32_t high, uint8_t* out) {
  size_t n = 0;
  size_t i = 0;
  while (i < length) {
    const int32_t c = source[i];
    if (c != low || i + 1 == length) {
      out[n++] = static_cast<uint8_t>(c);
      i += 1;
      continue;
    }
    // The escape byte is a value 0..255 here, so 2 * low cannot overflow.
    const int32_t d = source[i + 1];
    out[n++] = d > 2 * low ? Low8(static_cast<uint32_t>(d - 2 * low) + static_cast<uint32_t>(high))
                           : static_cast<uint8_t>(d - low);
    i += 2;
  }
  return n;
}

xolm::StringRef OmbrelEncode(xolm::StringRef source, int32_t iStart, int32_t iEnd) noexcept {
  return Transform(source, iStart, iEnd, 2, EncodeRange);
}

xolm::StringRef OmbrelDecode(xolm::StringRef source, int32_t iStart, int32_t iEnd) noexcept {
  return Transform(source, iStart, iEnd, 1, DecodeRange);
}

}  // namespace ombrel
