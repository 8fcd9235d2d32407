// The password cipher as its rule reads: one pass per password byte, each step reading the
// password through memory at that moment. Tests compare the one-walk cores against it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ombrel::testing {

// sign 1 for Encrypt, -1 for Decrypt. `password` may point into `data`.
inline void PassByPass(uint8_t* data, size_t length, const uint8_t* password, size_t passwordLength,
                       int32_t offset, int sign) {
  const uint8_t b = static_cast<uint8_t>(offset);
  for (size_t r = 0; r < passwordLength; ++r) {
    const uint8_t k = password[r];
    for (size_t j = 1; j <= length; ++j) {
      const uint8_t position = static_cast<uint8_t>(j);
      uint8_t amount;
      switch ((j - 1) % 4) {
        case 0: amount = static_cast<uint8_t>(k + position + b); break;
        case 1: amount = static_cast<uint8_t>(position + b - k); break;
        case 2: amount = static_cast<uint8_t>(position + b - password[0]); break;
        default: amount = static_cast<uint8_t>(position + b + 3 - k); break;
      }
      data[j - 1] = static_cast<uint8_t>(data[j - 1] + sign * amount);
    }
  }
}

}  // namespace ombrel::testing
