#include "kestrune/blowfish_functions.h"

#include <bit>
#include <cstddef>
#include <cstring>

#include "kestrune/key_registry.h"

namespace kestrune {
namespace {

// Longest key accepted; libcrypto itself uses only the first 72 bytes.
constexpr int32_t kMaxKeyLength = 256;
constexpr size_t kBlock = 8;

// Big-endian words; on little-endian machines one swap and one whole-word access each.
uint32_t SwapBytes(uint32_t w) {
  return w >> 24 | (w >> 8 & 0xFF00u) | (w << 8 & 0xFF0000u) | w << 24;
}

uint32_t LoadBigEndian(const uint8_t* p) {
  if constexpr (std::endian::native == std::endian::little) {
    uint32_t word;
    std::memcpy(&word, p, 4);
    return SwapBytes(word);
  } else {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
  }
}

void StoreBigEndian(uint8_t* p, uint32_t word) {
  if constexpr (std::endian::native == std::endian::little) {
    word = SwapBytes(word);
    std::memcpy(p, &word, 4);
  } else {
    p[0] = static_cast<uint8_t>(word >> 24);
    p[1] = static_cast<uint8_t>(word >> 16);
    p[2] = static_cast<uint8_t>(word >> 8);
    p[3] = static_cast<uint8_t>(word);
  }
}

// Every whole block of `data` in place; the last length % 8 bytes stay as they are.
template <void (*Cipher)(BF_LONG*, const BF_KEY*)>
void WalkBlocks(const BF_KEY& schedule, uint8_t* data, size_t length) {
  const uint8_t* const end = data + length / kBlock * kBlock;
  for (uint8_t* block = data; block != end; block += kBlock) {
    BF_LONG words[2] = {LoadBigEndian(block), LoadBigEndian(block + 4)};
    Cipher(words, &schedule);
    StoreBigEndian(block, words[0]);
    StoreBigEndian(block + 4, words[1]);
  }
}

// One registered cipher call: a live handle and at least one whole block, or nothing happens.
template <void (*Cipher)(BF_LONG*, const BF_KEY*)>
void CipherInPlace(int32_t blowKey, xolm::StringRef data) {
  const BF_KEY* schedule = Keys().find(blowKey);
  const int32_t length = xolm::LengthOf(data);
  if (schedule == nullptr || length < static_cast<int32_t>(kBlock)) return;
  WalkBlocks<Cipher>(*schedule, xolm::MutableTextOf(data), static_cast<size_t>(length));
}

}  // namespace

int32_t CreateBlowFishKey(xolm::StringRef key) noexcept {
  const int32_t length = xolm::LengthOf(key);
  // An empty key gives no schedule: libcrypto would read a byte past it.
  if (length <= 0 || length > kMaxKeyLength) return 0;
  return Keys().create(xolm::TextOf(key), static_cast<size_t>(length));
}

void DisposeBlowFishKey(int32_t blowKey) noexcept { Keys().dispose(blowKey); }

void BlowFishEncrypt(int32_t blowKey, xolm::StringRef data) noexcept {
  CipherInPlace<BF_encrypt>(blowKey, data);
}

void BlowFishDecrypt(int32_t blowKey, xolm::StringRef data) noexcept {
  CipherInPlace<BF_decrypt>(blowKey, data);
}

}  // namespace kestrune
