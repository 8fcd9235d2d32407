// An image held in memory while frames are decoded, composed and drawn: 32-bit pixels in the byte
// order A, R, G, B (the order of a 32-bit offscreen world's pixels), rows top to bottom, no padding
// between rows. Decoders produce it; pictures and offscreen worlds are made from it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qtl {

struct PixelImage {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> pixels;  // width * height * 4 bytes

  static constexpr std::size_t kBytesPerPixel = 4;
  std::size_t RowBytes() const noexcept { return static_cast<std::size_t>(width) * kBytesPerPixel; }
  uint8_t* Row(int32_t y) noexcept { return pixels.data() + static_cast<std::size_t>(y) * RowBytes(); }
  const uint8_t* Row(int32_t y) const noexcept {
    return pixels.data() + static_cast<std::size_t>(y) * RowBytes();
  }
};

}  // namespace qtl
