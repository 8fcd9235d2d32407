// Conversions between pictures and Windows device-independent bitmaps: a handle holding a
// BITMAPINFOHEADER, an optional colour table and the rows (BI_RGB at 16 bits 5-5-5, 24 or 32
// bits; bottom-up for a positive height, top-down for a negative one; rows padded to 4 bytes).
// Every size is checked against the handle's: a bitmap whose rows or header do not fit, or that
// has no pixels, is refused with paramErr and never read past.
#pragma once

#include "qtlayer/dispatch.h"

namespace qtl {

// A new picture of the bitmap's pixels; the caller kills it.
OSErr QTL_CALL NewPictureFromDIB(Handle dib, PicHandle* picture) noexcept;

// A new bottom-up bitmap of the picture at depth 16, 24 or 32 (32: B, G, R, 0xFF); the caller
// disposes of the handle.
OSErr QTL_CALL NewDIBFromPicture(PicHandle picture, int16_t depth, Handle* dib) noexcept;

// A new top-down 32-bit bitmap of width x height (1 to 32767 each) whose rows, width * 4 bytes
// of B, G, R, unused, the caller writes at *rows; null with MemError paramErr for a size out of
// range or memFullErr. The caller disposes of the handle.
Handle NewTopDownDIB(int32_t width, int32_t height, uint8_t** rows) noexcept;
// The picture as such a bitmap (the unused bytes 0xFF) at *dib; paramErr for a picture this
// library did not make, memFullErr.
OSErr NewTopDownDIBFromPicture(PicHandle picture, Handle* dib) noexcept;

}  // namespace qtl
