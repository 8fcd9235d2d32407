#include "ombrel/password_cipher.h"

#include <emmintrin.h>

namespace ombrel {
namespace {

// What a run of passes has read, all modulo 256: the pass count, the sum of the password
// bytes the passes started with, and the sum of the first password byte as each pass's
// third-place steps saw it.
struct PassSums {
  uint8_t passes = 0;
  uint8_t keys = 0;
  uint8_t firsts = 0;
};

// The amount Encrypt adds in total at 0-based index `i` over the passes summed in `sums`.
// Every term depends only on i modulo 256, so the amounts repeat every 256 bytes.
uint8_t AmountAt(size_t i, uint8_t base, PassSums sums) {
  const uint8_t position = static_cast<uint8_t>(i + 1);
  const uint8_t common = static_cast<uint8_t>(sums.passes * (position + base));
  switch (i & 3) {
    case 0: return static_cast<uint8_t>(common + sums.keys);
    case 1: return static_cast<uint8_t>(common - sums.keys);
    case 2: return static_cast<uint8_t>(common - sums.firsts);
    default: return static_cast<uint8_t>(common + 3 * sums.passes - sums.keys);
  }
}

// Adds (Encrypt, sign 1) or subtracts (Decrypt, sign -1) the summed amounts in one walk.
void ApplySums(uint8_t* data, size_t length, int32_t offset, PassSums sums, int sign) {
  const uint8_t base = static_cast<uint8_t>(offset);
  auto amount = [&](size_t i) { return static_cast<uint8_t>(sign * AmountAt(i, base, sums)); };

  // Bytes before the first 16-byte boundary one at a time, so the bulk walk is aligned.
  size_t head = (16 - reinterpret_cast<uintptr_t>(data) % 16) % 16;
  if (head > length) head = length;
  for (size_t i = 0; i < head; ++i) data[i] += amount(i);

  // The amounts of the 256 positions that follow the head, laid out from the boundary.
  alignas(16) uint8_t table[256];
  for (size_t x = 0; x < 256; ++x) table[x] = amount(head + x);

  uint8_t* bulk = data + head;
  const size_t rest = length - head;
  size_t i = 0;
  const auto* lanes = reinterpret_cast<const __m128i*>(table);
  for (; i + 256 <= rest; i += 256) {
    auto* block = reinterpret_cast<__m128i*>(bulk + i);
    for (int v = 0; v < 16; ++v)
      _mm_store_si128(block + v, _mm_add_epi8(_mm_load_si128(block + v), _mm_load_si128(lanes + v)));
  }
  for (; i + 16 <= rest; i += 16) {
    auto* lane = reinterpret_cast<__m128i*>(bulk + i);
    _mm_store_si128(lane, _mm_add_epi8(_mm_load_si128(lane), _mm_load_si128(lanes + (i % 256) / 16)));
  }
  for (; i < rest; ++i) bulk[i] += table[i % 256];
}

// Passes over data with a password of its own: every read sees the same bytes.
PassSums SeparateSums(const uint8_t* password, size_t passwordLength) {
  PassSums sums;
  sums.passes = static_cast<uint8_t>(passwordLength);
  for (size_t r = 0; r < passwordLength; ++r) sums.keys += password[r];
  sums.firsts = static_cast<uint8_t>(sums.passes * password[0]);
  return sums;
}

// Passes over data that is its own password. Pass r starts by reading byte r as passes
// 1..r-1 left it, changes byte 1 first, and its third-place steps read byte 1 as changed.
// The sums reproduce those reads from the untouched bytes, one pass at a time.
PassSums SelfSums(const uint8_t* data, size_t length, int32_t offset, int sign) {
  const uint8_t base = static_cast<uint8_t>(offset);
  PassSums sums;
  for (size_t r = 0; r < length; ++r) {
    const uint8_t key = static_cast<uint8_t>(data[r] + sign * AmountAt(r, base, sums));
    sums.passes += 1;
    sums.keys += key;
    sums.firsts += static_cast<uint8_t>(data[0] + sign * AmountAt(0, base, sums));
  }
  return sums;
}

}  // namespace

void EncryptBytes(uint8_t* data, size_t length, const uint8_t* password, size_t passwordLength,
                  int32_t offset) {
  if (length == 0 || passwordLength == 0) return;
  ApplySums(data, length, offset, SeparateSums(password, passwordLength), 1);
}

void DecryptBytes(uint8_t* data, size_t length, const uint8_t* password, size_t passwordLength,
                  int32_t offset) {
  if (length == 0 || passwordLength == 0) return;
  ApplySums(data, length, offset, SeparateSums(password, passwordLength), -1);
}

void EncryptSelf(uint8_t* data, size_t length, int32_t offset) {
  if (length == 0) return;
  ApplySums(data, length, offset, SelfSums(data, length, offset, 1), 1);
}

void DecryptSelf(uint8_t* data, size_t length, int32_t offset) {
  if (length == 0) return;
  ApplySums(data, length, offset, SelfSums(data, length, offset, -1), -1);
}

void Encrypt(xolm::StringRef data, xolm::StringRef password, int32_t offset) noexcept {
  const int32_t length = xolm::LengthOf(data);
  const int32_t passwordLength = xolm::LengthOf(password);
  if (length <= 0 || passwordLength <= 0) return;
  if (data == password)
    EncryptSelf(xolm::MutableTextOf(data), length, offset);
  else
    EncryptBytes(xolm::MutableTextOf(data), length, xolm::TextOf(password), passwordLength, offset);
}

void Decrypt(xolm::StringRef data, xolm::StringRef password, int32_t offset) noexcept {
  const int32_t length = xolm::LengthOf(data);
  const int32_t passwordLength = xolm::LengthOf(password);
  if (length <= 0 || passwordLength <= 0) return;
  if (data == password)
    DecryptSelf(xolm::MutableTextOf(data), length, offset);
  else
    DecryptBytes(xolm::MutableTextOf(data), length, xolm::TextOf(password), passwordLength, offset);
}

}  // namespace ombrel
