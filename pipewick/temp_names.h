// Names of the temporary output file, shared by every platform's runner: a fixed first name,
// then numbered names drawn from a generator seeded with the tick count just before each draw.
#pragma once

#include <cstdint>
#include <string>

namespace pipewick {

inline constexpr char kFirstTempName[] = "$$QXExec.tmp";

// Numbered names tried after the first name, before giving up on numbered names.
inline constexpr int kNumberedAttempts = 10;

// The number 0..32767 that the first draw of the generator gives after seeding with `seed`.
uint32_t FirstDrawAfterSeeding(uint32_t seed);

// "<number>.tmp" for the draw seeded with `tick`.
std::string NumberedTempName(uint32_t tick);

}  // namespace pipewick
