// Fuzz target for the codec data of image descriptions: any bytes as the payload of an `esds`
// atom after a description's fixed fields, and as extension atoms themselves. What comes out must
// lie inside the description.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "qtlayer/movies/description_extensions.h"

namespace {

void ExpectInside(const std::vector<uint8_t>& description) {
  const qtl::DescriptionBytes data = qtl::CodecData(description);
  if (data.size == 0) return;
  const uint8_t* begin = description.data();
  if (data.data < begin || data.data > begin + description.size() ||
      data.size > static_cast<size_t>(begin + description.size() - data.data))
    std::abort();
  volatile uint8_t sum = 0;
  for (size_t i = 0; i < data.size; ++i) sum = sum + data.data[i];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The input as the whole of one `esds` atom's payload.
  std::vector<uint8_t> description(qtl::kImageDescriptionSize, 0);
  const uint64_t atomSize = uint64_t{size} + 8;
  if (atomSize > UINT32_MAX) return 0;
  for (int shift = 24; shift >= 0; shift -= 8) description.push_back(static_cast<uint8_t>(atomSize >> shift));
  for (const char c : {'e', 's', 'd', 's'}) description.push_back(static_cast<uint8_t>(c));
  description.insert(description.end(), data, data + size);
  ExpectInside(description);
  // The input as the extension atoms.
  description.resize(qtl::kImageDescriptionSize);
  description.insert(description.end(), data, data + size);
  ExpectInside(description);
  return 0;
}
