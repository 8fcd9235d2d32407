#include "qtlayer/codecs/image_encoders.h"

#include <cstring>

#include <webp/encode.h>

namespace qtl {

bool EncodeWebp(const ImageView& image, bool lossless, int quality, ImageBytes& out) {
  out.clear();
  if (image.width > WEBP_MAX_DIMENSION || image.height > WEBP_MAX_DIMENSION) return false;
  const size_t rowBytes = static_cast<size_t>(image.width) * 3;
  std::vector<uint8_t> rgb(rowBytes * static_cast<size_t>(image.height));
  for (int32_t y = 0; y < image.height; ++y) {
    const uint8_t* in = image.Row(y);
    uint8_t* row = rgb.data() + rowBytes * static_cast<size_t>(y);
    for (int32_t x = 0; x < image.width; ++x) std::memcpy(row + 3 * x, in + 4 * x + 1, 3);
  }
  uint8_t* encoded = nullptr;
  const int stride = static_cast<int>(rowBytes);
  const size_t size = lossless ? WebPEncodeLosslessRGB(rgb.data(), image.width, image.height, stride, &encoded)
                               : WebPEncodeRGB(rgb.data(), image.width, image.height, stride,
                                               static_cast<float>(quality), &encoded);
  struct FreeEncoded {
    uint8_t* p;
    ~FreeEncoded() { WebPFree(p); }
  } owned{encoded};
  if (size == 0) return false;
  out.assign(encoded, encoded + size);
  return true;
}

}  // namespace qtl
