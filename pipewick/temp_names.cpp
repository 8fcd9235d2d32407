#include "pipewick/temp_names.h"

namespace pipewick {

// A linear congruential generator of 32-bit state whose draws are bits 16..30 of the state.
// Kept private to the plug-in so that seeding it never disturbs the host's own generator.
uint32_t FirstDrawAfterSeeding(uint32_t seed) {
  const uint32_t state = seed * 214013u + 2531011u;
  return (state >> 16) & 0x7FFFu;
}

std::string NumberedTempName(uint32_t tick) {
  return std::to_string(FirstDrawAfterSeeding(tick)) + ".tmp";
}

}  // namespace pipewick
