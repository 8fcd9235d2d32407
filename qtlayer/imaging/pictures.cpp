#include "qtlayer/imaging/pictures.h"

#include <cstring>

#include "qtlayer/core/errors.h"
#include "qtlayer/core/handles.h"

namespace qtl {
namespace {

// Marks a block laid out by this file: the frame is followed by this tag, then the pixels.
constexpr uint16_t kBitmapTag = 0x009A;
constexpr std::size_t kTagOffset = sizeof(Picture);
constexpr std::size_t kPixelsOffset = 16;  // keeps the rows 16-byte aligned for the scaler
static_assert(sizeof(Picture) == 10 && kTagOffset + sizeof(kBitmapTag) <= kPixelsOffset);

constexpr int32_t kMaxSide = 0x7FFF;  // a frame's coordinates are 16-bit

}  // namespace

PicHandle NewBlankPicture(int32_t width, int32_t height, uint8_t** pixels) noexcept {
  *pixels = nullptr;
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) {
    SetMemError(paramErr);
    return nullptr;
  }
  const uint64_t size = kPixelsOffset + uint64_t{4} * static_cast<uint32_t>(width) * static_cast<uint32_t>(height);
  if (size > static_cast<uint64_t>(kMaxHandleSize)) {
    SetMemError(memFullErr);
    return nullptr;
  }
  Handle h = NewHandle(static_cast<Size>(size));
  if (h == nullptr) return nullptr;
  Picture header{};
  header.picSize = static_cast<int16_t>(size & 0xFFFF);
  header.picFrame = Rect{0, 0, static_cast<int16_t>(height), static_cast<int16_t>(width)};
  std::memcpy(*h, &header, sizeof header);
  std::memcpy(*h + kTagOffset, &kBitmapTag, sizeof kBitmapTag);
  *pixels = reinterpret_cast<uint8_t*>(*h + kPixelsOffset);
  return reinterpret_cast<PicHandle>(h);
}

bool ReadPicture(PicHandle picture, PictureBitmap* bitmap) noexcept {
  Handle h = reinterpret_cast<Handle>(picture);
  if (!IsLiveHandle(h)) return false;
  const Size size = GetHandleSize(h);
  if (size < static_cast<Size>(kPixelsOffset)) return false;
  Picture header;
  uint16_t tag;
  std::memcpy(&header, *h, sizeof header);
  std::memcpy(&tag, *h + kTagOffset, sizeof tag);
  const Rect& frame = header.picFrame;
  const int32_t width = frame.right - frame.left;
  const int32_t height = frame.bottom - frame.top;
  if (tag != kBitmapTag || frame.top != 0 || frame.left != 0 || width <= 0 || height <= 0) return false;
  if (static_cast<uint64_t>(size) != kPixelsOffset + uint64_t{4} * static_cast<uint32_t>(width) *
                                                        static_cast<uint32_t>(height))
    return false;
  bitmap->width = width;
  bitmap->height = height;
  bitmap->pixels = reinterpret_cast<const uint8_t*>(*h + kPixelsOffset);
  return true;
}

void QTL_CALL KillPicture(PicHandle picture) noexcept {
  PictureBitmap bitmap;
  if (!ReadPicture(picture, &bitmap)) {
    SetMemError(picture == nullptr ? nilHandleErr : memWZErr);
    return;
  }
  DisposeHandle(reinterpret_cast<Handle>(picture));
}

}  // namespace qtl
