#include "qtlayer/imaging/dib_conversion.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "qtlayer/core/errors.h"
#include "qtlayer/core/handles.h"
#include "qtlayer/imaging/pictures.h"
#include "qtlayer/imaging/pixel_formats.h"

namespace qtl {
namespace {

constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kBiRgb = 0;
constexpr int32_t kPelsPerMeter = 2835;  // 72 dpi
constexpr int32_t kMaxSide = 0x7FFF;

uint32_t ReadU32(const uint8_t* p) noexcept {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}
uint16_t ReadU16(const uint8_t* p) noexcept { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
void WriteU32(uint8_t* p, uint32_t v) noexcept {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void WriteU16(uint8_t* p, uint16_t v) noexcept {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

uint64_t RowStride(int32_t width, int32_t bitCount) noexcept {
  return (uint64_t{static_cast<uint32_t>(width)} * static_cast<uint32_t>(bitCount) + 31) / 32 * 4;
}

// One stored row of a bitmap to A, R, G, B, and back.
void DibRowToARGB(int32_t bitCount, const uint8_t* src, uint8_t* dst, int32_t width) noexcept {
  if (bitCount == 16) {
    for (int32_t x = 0; x < width; ++x, src += 2, dst += 4) {
      const unsigned v = ReadU16(src);
      dst[0] = 0xFF, dst[1] = Widen5((v >> 10) & 0x1F), dst[2] = Widen5((v >> 5) & 0x1F), dst[3] = Widen5(v & 0x1F);
    }
    return;
  }
  const int32_t step = bitCount / 8;
  for (int32_t x = 0; x < width; ++x, src += step, dst += 4) dst[0] = 0xFF, dst[1] = src[2], dst[2] = src[1], dst[3] = src[0];
}

void ARGBToDibRow(int32_t bitCount, const uint8_t* src, uint8_t* dst, int32_t width) noexcept {
  switch (bitCount) {
    case 16:
      for (int32_t x = 0; x < width; ++x, src += 4, dst += 2)
        WriteU16(dst, static_cast<uint16_t>((Narrow8(src[1]) << 10) | (Narrow8(src[2]) << 5) | Narrow8(src[3])));
      return;
    case 24:
      for (int32_t x = 0; x < width; ++x, src += 4, dst += 3) dst[0] = src[3], dst[1] = src[2], dst[2] = src[1];
      return;
    default:
      ArgbRowToBgra(src, dst, width);
  }
}

OSErr Convert(Handle dib, PicHandle* picture) noexcept {
  if (!IsLiveHandle(dib)) return dib == nullptr ? nilHandleErr : memWZErr;
  const uint64_t size = static_cast<uint64_t>(GetHandleSize(dib));
  const auto* bytes = reinterpret_cast<const uint8_t*>(*dib);
  if (size < kInfoHeaderSize) return paramErr;
  const uint32_t headerSize = ReadU32(bytes);
  const auto width = static_cast<int32_t>(ReadU32(bytes + 4));
  const auto storedHeight = static_cast<int32_t>(ReadU32(bytes + 8));
  const uint16_t planes = ReadU16(bytes + 12);
  const uint16_t bitCount = ReadU16(bytes + 14);
  const uint32_t compression = ReadU32(bytes + 16);
  const uint32_t colorsUsed = ReadU32(bytes + 32);
  if (headerSize < kInfoHeaderSize || planes != 1 || compression != kBiRgb ||
      (bitCount != 16 && bitCount != 24 && bitCount != 32))
    return paramErr;
  // INT32_MIN has no positive counterpart; a picture's frame is 16-bit.
  if (width <= 0 || storedHeight == 0 || storedHeight == INT32_MIN) return paramErr;
  const int32_t height = storedHeight < 0 ? -storedHeight : storedHeight;
  if (width > kMaxSide || height > kMaxSide) return paramErr;
  const uint64_t pixelsOffset = uint64_t{headerSize} + uint64_t{colorsUsed} * 4;
  const uint64_t stride = RowStride(width, bitCount);
  if (pixelsOffset > size || stride * static_cast<uint32_t>(height) > size - pixelsOffset) return paramErr;

  uint8_t* pixels;
  PicHandle made = NewBlankPicture(width, height, &pixels);
  if (made == nullptr) return MemError();
  const bool bottomUp = storedHeight > 0;
  for (int32_t y = 0; y < height; ++y) {
    const int32_t stored = bottomUp ? height - 1 - y : y;
    DibRowToARGB(bitCount, bytes + pixelsOffset + stride * static_cast<uint32_t>(stored),
                 pixels + static_cast<std::size_t>(y) * width * 4, width);
  }
  *picture = made;
  return noErr;
}

// A new bitmap of width x height at `depth` with its header written; its rows, `stride` bytes
// apart from `*rows`, are the caller's to fill (top row first when `topDown`, else bottom row
// first). Null with MemError memFullErr when the bitmap does not fit a handle.
Handle NewDIBHandle(int32_t width, int32_t height, int16_t depth, bool topDown, uint8_t** rows) noexcept {
  const uint64_t stride = RowStride(width, depth);
  const uint64_t size = kInfoHeaderSize + stride * static_cast<uint32_t>(height);
  Handle h = size <= static_cast<uint64_t>(kMaxHandleSize) ? NewHandle(static_cast<Size>(size)) : nullptr;
  if (h == nullptr) {
    SetMemError(memFullErr);
    return nullptr;
  }
  auto* bytes = reinterpret_cast<uint8_t*>(*h);
  WriteU32(bytes, kInfoHeaderSize);
  WriteU32(bytes + 4, static_cast<uint32_t>(width));
  WriteU32(bytes + 8, static_cast<uint32_t>(topDown ? -height : height));
  WriteU16(bytes + 12, 1);
  WriteU16(bytes + 14, static_cast<uint16_t>(depth));
  WriteU32(bytes + 16, kBiRgb);
  WriteU32(bytes + 20, static_cast<uint32_t>(stride * static_cast<uint32_t>(height)));
  WriteU32(bytes + 24, kPelsPerMeter);
  WriteU32(bytes + 28, kPelsPerMeter);
  WriteU32(bytes + 32, 0);
  WriteU32(bytes + 36, 0);
  *rows = bytes + kInfoHeaderSize;
  return h;
}

}  // namespace

Handle NewTopDownDIB(int32_t width, int32_t height, uint8_t** rows) noexcept {
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) {
    SetMemError(paramErr);
    return nullptr;
  }
  return NewDIBHandle(width, height, 32, true, rows);
}

OSErr NewTopDownDIBFromPicture(PicHandle picture, Handle* dib) noexcept {
  *dib = nullptr;
  PictureBitmap bitmap;
  if (!ReadPicture(picture, &bitmap)) return paramErr;
  uint8_t* rows = nullptr;
  Handle h = NewTopDownDIB(bitmap.width, bitmap.height, &rows);
  if (h == nullptr) return MemError();
  const std::size_t rowBytes = static_cast<std::size_t>(bitmap.width) * 4;
  for (int32_t y = 0; y < bitmap.height; ++y)
    ArgbRowToBgra(bitmap.pixels + y * rowBytes, rows + y * rowBytes, bitmap.width);
  *dib = h;
  return noErr;
}

OSErr QTL_CALL NewPictureFromDIB(Handle dib, PicHandle* picture) noexcept {
  if (picture == nullptr) return paramErr;
  *picture = nullptr;
  const OSErr err = Convert(dib, picture);
  SetMoviesError(err);
  return err;
}

OSErr QTL_CALL NewDIBFromPicture(PicHandle picture, int16_t depth, Handle* dib) noexcept {
  if (dib == nullptr) return paramErr;
  *dib = nullptr;
  PictureBitmap bitmap;
  if ((depth != 16 && depth != 24 && depth != 32) || !ReadPicture(picture, &bitmap)) {
    SetMoviesError(paramErr);
    return paramErr;
  }
  uint8_t* rows = nullptr;
  Handle h = NewDIBHandle(bitmap.width, bitmap.height, depth, false, &rows);
  if (h == nullptr) {
    SetMoviesError(memFullErr);
    return memFullErr;
  }
  // Every byte is written: the header's unused fields above, the rows' padding as zeros here.
  const uint64_t stride = RowStride(bitmap.width, depth);
  const std::size_t used = static_cast<std::size_t>(bitmap.width) * static_cast<std::size_t>(depth / 8);
  for (int32_t y = 0; y < bitmap.height; ++y) {
    const int32_t stored = bitmap.height - 1 - y;  // bottom-up
    uint8_t* row = rows + stride * static_cast<uint32_t>(stored);
    ARGBToDibRow(depth, bitmap.pixels + static_cast<std::size_t>(y) * bitmap.width * 4, row, bitmap.width);
    std::memset(row + used, 0, static_cast<std::size_t>(stride) - used);
  }
  *dib = h;
  SetMoviesError(noErr);
  return noErr;
}

}  // namespace qtl
