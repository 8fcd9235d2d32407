// Whole image files made from 32-bit pixels, one encoder per format. The pixels are rows of
// A, R, G, B bytes (the order of a 32-bit offscreen world and of a picture's bitmap) and are
// taken as opaque: every file holds 8-bit R, G, B. PNG, JPEG, TIFF, GIF and WebP go through the
// field's libraries; BMP, Targa, PICT and QuickTime Image are plain layouts written here. Each
// encoder replaces `out` with the file's bytes and returns false when it cannot make them (the
// library failed, or the picture is too large for the format).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qtl {

// Pixels the encoders read without copying them: `rowBytes` apart, at least width * 4 each.
struct ImageView {
  int32_t width = 0;
  int32_t height = 0;
  const uint8_t* pixels = nullptr;
  size_t rowBytes = 0;
  const uint8_t* Row(int32_t y) const noexcept { return pixels + static_cast<size_t>(y) * rowBytes; }
};

using ImageBytes = std::vector<uint8_t>;

// libpng at zlib's default compression level, adaptive filters.
bool EncodePng(const ImageView& image, ImageBytes& out);
// libjpeg-turbo at a quality of 1 (smallest) to 100 (best), 4:2:0 below 90 and 4:4:4 from there.
bool EncodeJpeg(const ImageView& image, int quality, ImageBytes& out);
// libtiff: one RGB image, LZW with the horizontal predictor.
bool EncodeTiff(const ImageView& image, ImageBytes& out);
// giflib, with a palette of up to 256 colours made by libavfilter's palettegen and the pixels
// mapped onto it by paletteuse (error diffusion when `dither`, nearest colour otherwise).
bool EncodeGif(const ImageView& image, bool dither, ImageBytes& out);
// libwebp: lossless, or lossy at a quality of 0 to 100.
bool EncodeWebp(const ImageView& image, bool lossless, int quality, ImageBytes& out);
// Windows bitmap: 24-bit bottom-up rows.
bool EncodeBmp(const ImageView& image, ImageBytes& out);
// Targa: uncompressed 24-bit true colour, rows top-down.
bool EncodeTarga(const ImageView& image, ImageBytes& out);
// A picture file: the 512-byte header and one packed direct bitmap (DirectBitsRect); at most
// 4095 pixels wide (the row byte count must stay below 0x4000).
bool EncodePict(const ImageView& image, ImageBytes& out);
// A QuickTime Image file: an 'idsc' image description and an 'idat' atom holding PNG data.
bool EncodeQuickTimeImage(const ImageView& image, ImageBytes& out);

}  // namespace qtl
