// The image codecs the library implements itself: uncompressed 'raw ' pixels at depths 16, 24 and
// 32, PNG over libpng and JPEG over libjpeg-turbo. Each works on one sample's bytes and a
// PixelImage, so that frames of movies, image import and (later) compression share them. Every
// other codec goes through libavcodec (av_video_decoder.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "qtlayer/imaging/pixel_image.h"

namespace qtl {

// Decodes `size` bytes of uncompressed pixels of `width` x `height` at `depth` bits (16: big-endian
// 1-5-5-5, 24: R G B, 32: A R G B), rows top to bottom. Rows may be padded: the row length is
// the sample size divided by the height when that divides and holds a row, else the row rounded
// up to an even byte count. False when the depth is not one of these or the bytes are too few.
bool DecodeRawPixels(const uint8_t* bytes, size_t size, int32_t width, int32_t height, int depth,
                     PixelImage& image);

// Decodes a PNG or JPEG file image. Any bit depth and colour type becomes 8-bit A, R, G, B (opaque
// where the file has no alpha). False for data that does not decode or is not wholly present.
bool DecodePng(const uint8_t* bytes, size_t size, PixelImage& image);
bool DecodeJpeg(const uint8_t* bytes, size_t size, PixelImage& image);

// The largest picture the decoders accept, per side and in pixels, so that a hostile header cannot
// ask for gigabytes.
inline constexpr int32_t kMaxImageSide = 16384;
inline constexpr int64_t kMaxImagePixels = int64_t{1} << 26;
// Whether a width and height are a picture the library will hold.
bool IsAcceptableImageSize(int64_t width, int64_t height);

}  // namespace qtl
