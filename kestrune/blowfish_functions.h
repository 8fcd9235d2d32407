// Blowfish encryption of host strings in place under key handles, one 8-byte block at a time
// with no chaining (electronic codebook). Blocks are read as two big-endian 32-bit words, so
// the bytes agree with any other Blowfish ECB implementation; a tail of fewer than 8 bytes is
// left as it is.
#pragma once

#include <cstdint>

#include "host/values.h"

namespace kestrune {

// Registered global methods.
int32_t CreateBlowFishKey(xolm::StringRef key) noexcept;
void DisposeBlowFishKey(int32_t blowKey) noexcept;
void BlowFishEncrypt(int32_t blowKey, xolm::StringRef data) noexcept;
void BlowFishDecrypt(int32_t blowKey, xolm::StringRef data) noexcept;

}  // namespace kestrune
