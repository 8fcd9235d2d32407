// The two plain bitmap files, both of 24-bit B, G, R rows: a Windows BMP (rows bottom-up) and a
// Targa file (rows top-down, which readers that keep the file's row order show upright too).
#include "qtlayer/codecs/image_encoders.h"

namespace qtl {
namespace {

void PutLE16(uint8_t* at, uint32_t v) {
  at[0] = static_cast<uint8_t>(v);
  at[1] = static_cast<uint8_t>(v >> 8);
}
void PutLE32(uint8_t* at, uint32_t v) {
  PutLE16(at, v);
  PutLE16(at + 2, v >> 16);
}

// Appends the rows as B, G, R, each padded with zeros to `rowBytes`, bottom row first or top
// row first.
void AppendBgrRows(const ImageView& image, size_t rowBytes, bool bottomUp, ImageBytes& out) {
  size_t at = out.size();
  out.resize(at + rowBytes * static_cast<size_t>(image.height), 0);
  for (int32_t i = 0; i < image.height; ++i, at += rowBytes) {
    const int32_t y = bottomUp ? image.height - 1 - i : i;
    const uint8_t* in = image.Row(y);
    uint8_t* row = out.data() + at;
    for (int32_t x = 0; x < image.width; ++x, in += 4, row += 3) {
      row[0] = in[3];
      row[1] = in[2];
      row[2] = in[1];
    }
  }
}

constexpr size_t kBmpHeaderSize = 14 + 40;
constexpr uint32_t kPixelsPerMeter = 2835;  // 72 dpi
constexpr size_t kTargaHeaderSize = 18;
constexpr uint8_t kTargaTrueColour = 2;
constexpr uint8_t kTargaTopLeft = 0x20;

}  // namespace

bool EncodeBmp(const ImageView& image, ImageBytes& out) {
  const size_t rowBytes = (static_cast<size_t>(image.width) * 3 + 3) & ~size_t{3};
  const uint64_t fileSize = kBmpHeaderSize + uint64_t{rowBytes} * static_cast<uint64_t>(image.height);
  if (fileSize > UINT32_MAX) return false;
  out.assign(kBmpHeaderSize, 0);
  uint8_t* h = out.data();
  h[0] = 'B';
  h[1] = 'M';
  PutLE32(h + 2, static_cast<uint32_t>(fileSize));
  PutLE32(h + 10, kBmpHeaderSize);
  PutLE32(h + 14, 40);
  PutLE32(h + 18, static_cast<uint32_t>(image.width));
  PutLE32(h + 22, static_cast<uint32_t>(image.height));  // positive: bottom-up
  PutLE16(h + 26, 1);
  PutLE16(h + 28, 24);
  PutLE32(h + 34, static_cast<uint32_t>(fileSize - kBmpHeaderSize));
  PutLE32(h + 38, kPixelsPerMeter);
  PutLE32(h + 42, kPixelsPerMeter);
  AppendBgrRows(image, rowBytes, true, out);
  return true;
}

bool EncodeTarga(const ImageView& image, ImageBytes& out) {
  if (image.width > 0xFFFF || image.height > 0xFFFF) return false;
  out.assign(kTargaHeaderSize, 0);
  uint8_t* h = out.data();
  h[2] = kTargaTrueColour;
  PutLE16(h + 12, static_cast<uint32_t>(image.width));
  PutLE16(h + 14, static_cast<uint32_t>(image.height));
  h[16] = 24;  // bits per pixel
  h[17] = kTargaTopLeft;  // no alpha bits
  AppendBgrRows(image, static_cast<size_t>(image.width) * 3, false, out);
  return true;
}

}  // namespace qtl
