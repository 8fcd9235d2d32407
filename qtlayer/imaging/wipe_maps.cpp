#include "qtlayer/imaging/wipe_maps.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "qtlayer/imaging/wipe_shapes.h"

namespace qtl {
namespace {

constexpr int32_t kCodes[] = {
    1,   2,   3,   4,   5,   6,   7,   8,   21,  22,  23,  24,  25,  26,  41,  42,  43,  44,
    45,  46,  47,  48,  61,  62,  63,  64,  65,  66,  67,  68,  71,  72,  73,  74,  101, 102,
    103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 119, 120, 121, 122, 123, 124,
    125, 127, 128, 129, 130, 131, 201, 202, 203, 204, 205, 206, 207, 211, 212, 213, 214, 221,
    222, 223, 224, 225, 226, 227, 228, 231, 232, 233, 234, 235, 236, 241, 242, 243, 244, 245,
    246, 251, 252, 253, 254, 261, 262, 263, 264, 301, 302, 303, 304, 305, 306, 310, 311, 312,
    313, 314, 315, 316, 317, 320, 321, 322, 323, 324, 325, 326, 327, 328, 329, 340, 341, 342,
    343, 344, 345, 350, 351, 352, 353};

// The soft edge spans this many pixels across the shape's boundary.
constexpr float kEdgePixels = 1.5f;

// How much the map changes from one pixel to the next along one axis: the smaller of the steps
// to either neighbour, so that where the shape jumps (the seam of a clock wipe, the border of
// two matrix cells) the smooth side sets the edge.
float Step(const float* t, int32_t i, int32_t n, int32_t stride) noexcept {
  const float back = i > 0 ? std::abs(t[0] - t[-stride]) : std::numeric_limits<float>::max();
  const float ahead = i + 1 < n ? std::abs(t[stride] - t[0]) : std::numeric_limits<float>::max();
  const float step = std::min(back, ahead);
  return step == std::numeric_limits<float>::max() ? 0 : step;
}

}  // namespace

std::span<const int32_t> KnownWipeCodes() noexcept { return kCodes; }

bool IsKnownWipe(int32_t code) noexcept { return std::binary_search(std::begin(kCodes), std::end(kCodes), code); }

WipeMap MakeWipeMap(int32_t code, int32_t width, int32_t height) {
  if (!IsKnownWipe(code)) code = 1;
  WipeMap map;
  map.code = code;
  map.width = std::max(width, 0);
  map.height = std::max(height, 0);
  const size_t count = static_cast<size_t>(map.width) * static_cast<size_t>(map.height);
  std::vector<float> t(count);
  const WipeGrid grid = MakeWipeGrid(code);
  double low = std::numeric_limits<double>::max(), high = std::numeric_limits<double>::lowest();
  std::vector<double> raw(static_cast<size_t>(map.width));
  for (int32_t y = 0; y < map.height; ++y) {
    for (int32_t x = 0; x < map.width; ++x) {
      raw[x] = WipeShape(code, grid, x + 0.5, y + 0.5, map.width, map.height);
      low = std::min(low, raw[x]);
      high = std::max(high, raw[x]);
    }
    std::copy(raw.begin(), raw.end(), t.begin() + static_cast<ptrdiff_t>(y) * map.width);
  }
  // Scaled so that the first pixel turns at progress 0 and the last at 1.
  const double range = high > low ? high - low : 1;
  for (float& value : t) value = static_cast<float>((value - low) / range);

  map.slope.resize(count);
  map.offset.resize(count);
  for (int32_t y = 0; y < map.height; ++y)
    for (int32_t x = 0; x < map.width; ++x) {
      const size_t i = static_cast<size_t>(y) * map.width + x;
      const float gx = Step(&t[i], x, map.width, 1), gy = Step(&t[i], y, map.height, map.width);
      // The progress over which the pixel turns: the time the edge takes to cross kEdgePixels.
      const float span = std::max(kEdgePixels * std::hypot(gx, gy), 1e-6f);
      map.slope[i] = 1 / span;
      map.offset[i] = 0.5f - t[i] / span;
    }
  return map;
}

}  // namespace qtl
