// The pixel formats of offscreen worlds and their conversion to and from rows of A, R, G, B
// bytes. 16-bit pixels widen each 5-bit component by repeating its top bits, so that white
// stays white and a round trip through 16 bits keeps every 5-bit value.
#pragma once

#include <cstdint>

#include "qtlayer/dispatch.h"

namespace qtl {

// Bytes per pixel of a supported format; 0 for any other.
int32_t BytesPerPixel(OSType format) noexcept;
// The format of a NewGWorld depth (16, 24, 32); 0 for any other depth.
OSType FormatOfDepth(int16_t depth) noexcept;
int16_t DepthOfFormat(OSType format) noexcept;

// `count` pixels of `format` at `src` to A, R, G, B bytes at `dst` (alpha 0xFF where the format
// has none), and back.
void RowToARGB(OSType format, const uint8_t* src, uint8_t* dst, int32_t count) noexcept;
void RowFromARGB(OSType format, const uint8_t* src, uint8_t* dst, int32_t count) noexcept;

// The two byte orders of 32-bit pixels in memory: A, R, G, B (worlds, pictures) and B, G, R, A
// (a bitmap's rows, libswscale's output).
enum class PixelOrder { argb, bgra };
// `count` A, R, G, B pixels at `src` as B, G, R, 0xFF at `dst`.
void ArgbRowToBgra(const uint8_t* src, uint8_t* dst, int32_t count) noexcept;

// 5-bit component to 8 bits and back (truncating).
inline uint8_t Widen5(unsigned v) noexcept { return static_cast<uint8_t>((v << 3) | (v >> 2)); }
inline unsigned Narrow8(uint8_t v) noexcept { return v >> 3; }

}  // namespace qtl
