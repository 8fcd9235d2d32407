#include "xolmhost/classes/exif_orientation.h"

#include <cstring>
#include <new>
#include <utility>
#include <vector>

namespace xolmhost {
namespace {

// TIFF data in either byte order, every read checked against its size.
struct Tiff {
  const uint8_t* bytes;
  std::size_t size;
  bool little;
  bool U16(std::size_t at, uint32_t& v) const {
    if (at > size || size - at < 2) return false;
    v = little ? bytes[at] | bytes[at + 1] << 8 : bytes[at] << 8 | bytes[at + 1];
    return true;
  }
  bool U32(std::size_t at, uint32_t& v) const {
    uint32_t a = 0, b = 0;
    if (!U16(at, a) || !U16(at + 2, b)) return false;
    v = little ? a | b << 16 : a << 16 | b;
    return true;
  }
};

constexpr uint32_t kOrientationTag = 0x0112;
constexpr uint32_t kShortType = 3;

}  // namespace

int ExifOrientation(const uint8_t* app1, std::size_t size) {
  if (app1 == nullptr || size < 14 || std::memcmp(app1, "Exif\0\0", 6) != 0) return 1;
  const Tiff tiff{app1 + 6, size - 6, app1[6] == 'I'};
  if (std::memcmp(tiff.bytes, tiff.little ? "II" : "MM", 2) != 0) return 1;
  uint32_t magic = 0, ifd = 0, count = 0;
  if (!tiff.U16(2, magic) || magic != 42 || !tiff.U32(4, ifd) || !tiff.U16(ifd, count)) return 1;
  // The first directory's entries: tag, type, count, value (a short sits in the first bytes).
  for (uint32_t i = 0; i < count; ++i) {
    const std::size_t entry = std::size_t{ifd} + 2 + std::size_t{i} * 12;
    uint32_t tag = 0, type = 0, values = 0, value = 0;
    if (!tiff.U16(entry, tag) || !tiff.U16(entry + 2, type) || !tiff.U32(entry + 4, values) ||
        !tiff.U16(entry + 8, value))
      return 1;
    if (tag == kOrientationTag)
      return type == kShortType && values == 1 && value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
  }
  return 1;
}

bool ApplyOrientation(RgbImage& image, int orientation) {
  if (orientation < 2 || orientation > 8) return true;
  const std::size_t w = static_cast<std::size_t>(image.width), h = static_cast<std::size_t>(image.height);
  const bool swap = orientation >= 5;
  const std::size_t outW = swap ? h : w;
  std::vector<uint32_t> turned;
  try {
    turned.resize(w * h);
  } catch (const std::bad_alloc&) {
    return false;
  }
  // Where the stored pixel (x, y) goes: orientation 2 mirrors, 3 turns half way, 4 flips, 5
  // transposes, 6 turns a quarter clockwise, 7 transverses, 8 turns a quarter anticlockwise.
  for (std::size_t y = 0; y < h; ++y)
    for (std::size_t x = 0; x < w; ++x) {
      std::size_t ox = x, oy = y;
      switch (orientation) {
        case 2: ox = w - 1 - x; break;
        case 3: ox = w - 1 - x, oy = h - 1 - y; break;
        case 4: oy = h - 1 - y; break;
        case 5: ox = y, oy = x; break;
        case 6: ox = h - 1 - y, oy = x; break;
        case 7: ox = h - 1 - y, oy = w - 1 - x; break;
        case 8: ox = y, oy = w - 1 - x; break;
      }
      turned[oy * outW + ox] = image.pixels[y * w + x];
    }
  image.pixels = std::move(turned);
  if (swap) std::swap(image.width, image.height);
  return true;
}

}  // namespace xolmhost
