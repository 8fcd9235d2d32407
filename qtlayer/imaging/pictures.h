// Pictures: a handle that holds one bitmap of 32-bit pixels at the picture's own size. The block
// starts with the public Picture record (size and frame); the pixels follow it in the byte order
// A, R, G, B, rows top to bottom without padding.
#pragma once

#include <cstdint>

#include "qtlayer/dispatch.h"

namespace qtl {

// The pixels of a live picture, valid until the picture is killed.
struct PictureBitmap {
  int32_t width = 0;
  int32_t height = 0;
  const uint8_t* pixels = nullptr;  // width * 4 bytes per row
};

// A new picture of that size whose pixels the caller fills in through *pixels; null (MemError
// memFullErr, or paramErr for an empty size or one wider or taller than a 16-bit frame) when
// none can be made. The caller owns it and disposes of it with KillPicture.
PicHandle NewBlankPicture(int32_t width, int32_t height, uint8_t** pixels) noexcept;

// The bitmap of a picture this library made; false for null, dead or foreign handles and for
// blocks whose size does not match their frame.
bool ReadPicture(PicHandle picture, PictureBitmap* bitmap) noexcept;

void QTL_CALL KillPicture(PicHandle picture) noexcept;

}  // namespace qtl
