// Escape encoding that keeps every byte of a string within a chosen range of byte values:
// bytes inside the range pass through, the others become the escape byte and one more byte.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/values.h"

namespace ombrel {

// Whether low..high spans enough values (131) for the encoding; both methods need it.
bool RangeUsable(int32_t low, int32_t high);

// Byte cores. `out` has room for 2 * length bytes (encode) or length bytes (decode);
// each returns the number of bytes written. The range must be usable.
size_t EncodeRange(const uint8_t* source, size_t length, int32_t low, int32_t high, uint8_t* out);
// An escape byte that ends the source has no second byte; it is copied through unchanged.
size_t DecodeRange(const uint8_t* source, size_t length, int32_t low, int32_t high, uint8_t* out);

// Registered global methods; each returns a new string owned by the caller.
xolm::StringRef OmbrelEncode(xolm::StringRef source, int32_t iStart, int32_t iEnd) noexcept;
xolm::StringRef OmbrelDecode(xolm::StringRef source, int32_t iStart, int32_t iEnd) noexcept;

}  // namespace ombrel
