#include "qtlayer/imaging/scaling.h"

#include <algorithm>
#include <cstddef>
#include <vector>

extern "C" {
#include <libswscale/swscale.h>
}

#include "qtlayer/imaging/pixel_formats.h"
#include "qtlayer/imaging/quickdraw.h"

namespace qtl {
namespace {

constexpr AVPixelFormat kScalerFormat = AV_PIX_FMT_ARGB;
// Full chroma in and out: the scaler then keeps every pixel's colour instead of averaging the
// colour of neighbouring pixels in pairs (and runs faster for RGB to RGB).
constexpr int kFullChroma = SWS_FULL_CHR_H_INT | SWS_FULL_CHR_H_INP;

constexpr uint64_t kMaxBufferBytes = 0x40000000;

// One scaler, kept between calls: drawing the same sizes again reuses its filters.
SwsContext* Scaler(const ArgbPixels& source, int32_t width, int32_t height) noexcept {
  static SwsContext* cached = nullptr;
  const bool enlarging = width >= source.width && height >= source.height;
  const int flags = (enlarging ? SWS_BILINEAR : SWS_AREA) | kFullChroma;
  cached = sws_getCachedContext(cached, source.width, source.height, kScalerFormat, width, height,
                                kScalerFormat, flags, nullptr, nullptr, nullptr);
  return cached;
}

uint8_t* PixelAt(QTLPixMap& map, int32_t x, int32_t y) noexcept {
  return map.baseAddr + static_cast<std::ptrdiff_t>(y - map.bounds.top) * map.rowBytes +
         static_cast<std::ptrdiff_t>(x - map.bounds.left) * BytesPerPixel(map.format);
}

}  // namespace

bool ScaleArgb(const ArgbPixels& source, uint8_t* out, int32_t outRowBytes, int32_t width, int32_t height) noexcept {
  SwsContext* scaler = Scaler(source, width, height);
  if (scaler == nullptr) return false;
  const uint8_t* const srcPlanes[4] = {source.data, nullptr, nullptr, nullptr};
  const int srcStrides[4] = {source.rowBytes, 0, 0, 0};
  uint8_t* const dstPlanes[4] = {out, nullptr, nullptr, nullptr};
  const int dstStrides[4] = {outRowBytes, 0, 0, 0};
  return sws_scale(scaler, srcPlanes, srcStrides, 0, source.height, dstPlanes, dstStrides) == height;
}

OSErr DrawScaled(const ArgbPixels& source, QTLPixMap& target, const Rect& dstRect) noexcept {
  if (source.data == nullptr || source.width <= 0 || source.height <= 0) return paramErr;
  const int32_t width = int32_t{dstRect.right} - dstRect.left;
  const int32_t height = int32_t{dstRect.bottom} - dstRect.top;
  const Rect& b = target.bounds;
  const int32_t top = std::max(dstRect.top, b.top), bottom = std::min(dstRect.bottom, b.bottom);
  const int32_t left = std::max(dstRect.left, b.left), right = std::min(dstRect.right, b.right);
  if (width <= 0 || height <= 0 || top >= bottom || left >= right) return noErr;

  // The scaled image: straight into a 32-bit map that holds the whole rectangle, else a buffer.
  ArgbPixels scaled = source;
  std::vector<uint8_t> buffer;
  if (width != source.width || height != source.height) {
    const bool direct = target.format == k32ARGBPixelFormat && top == dstRect.top &&
                        bottom == dstRect.bottom && left == dstRect.left && right == dstRect.right;
    if (direct) {
      return ScaleArgb(source, PixelAt(target, left, top), target.rowBytes, width, height) ? noErr
                                                                                         : memFullErr;
    }
    const uint64_t bytes = uint64_t{4} * static_cast<uint32_t>(width) * static_cast<uint32_t>(height);
    if (bytes > kMaxBufferBytes) return memFullErr;
    try {
      buffer.resize(static_cast<std::size_t>(bytes));
    } catch (...) {
      return memFullErr;
    }
    if (!ScaleArgb(source, buffer.data(), width * 4, width, height)) return memFullErr;
    scaled = ArgbPixels{buffer.data(), width * 4, width, height};
  }
  for (int32_t y = top; y < bottom; ++y) {
    const uint8_t* row = scaled.data + static_cast<std::size_t>(y - dstRect.top) * scaled.rowBytes +
                         static_cast<std::size_t>(left - dstRect.left) * 4;
    RowFromARGB(target.format, row, PixelAt(target, left, y), right - left);
  }
  return noErr;
}

}  // namespace qtl
