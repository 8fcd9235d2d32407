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

}  // namespace qtl
