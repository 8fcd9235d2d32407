#include "qtlayer/imaging/drawing.h"

#include <cstddef>
#include <vector>

#include "qtlayer/core/errors.h"
#include "qtlayer/imaging/pictures.h"
#include "qtlayer/imaging/pixel_formats.h"
#include "qtlayer/imaging/quickdraw.h"
#include "qtlayer/imaging/scaling.h"

namespace qtl {

void QTL_CALL DrawPicture(PicHandle myPicture, const Rect* dstRect) noexcept {
  PictureBitmap bitmap;
  QTLPixMap* port = CurrentPixMap();
  if (dstRect == nullptr || port == nullptr || !ReadPicture(myPicture, &bitmap)) {
    SetMoviesError(paramErr);
    return;
  }
  const ArgbPixels source{bitmap.pixels, bitmap.width * 4, bitmap.width, bitmap.height};
  SetMoviesError(DrawScaled(source, *port, *dstRect));
}

void QTL_CALL CopyBits(PixMapHandle srcBits, PixMapHandle dstBits, const Rect* srcRect,
                       const Rect* dstRect, int16_t, void*) noexcept {
  QTLPixMap* src = PixMapOf(srcBits);
  QTLPixMap* dst = PixMapOf(dstBits);
  if (src == nullptr || dst == nullptr || srcRect == nullptr || dstRect == nullptr) {
    SetMoviesError(paramErr);
    return;
  }
  const Rect& r = *srcRect;
  const Rect& b = src->bounds;
  if (r.top < b.top || r.left < b.left || r.bottom > b.bottom || r.right > b.right ||
      r.top >= r.bottom || r.left >= r.right) {
    SetMoviesError(paramErr);
    return;
  }
  const int32_t width = r.right - r.left, height = r.bottom - r.top;
  const int32_t bytesPerPixel = BytesPerPixel(src->format);
  const uint8_t* first = src->baseAddr + static_cast<std::ptrdiff_t>(r.top - b.top) * src->rowBytes +
                         static_cast<std::ptrdiff_t>(r.left - b.left) * bytesPerPixel;
  ArgbPixels source{first, src->rowBytes, width, height};
  // Other formats, and a map copied onto itself, go through a copy in A, R, G, B.
  std::vector<uint8_t> argb;
  if (src->format != k32ARGBPixelFormat || src == dst) {
    try {
      argb.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    } catch (...) {
      SetMoviesError(memFullErr);
      return;
    }
    for (int32_t y = 0; y < height; ++y)
      RowToARGB(src->format, first + static_cast<std::ptrdiff_t>(y) * src->rowBytes,
                argb.data() + static_cast<std::size_t>(y) * width * 4, width);
    source = ArgbPixels{argb.data(), width * 4, width, height};
  }
  SetMoviesError(DrawScaled(source, *dst, *dstRect));
}

}  // namespace qtl
