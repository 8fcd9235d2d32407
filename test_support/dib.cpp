/*
 * Builds uncompressed bitmaps in memory, and damaged variants of one good bitmap. MakeDib writes
 * the header and then the padded rows; HostileDibs copies a 3 by 2 result of it and, for each
 * case, alters one header field or the length, so that a reader's refusal can be traced to one
 * cause.
 */
#include "test_support/dib.h"

namespace xolm::testing {
namespace {

void PutU32(std::string& s, size_t at, uint32_t v) {
  // Low byte first: 0x204080 is stored as 80 40 20 00.
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
}

}  // namespace

std::string MakeDib(const std::vector<uint32_t>& px, int32_t width, int32_t height, int depth, bool topDown) {
  // Bits are rounded up to whole 32-bit units: 3 pixels of 24 bits are 72 bits, so 3 units or 12
  // bytes.
  const size_t stride = (static_cast<size_t>(width) * depth + 31) / 32 * 4;
  std::string dib(40 + stride * height, '\0');
  PutU32(dib, 0, 40);
  PutU32(dib, 4, static_cast<uint32_t>(width));
  // A negative height marks rows stored top to bottom.
  PutU32(dib, 8, static_cast<uint32_t>(topDown ? -height : height));
  dib[12] = 1;
  dib[14] = static_cast<char>(depth);
  for (int y = 0; y < height; ++y) {
    // Bottom-up, the top row is stored last: with height 2, y 0 goes to row 1.
    const int stored = topDown ? y : height - 1 - y;
    for (int x = 0; x < width; ++x) {
      const uint32_t p = px[y * width + x];
      const uint8_t r = p >> 16, g = p >> 8, b = p;
      char* out = &dib[40 + stored * stride + x * (depth / 8)];
      if (depth == 16) {
        // Five bits each for red, green and blue, the top bit 0: 0x204080 gives 4, 8 and 16,
        // packed as 0x1110.
        const uint16_t v = ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
        out[0] = static_cast<char>(v), out[1] = static_cast<char>(v >> 8);
      } else {
        out[0] = b, out[1] = g, out[2] = r;
        if (depth == 32) out[3] = 0;
      }
    }
  }
  return dib;
}

std::vector<HostileDib> HostileDibs() {
  const std::string good = MakeDib(std::vector<uint32_t>(6, 0x204080), 3, 2, 24, false);  // stride 12
  struct Change {
    const char* what;
    size_t at;
    uint32_t value;
    size_t length;  // bytes kept
  };
  const Change changes[] = {
      {"header cut short", 0, 40, 39},
      {"header size past the data", 0, 1000, good.size()},
      {"header size below 40", 0, 12, good.size()},
      {"last row one byte short", 0, 40, good.size() - 1},
      {"zero width", 4, 0, good.size()},
      {"negative width", 4, static_cast<uint32_t>(-3), good.size()},
      {"zero height", 8, 0, good.size()},
      {"height INT32_MIN", 8, 0x80000000u, good.size()},
      {"height whose rows overflow", 8, 0x7FFFFFFFu, good.size()},
      {"width whose stride overflows", 4, 0x40000000u, good.size()},
      {"top-down rows past the data", 8, static_cast<uint32_t>(-3), good.size()},
      {"colour table past the data", 32, 0x40000000u, good.size()},
      {"8-bit", 14, 8, good.size()},
      {"two planes", 12, 2, good.size()},
      {"bit fields", 16, 3, good.size()},
  };
  std::vector<HostileDib> dibs;
  for (const Change& c : changes) {
    std::string bytes = good;
    // These two fields are 16 bits wide; a four-byte write would also overwrite the field that
    // follows.
    if (c.at == 12 || c.at == 14) bytes[c.at] = static_cast<char>(c.value);
    else PutU32(bytes, c.at, c.value);
    bytes.resize(c.length);
    dibs.push_back({c.what, bytes});
  }
  return dibs;
}

}  // namespace xolm::testing
