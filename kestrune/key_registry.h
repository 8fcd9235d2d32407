// The live Blowfish key schedules of the library, by handle. A handle is a non-zero 32-bit
// value handed out at most once while the library is loaded, so a stale, disposed or made-up
// handle names no schedule and reaches no memory.
#pragma once

#include <openssl/blowfish.h>

#include <cstddef>
#include <cstdint>
#include <unordered_map>

namespace kestrune {

class KeyRegistry {
 public:
  KeyRegistry() = default;
  KeyRegistry(const KeyRegistry&) = delete;
  KeyRegistry& operator=(const KeyRegistry&) = delete;
  // Schedules never disposed are wiped and freed when the library goes away.
  ~KeyRegistry();

  // A new schedule for `length` (1..256) key bytes; 0 when no memory or no handle is left.
  int32_t create(const uint8_t* key, size_t length) noexcept;
  // The schedule of a live handle, or null.
  const BF_KEY* find(int32_t handle) const noexcept;
  // Wipes and frees the schedule of a live handle; other values are ignored.
  void dispose(int32_t handle) noexcept;

 private:
  std::unordered_map<uint32_t, BF_KEY*> live_;
  uint32_t lastHandle_ = 0;  // handles count up from 1 and stop before wrapping to 0
};

// The registry of this library.
KeyRegistry& Keys();

}  // namespace kestrune
