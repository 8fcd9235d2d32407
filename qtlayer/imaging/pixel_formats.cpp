#include "qtlayer/imaging/pixel_formats.h"

#include <cstring>

namespace qtl {

int32_t BytesPerPixel(OSType format) noexcept {
  switch (format) {
    case k16BE555PixelFormat: return 2;
    case k24RGBPixelFormat:
    case k24BGRPixelFormat: return 3;
    case k32ARGBPixelFormat: return 4;
    default: return 0;
  }
}

OSType FormatOfDepth(int16_t depth) noexcept {
  switch (depth) {
    case 16: return k16BE555PixelFormat;
    case 24: return k24RGBPixelFormat;
    case 32: return k32ARGBPixelFormat;
    default: return 0;
  }
}

int16_t DepthOfFormat(OSType format) noexcept {
  return static_cast<int16_t>(BytesPerPixel(format) * 8);
}

void RowToARGB(OSType format, const uint8_t* src, uint8_t* dst, int32_t count) noexcept {
  switch (format) {
    case k32ARGBPixelFormat:
      std::memcpy(dst, src, static_cast<std::size_t>(count) * 4);
      return;
    case k24RGBPixelFormat:
      for (int32_t i = 0; i < count; ++i, src += 3, dst += 4) {
        dst[0] = 0xFF, dst[1] = src[0], dst[2] = src[1], dst[3] = src[2];
      }
      return;
    case k24BGRPixelFormat:
      for (int32_t i = 0; i < count; ++i, src += 3, dst += 4) {
        dst[0] = 0xFF, dst[1] = src[2], dst[2] = src[1], dst[3] = src[0];
      }
      return;
    case k16BE555PixelFormat:
      for (int32_t i = 0; i < count; ++i, src += 2, dst += 4) {
        const unsigned v = (unsigned{src[0]} << 8) | src[1];
        dst[0] = 0xFF;
        dst[1] = Widen5((v >> 10) & 0x1F);
        dst[2] = Widen5((v >> 5) & 0x1F);
        dst[3] = Widen5(v & 0x1F);
      }
      return;
    default:
      return;
  }
}

void RowFromARGB(OSType format, const uint8_t* src, uint8_t* dst, int32_t count) noexcept {
  switch (format) {
    case k32ARGBPixelFormat:
      std::memcpy(dst, src, static_cast<std::size_t>(count) * 4);
      return;
    case k24RGBPixelFormat:
      for (int32_t i = 0; i < count; ++i, src += 4, dst += 3) {
        dst[0] = src[1], dst[1] = src[2], dst[2] = src[3];
      }
      return;
    case k24BGRPixelFormat:
      for (int32_t i = 0; i < count; ++i, src += 4, dst += 3) {
        dst[0] = src[3], dst[1] = src[2], dst[2] = src[1];
      }
      return;
    case k16BE555PixelFormat:
      for (int32_t i = 0; i < count; ++i, src += 4, dst += 2) {
        const unsigned v = (Narrow8(src[1]) << 10) | (Narrow8(src[2]) << 5) | Narrow8(src[3]);
        dst[0] = static_cast<uint8_t>(v >> 8);
        dst[1] = static_cast<uint8_t>(v);
      }
      return;
    default:
      return;
  }
}

void ArgbRowToBgra(const uint8_t* src, uint8_t* dst, int32_t count) noexcept {
  // A word at a time, in a form the compiler vectorizes.
  for (int32_t x = 0; x < count; ++x, src += 4, dst += 4) {
    uint32_t v;
    std::memcpy(&v, src, 4);
    v = (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | 0xFF000000u;
    std::memcpy(dst, &v, 4);
  }
}

}  // namespace qtl
