#include "qtlayer/effect_renderer.h"

#include <algorithm>
#include <cstring>

#include "qtlayer/core/atom_containers.h"
#include "qtlayer/imaging/pixel_formats.h"
#include "qtlayer/imaging/quickdraw.h"
#include "qtlayer/imaging/scaling.h"

namespace qtl {
namespace {

constexpr OSType kDissolve = QTL_FOUR_CC('d', 's', 'l', 'v');
constexpr OSType kSmpteTypes[] = {QTL_FOUR_CC('s', 'm', 'p', 't'), QTL_FOUR_CC('s', 'm', 'p', '2'),
                                  QTL_FOUR_CC('s', 'm', 'p', '3'), QTL_FOUR_CC('s', 'm', 'p', '4')};
constexpr OSType kWhat = QTL_FOUR_CC('w', 'h', 'a', 't');
constexpr OSType kSource = QTL_FOUR_CC('s', 'r', 'c', ' ');
constexpr OSType kWipeId = QTL_FOUR_CC('w', 'p', 'I', 'D');
constexpr OSType kRaw = QTL_FOUR_CC('r', 'a', 'w', ' ');

// Blends use weights of 1/256: 0 keeps the first source, 256 gives the second, and 128 is the
// average rounded half up.
constexpr int kFull = 256;

int32_t WidthOf(const QTLPixMap& map) noexcept { return int32_t{map.bounds.right} - map.bounds.left; }
int32_t HeightOf(const QTLPixMap& map) noexcept { return int32_t{map.bounds.bottom} - map.bounds.top; }

// One weight for every byte of a row.
void BlendRow(const uint8_t* a, const uint8_t* b, uint8_t* out, int32_t bytes, int weight) noexcept {
  const auto keep = static_cast<uint16_t>(kFull - weight), take = static_cast<uint16_t>(weight);
  for (int32_t i = 0; i < bytes; ++i)
    out[i] = static_cast<uint8_t>((a[i] * keep + b[i] * take + kFull / 2) >> 8);
}

// A weight per pixel.
template <int kBytes>
void BlendPixels(const uint8_t* a, const uint8_t* b, uint8_t* out, const uint16_t* weight, int32_t pixels) noexcept {
  for (int32_t x = 0; x < pixels; ++x) {
    const uint16_t take = weight[x], keep = static_cast<uint16_t>(kFull - take);
    for (int c = 0; c < kBytes; ++c) {
      const int32_t i = x * kBytes + c;
      out[i] = static_cast<uint8_t>((a[i] * keep + b[i] * take + kFull / 2) >> 8);
    }
  }
}

// The weights of one row of a wipe at progress p: a multiply-add and a clamp per pixel.
void WipeWeights(const float* slope, const float* offset, float p, uint16_t* weight, int32_t pixels) noexcept {
  for (int32_t x = 0; x < pixels; ++x) {
    const float alpha = std::clamp(p * slope[x] + offset[x], 0.0f, 1.0f);
    weight[x] = static_cast<uint16_t>(alpha * kFull + 0.5f);
  }
}

OSType SourceFormat(const ImageDescription& d) noexcept {
  if (d.cType == k24BGRPixelFormat) return k24BGRPixelFormat;
  if (d.cType == kRaw) return FormatOfDepth(d.depth);
  return 0;
}

}  // namespace

bool IsEffectType(OSType type) noexcept {
  return type == kDissolve || std::find(std::begin(kSmpteTypes), std::end(kSmpteTypes), type) != std::end(kSmpteTypes);
}

bool IsEffectPortFormat(OSType format) noexcept {
  return format == k24RGBPixelFormat || format == k24BGRPixelFormat || format == k32ARGBPixelFormat;
}

bool ReadEffectDescription(const uint8_t* bytes, size_t size, EffectDescription* description) noexcept {
  const AtomContainerView view(bytes, size);
  EffectDescription d;
  if (!view.Valid() || !view.LeafValue32(view.FindChild(kParentAtomIsContainer, kWhat, 1), &d.what) ||
      !IsEffectType(d.what))
    return false;
  for (int i = 0; i < 2; ++i)
    if (!view.LeafValue32(view.FindChild(kParentAtomIsContainer, kSource, i + 1), &d.sources[i])) return false;
  uint32_t wipe = 1;
  if (d.what != kDissolve) view.LeafValue32(view.FindChild(kParentAtomIsContainer, kWipeId, 1), &wipe);
  d.wipe = static_cast<int32_t>(wipe);
  *description = d;
  return true;
}

OSErr ConvertEffectSource(const ImageDescription& description, const uint8_t* data, int32_t dataSize,
                          const QTLPixMap& port, EffectFrame* frame) noexcept {
  frame->ready = false;
  const OSType format = SourceFormat(description);
  const int32_t width = description.width, height = description.height, bytes = BytesPerPixel(format);
  if (format == 0 || width <= 0 || height <= 0 || data == nullptr || dataSize <= 0) return paramErr;
  const int32_t rowBytes = dataSize / height;
  if (rowBytes / bytes < width) return paramErr;
  const int32_t portWidth = WidthOf(port), portHeight = HeightOf(port), portBytes = BytesPerPixel(port.format);
  try {
    frame->pixels.resize(static_cast<size_t>(portWidth) * portHeight * portBytes);
    if (width == portWidth && height == portHeight && format == port.format) {
      for (int32_t y = 0; y < height; ++y)
        std::memcpy(&frame->pixels[static_cast<size_t>(y) * width * bytes], data + static_cast<size_t>(y) * rowBytes,
                    static_cast<size_t>(width) * bytes);
    } else {
      std::vector<uint8_t> argb(static_cast<size_t>(width) * height * 4);
      for (int32_t y = 0; y < height; ++y)
        RowToARGB(format, data + static_cast<size_t>(y) * rowBytes, &argb[static_cast<size_t>(y) * width * 4], width);
      QTLPixMap target{frame->pixels.data(), portWidth * portBytes, Rect{0, 0, static_cast<int16_t>(portHeight),
                       static_cast<int16_t>(portWidth)}, port.format, true};
      const OSErr err = DrawScaled(ArgbPixels{argb.data(), width * 4, width, height}, target, target.bounds);
      if (err != noErr) return err;
    }
  } catch (...) {
    return memFullErr;
  }
  frame->ready = true;
  return noErr;
}

OSErr EffectRenderer::Render(const EffectDescription& effect, const EffectFrame& a, const EffectFrame& b, int64_t num,
                             int64_t den, QTLPixMap& port) noexcept {
  const int32_t width = WidthOf(port), height = HeightOf(port), bytes = BytesPerPixel(port.format);
  const size_t frameBytes = static_cast<size_t>(width) * height * bytes;
  if (den <= 0 || !a.ready || !b.ready || a.pixels.size() != frameBytes || b.pixels.size() != frameBytes)
    return paramErr;
  num = std::clamp<int64_t>(num, 0, den);
  const int32_t rowBytes = width * bytes;
  auto row = [&](const EffectFrame& f, int32_t y) { return f.pixels.data() + static_cast<size_t>(y) * rowBytes; };
  auto out = [&](int32_t y) { return port.baseAddr + static_cast<ptrdiff_t>(y) * port.rowBytes; };

  if (num == 0 || num == den) {
    const EffectFrame& whole = num == 0 ? a : b;
    for (int32_t y = 0; y < height; ++y) std::memcpy(out(y), row(whole, y), static_cast<size_t>(rowBytes));
    return noErr;
  }
  if (effect.what == QTL_FOUR_CC('d', 's', 'l', 'v')) {
    const int weight = static_cast<int>((num * kFull + den / 2) / den);
    for (int32_t y = 0; y < height; ++y) BlendRow(row(a, y), row(b, y), out(y), rowBytes, weight);
    return noErr;
  }
  try {
    const int32_t code = IsKnownWipe(effect.wipe) ? effect.wipe : 1;
    if (!map_ || map_->code != code || map_->width != width || map_->height != height)
      map_ = std::make_unique<WipeMap>(MakeWipeMap(code, width, height));
    alpha_.resize(static_cast<size_t>(width));
  } catch (...) {
    map_.reset();
    return memFullErr;
  }
  const float p = static_cast<float>(static_cast<double>(num) / static_cast<double>(den));
  for (int32_t y = 0; y < height; ++y) {
    const size_t first = static_cast<size_t>(y) * width;
    WipeWeights(&map_->slope[first], &map_->offset[first], p, alpha_.data(), width);
    if (bytes == 4) BlendPixels<4>(row(a, y), row(b, y), out(y), alpha_.data(), width);
    else BlendPixels<3>(row(a, y), row(b, y), out(y), alpha_.data(), width);
  }
  return noErr;
}

}  // namespace qtl
