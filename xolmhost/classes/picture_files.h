// Image files for the host's pictures: PNG and JPEG read through libpng and libjpeg-turbo, PNG
// written through libpng. Pixels are 0x00RRGGBB, rows top to bottom.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace xolmhost {

struct RgbImage {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint32_t> pixels;
};

// The largest picture the host holds: 32767 pixels a side, and 2^26 pixels (256 MB) in all, so
// that an image file or bitmap declaring a huge size is refused before anything is allocated.
inline constexpr int32_t kMaxPictureSide = 0x7FFF;
inline constexpr uint64_t kMaxPicturePixels = uint64_t{1} << 26;
inline bool PictureSizeAllowed(uint64_t width, uint64_t height) {
  return width >= 1 && height >= 1 && width <= kMaxPictureSide && height <= kMaxPictureSide &&
         width * height <= kMaxPicturePixels;
}

// The image in a PNG or JPEG file (told apart by their signatures); false for anything else,
// for a damaged file, for a size PictureSizeAllowed refuses, for CMYK JPEG, and when there is
// no memory for the pixels. Transparent PNG pixels are composited over white (the colour of a
// new picture) in linear light; 16-bit and gamma-tagged PNG (gAMA) are converted to 8-bit sRGB;
// a JPEG's EXIF orientation is applied, as viewers apply it.
bool ReadImageFile(const std::string& path, RgbImage* image);

// Writes the image as an 8-bit RGB PNG under a temporary name, then renames it into place; the
// file at `path` is unchanged when writing fails.
bool WritePngFile(const std::string& path, const RgbImage& image);

}  // namespace xolmhost
