// Drawing an image of A, R, G, B pixels into a rectangle of a pixel map, scaled to fill it:
// libswscale's area filter when either side shrinks, its bilinear filter when both grow, and a
// plain copy (with the format conversion) when the sizes match. The rectangle is clipped to the
// map's bounds.
#pragma once

#include <cstdint>

#include "qtlayer/dispatch.h"

struct QTLPixMap;

namespace qtl {

struct ArgbPixels {
  const uint8_t* data = nullptr;
  int32_t rowBytes = 0;
  int32_t width = 0;
  int32_t height = 0;
};

// `source` scaled to width x height at `out` (rows `outRowBytes` apart) with the filters above;
// false when the scaler cannot be had.
bool ScaleArgb(const ArgbPixels& source, uint8_t* out, int32_t outRowBytes, int32_t width, int32_t height) noexcept;

// noErr, paramErr for an empty source, memFullErr when the scaler or its buffer cannot be had.
OSErr DrawScaled(const ArgbPixels& source, QTLPixMap& target, const Rect& dstRect) noexcept;

}  // namespace qtl
