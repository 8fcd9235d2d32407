#include "kestrune/key_registry.h"

#include <openssl/crypto.h>

#include <limits>
#include <new>

namespace kestrune {
namespace {

// A schedule is secret material: its bytes are cleared before the memory goes back.
void WipeAndFree(BF_KEY* schedule) {
  OPENSSL_cleanse(schedule, sizeof *schedule);
  delete schedule;
}

}  // namespace

KeyRegistry::~KeyRegistry() {
  for (auto& [handle, schedule] : live_) WipeAndFree(schedule);
}

int32_t KeyRegistry::create(const uint8_t* key, size_t length) noexcept {
  if (lastHandle_ == std::numeric_limits<uint32_t>::max()) return 0;  // every handle is spent
  BF_KEY* schedule = new (std::nothrow) BF_KEY;
  if (schedule == nullptr) return 0;
  const uint32_t handle = lastHandle_ + 1;
  try {
    live_.emplace(handle, schedule);
  } catch (...) {
    delete schedule;  // holds no key material yet
    return 0;
  }
  lastHandle_ = handle;
  // libcrypto reads at most the first 72 key bytes.
  BF_set_key(schedule, static_cast<int>(length), key);
  return static_cast<int32_t>(handle);
}

const BF_KEY* KeyRegistry::find(int32_t handle) const noexcept {
  const auto found = live_.find(static_cast<uint32_t>(handle));
  return found == live_.end() ? nullptr : found->second;
}

void KeyRegistry::dispose(int32_t handle) noexcept {
  const auto found = live_.find(static_cast<uint32_t>(handle));
  if (found == live_.end()) return;
  WipeAndFree(found->second);
  live_.erase(found);
}

KeyRegistry& Keys() {
  static KeyRegistry registry;
  return registry;
}

}  // namespace kestrune
