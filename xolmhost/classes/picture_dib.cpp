#include "xolmhost/classes/picture_dib.h"

#include <cstring>
#include <new>
#include <vector>

namespace xolmhost {
namespace {

constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kBiRgb = 0;

uint32_t U32(const uint8_t* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
void PutU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t Widen5(uint32_t c) { return (c << 3) | (c >> 2); }

// One stored row to 0x00RRGGBB.
void ReadRow(uint16_t bitCount, const uint8_t* src, uint32_t* out, int32_t width) {
  switch (bitCount) {
    case 16:
      for (int32_t x = 0; x < width; ++x, src += 2) {
        const uint32_t v = U16(src);
        out[x] = Widen5((v >> 10) & 0x1F) << 16 | Widen5((v >> 5) & 0x1F) << 8 | Widen5(v & 0x1F);
      }
      return;
    case 24:
      for (int32_t x = 0; x < width; ++x, src += 3) out[x] = uint32_t{src[2]} << 16 | uint32_t{src[1]} << 8 | src[0];
      return;
    default:  // B, G, R, unused: the pixel's word without its top byte
      for (int32_t x = 0; x < width; ++x, src += 4) out[x] = U32(src) & 0xFFFFFFu;
  }
}

}  // namespace

bool ReadDib(const uint8_t* bytes, std::size_t size, RgbImage& image) {
  if (bytes == nullptr || size < kInfoHeaderSize) return false;
  const uint32_t headerSize = U32(bytes);
  const auto width = static_cast<int32_t>(U32(bytes + 4));
  const auto storedHeight = static_cast<int32_t>(U32(bytes + 8));
  const uint16_t planes = U16(bytes + 12);
  const uint16_t bitCount = U16(bytes + 14);
  const uint32_t compression = U32(bytes + 16);
  const uint32_t colorsUsed = U32(bytes + 32);
  if (headerSize < kInfoHeaderSize || planes != 1 || compression != kBiRgb ||
      (bitCount != 16 && bitCount != 24 && bitCount != 32))
    return false;
  // INT32_MIN has no positive counterpart.
  if (width <= 0 || storedHeight == 0 || storedHeight == INT32_MIN) return false;
  const int32_t height = storedHeight < 0 ? -storedHeight : storedHeight;
  if (!PictureSizeAllowed(static_cast<uint32_t>(width), static_cast<uint32_t>(height))) return false;
  const uint64_t pixelsOffset = uint64_t{headerSize} + uint64_t{colorsUsed} * 4;
  const uint64_t stride = (uint64_t{static_cast<uint32_t>(width)} * bitCount + 31) / 32 * 4;
  if (pixelsOffset > size || stride * static_cast<uint32_t>(height) > size - pixelsOffset) return false;

  const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  if (image.pixels.capacity() / 2 > count) std::vector<uint32_t>().swap(image.pixels);
  try {
    image.pixels.resize(count);
  } catch (const std::bad_alloc&) {
    return false;
  }
  image.width = width;
  image.height = height;
  const bool bottomUp = storedHeight > 0;
  for (int32_t y = 0; y < height; ++y) {
    const int32_t stored = bottomUp ? height - 1 - y : y;
    ReadRow(bitCount, bytes + pixelsOffset + stride * static_cast<uint32_t>(stored),
            image.pixels.data() + static_cast<std::size_t>(y) * width, width);
  }
  return true;
}

std::size_t DibSize(const RgbImage& image) {
  return kInfoHeaderSize + std::size_t{4} * static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
}

void WriteDib(const RgbImage& image, uint8_t* bytes) {
  std::memset(bytes, 0, kInfoHeaderSize);
  PutU32(bytes, kInfoHeaderSize);
  PutU32(bytes + 4, static_cast<uint32_t>(image.width));
  PutU32(bytes + 8, static_cast<uint32_t>(image.height));
  bytes[12] = 1;
  bytes[14] = 32;
  const std::size_t stride = static_cast<std::size_t>(image.width) * 4;
  for (int32_t y = 0; y < image.height; ++y) {
    uint8_t* row = bytes + kInfoHeaderSize + stride * static_cast<std::size_t>(image.height - 1 - y);
    const uint32_t* in = image.pixels.data() + static_cast<std::size_t>(y) * image.width;
    for (int32_t x = 0; x < image.width; ++x) PutU32(row + 4 * x, in[x] | 0xFF000000u);
  }
}

}  // namespace xolmhost
