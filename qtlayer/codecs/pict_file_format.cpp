// A picture file: 512 zero bytes, the extended version 2 picture header, a clip region and one
// DirectBitsRect of 32-bit pixels packed per scanline as R, G and B planes with PackBits.
#include "qtlayer/codecs/image_encoders.h"

namespace qtl {
namespace {

constexpr size_t kFileHeaderSize = 512;
constexpr int32_t kMaxWidth = 4095;       // 4 * width must stay below 0x4000
constexpr int32_t kMaxHeight = 0x7FFF;    // a 16-bit rectangle
constexpr uint32_t kResolution = 0x00480000;  // 72 dpi, 16.16
constexpr size_t kUnpackedBelow = 8;      // rows of fewer bytes are stored as they are
constexpr size_t kByteCountWordAbove = 250;  // longer rows count their packed bytes in 16 bits
constexpr size_t kPlanesCountedInWordAbove = 200;  // ImageMagick's reading of that rule
constexpr size_t kMaxPackBitsRun = 128;

enum : uint16_t {
  kOpClip = 0x0001,
  kOpVersion = 0x0011,
  kOpDefHilite = 0x001E,
  kOpDirectBitsRect = 0x009A,
  kOpEndPic = 0x00FF,
  kOpHeader = 0x0C00,
  kVersion2 = 0x02FF,
  kExtendedHeader = 0xFFFE,
  kPixMapFlag = 0x8000,
  kPackPlanes = 4,
  kDirectPixels = 16,
  kSrcCopy = 0,
};

struct Writer {
  ImageBytes& out;
  void U8(uint32_t v) { out.push_back(static_cast<uint8_t>(v)); }
  void U16(uint32_t v) {
    U8(v >> 8);
    U8(v);
  }
  void U32(uint32_t v) {
    U16(v >> 16);
    U16(v);
  }
  void Frame(int32_t width, int32_t height) {  // top, left, bottom, right
    U16(0), U16(0), U16(static_cast<uint32_t>(height)), U16(static_cast<uint32_t>(width));
  }
};

// PackBits: runs of three or more equal bytes as a repeat, everything else as literals.
void PackBits(const uint8_t* in, size_t count, ImageBytes& out) {
  size_t at = 0;
  while (at < count) {
    size_t run = 1;
    while (at + run < count && run < kMaxPackBitsRun && in[at + run] == in[at]) ++run;
    if (run >= 3) {
      out.push_back(static_cast<uint8_t>(257 - run));
      out.push_back(in[at]);
      at += run;
      continue;
    }
    size_t literal = 0;
    while (at + literal < count && literal < kMaxPackBitsRun) {
      const size_t next = at + literal;
      if (next + 2 < count && in[next] == in[next + 1] && in[next] == in[next + 2]) break;
      ++literal;
    }
    out.push_back(static_cast<uint8_t>(literal - 1));
    out.insert(out.end(), in + at, in + at + literal);
    at += literal;
  }
}

// Three planes (R, G, B), or four (A, R, G, B) where three would mislead a reader. The format
// decides by the row bytes (4 * width) whether a row is packed (8 bytes and more) and whether
// its byte count takes 16 bits (above 250); ImageMagick decides both by the bytes of the
// unpacked planes. Four planes make the two agree where three do not (widths 2 and 63 to 66),
// and a one-pixel row, stored unpacked, reads right only as A, R, G, B.
uint16_t ComponentsFor(int32_t width) {
  const size_t rowBytes = 4 * static_cast<size_t>(width), planes = 3 * static_cast<size_t>(width);
  const bool agree = (rowBytes < kUnpackedBelow) == (planes < kUnpackedBelow) &&
                     (rowBytes > kByteCountWordAbove) == (planes > kPlanesCountedInWordAbove);
  return width > 1 && agree ? 3 : 4;
}

void PixMapRecord(Writer& w, int32_t width, int32_t height, uint16_t components) {
  w.U32(0x000000FF);  // base address: direct pixels follow
  w.U16(kPixMapFlag | static_cast<uint32_t>(4 * width));
  w.Frame(width, height);
  w.U16(0);  // version
  w.U16(kPackPlanes);
  w.U32(0);  // packed size
  w.U32(kResolution);
  w.U32(kResolution);
  w.U16(kDirectPixels);
  w.U16(32);  // bits per pixel
  w.U16(components);
  w.U16(8);  // bits per component
  w.U32(0), w.U32(0), w.U32(0);  // plane bytes, colour table, reserved
}

void PixelData(Writer& w, const ImageView& image, uint16_t components) {
  const size_t width = static_cast<size_t>(image.width);
  const size_t rowBytes = 4 * width;
  std::vector<uint8_t> planes(components * width);
  ImageBytes packed;
  for (int32_t y = 0; y < image.height; ++y) {
    const uint8_t* argb = image.Row(y);
    const size_t skipAlpha = components == 4 ? 0 : 1;
    for (size_t c = 0; c < components; ++c)
      for (size_t x = 0; x < width; ++x) planes[c * width + x] = argb[4 * x + c + skipAlpha];
    if (rowBytes < kUnpackedBelow) {
      w.out.insert(w.out.end(), planes.begin(), planes.end());
      continue;
    }
    packed.clear();
    PackBits(planes.data(), planes.size(), packed);
    if (rowBytes > kByteCountWordAbove) w.U16(static_cast<uint32_t>(packed.size()));
    else w.U8(static_cast<uint32_t>(packed.size()));
    w.out.insert(w.out.end(), packed.begin(), packed.end());
  }
}

}  // namespace

bool EncodePict(const ImageView& image, ImageBytes& out) {
  if (image.width > kMaxWidth || image.height > kMaxHeight) return false;
  const uint16_t components = ComponentsFor(image.width);
  out.assign(kFileHeaderSize, 0);
  Writer w{out};
  w.U16(0);  // picture size, patched below
  w.Frame(image.width, image.height);
  w.U16(kOpVersion), w.U16(kVersion2);
  w.U16(kOpHeader);
  w.U16(kExtendedHeader), w.U16(0);
  w.U32(kResolution), w.U32(kResolution);
  w.Frame(image.width, image.height);
  w.U32(0);
  w.U16(kOpDefHilite);
  w.U16(kOpClip), w.U16(10), w.Frame(image.width, image.height);
  w.U16(kOpDirectBitsRect);
  PixMapRecord(w, image.width, image.height, components);
  w.Frame(image.width, image.height);  // source
  w.Frame(image.width, image.height);  // destination
  w.U16(kSrcCopy);
  PixelData(w, image, components);
  if (out.size() % 2 != 0) w.U8(0);
  w.U16(kOpEndPic);
  const size_t pictureSize = out.size() - kFileHeaderSize;
  out[kFileHeaderSize] = static_cast<uint8_t>(pictureSize >> 8);
  out[kFileHeaderSize + 1] = static_cast<uint8_t>(pictureSize);
  return true;
}

}  // namespace qtl
