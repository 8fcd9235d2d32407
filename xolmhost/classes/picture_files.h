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

// The image in a PNG or JPEG file (told apart by their signatures); false for anything else,
// for a damaged file, and for images wider or taller than 32767 pixels.
bool ReadImageFile(const std::string& path, RgbImage* image);

// Writes the image as an 8-bit RGB PNG under a temporary name, then renames it into place; the
// file at `path` is unchanged when writing fails.
bool WritePngFile(const std::string& path, const RgbImage& image);

}  // namespace xolmhost
