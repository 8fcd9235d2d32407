// Password scrambling of a string's bytes in place: Encrypt adds to every byte an amount made
// from the password, the byte's position and the offset; Decrypt subtracts the same amounts.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/values.h"

namespace ombrel {

// Byte cores. `data` is changed in place; positions count from the first byte.
// The password lies in storage of its own, so its bytes stay as they are while the data changes.
void EncryptBytes(uint8_t* data, size_t length, const uint8_t* password, size_t passwordLength,
                  int32_t offset);
void DecryptBytes(uint8_t* data, size_t length, const uint8_t* password, size_t passwordLength,
                  int32_t offset);
// The data is its own password: each pass reads the password bytes as the earlier passes
// (and the current one, for the first byte) have left them.
void EncryptSelf(uint8_t* data, size_t length, int32_t offset);
void DecryptSelf(uint8_t* data, size_t length, int32_t offset);

// Registered global methods.
void Encrypt(xolm::StringRef data, xolm::StringRef password, int32_t offset) noexcept;
void Decrypt(xolm::StringRef data, xolm::StringRef password, int32_t offset) noexcept;

}  // namespace ombrel
