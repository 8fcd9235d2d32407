// Drawing into the current port: pictures (DrawPicture) and the pixels of another pixel map
// (CopyBits), each scaled to fill the destination rectangle.
#pragma once

#include "qtlayer/dispatch.h"

namespace qtl {

// Draws the picture into dstRect of the current port. GetMoviesError: paramErr for a picture
// this library did not make or when no port is current.
void QTL_CALL DrawPicture(PicHandle myPicture, const Rect* dstRect) noexcept;

// Copies srcRect of one pixel map into dstRect of another (or the same), scaled; srcRect must
// lie inside the source's bounds. Every transfer mode copies; the mask region is not used.
void QTL_CALL CopyBits(PixMapHandle srcBits, PixMapHandle dstBits, const Rect* srcRect,
                       const Rect* dstRect, int16_t mode, void* maskRgn) noexcept;

}  // namespace qtl
