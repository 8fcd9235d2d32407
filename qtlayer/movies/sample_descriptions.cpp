#include "qtlayer/movies/sample_descriptions.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <span>

namespace qtl {
namespace {

static_assert(std::endian::native == std::endian::little, "the target is little-endian");

struct Field {
  uint8_t offset;
  uint8_t width;  // 2 or 4 bytes
};

// The header every description starts with.
constexpr Field kHeader[] = {{0, 4}, {4, 4}, {8, 4}, {12, 2}, {14, 2}};
// Image description (86 bytes); the compressor name at 50..81 is bytes.
constexpr Field kImage[] = {{16, 2}, {18, 2}, {20, 4}, {24, 4}, {28, 4}, {32, 2}, {34, 2},
                            {36, 4}, {40, 4}, {44, 4}, {48, 2}, {82, 2}, {84, 2}};
// Sound description, version 0 (36 bytes) and the four words that version 1 adds (52 bytes).
constexpr Field kSound[] = {{16, 2}, {18, 2}, {20, 4}, {24, 2}, {26, 2}, {28, 2}, {30, 2}, {32, 4}};
constexpr Field kSoundVersion1[] = {{36, 4}, {40, 4}, {44, 4}, {48, 4}};

void Swap(std::vector<uint8_t>& bytes, std::span<const Field> fields) {
  for (const Field& field : fields) {
    if (size_t{field.offset} + field.width > bytes.size()) continue;
    std::reverse(bytes.begin() + field.offset, bytes.begin() + field.offset + field.width);
  }
}

// Swaps every fixed field; `soundVersion` is the sound description's version as read before
// the swap (it decides whether the version-1 words are fields).
void SwapFields(OSType mediaType, std::vector<uint8_t>& bytes, uint16_t soundVersion) {
  Swap(bytes, kHeader);
  if (mediaType == VideoMediaType) Swap(bytes, kImage);
  if (mediaType == SoundMediaType) {
    Swap(bytes, kSound);
    if (soundVersion == 1) Swap(bytes, kSoundVersion1);
  }
}

uint16_t NativeU16(const std::vector<uint8_t>& bytes, size_t at) {
  if (at + 2 > bytes.size()) return 0;
  uint16_t value;
  std::memcpy(&value, bytes.data() + at, 2);
  return value;
}

}  // namespace

std::vector<uint8_t> DescriptionToFileOrder(OSType mediaType, const uint8_t* native, size_t size) {
  std::vector<uint8_t> bytes(native, native + size);
  SwapFields(mediaType, bytes, NativeU16(bytes, 16));
  return bytes;
}

std::vector<uint8_t> DescriptionToNativeOrder(OSType mediaType, const std::vector<uint8_t>& file) {
  std::vector<uint8_t> bytes = file;
  const uint16_t version = NativeU16(bytes, 16);
  SwapFields(mediaType, bytes, static_cast<uint16_t>((version >> 8) | (version << 8)));
  return bytes;
}

}  // namespace qtl
