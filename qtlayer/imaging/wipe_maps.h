// The shapes of the SMPTE wipes as maps: for each pixel of a frame the progress at which it turns
// from the first source to the second, with the slope of an anti-aliased edge about 1.5 pixels
// wide. A map is made once per code and size; each frame then needs only one multiply-add and
// clamp per pixel (WipeAlpha) to know how much of the second source a pixel shows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace qtl {

// The wipe codes the shapes know, in increasing order: edge wipes (1-74), iris shapes (101-131),
// clock, fan, sweep, saloon and windshield wipes (201-264) and matrix wipes (301-353).
std::span<const int32_t> KnownWipeCodes() noexcept;
bool IsKnownWipe(int32_t code) noexcept;

// Each pixel shows alpha = clamp(progress * slope + offset, 0, 1) of the second source.
struct WipeMap {
  int32_t code = 0;
  int32_t width = 0;
  int32_t height = 0;
  std::vector<float> slope;
  std::vector<float> offset;
};

// The map of `code` at this size; a code the shapes do not know is drawn as wipe 1. Throws
// std::bad_alloc when the map does not fit in memory.
WipeMap MakeWipeMap(int32_t code, int32_t width, int32_t height);

}  // namespace qtl
