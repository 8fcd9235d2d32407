// Fuzz target for the byte order of sample descriptions: any bytes as the file's form of an
// image, sound or text description. Turned to native order and back they must come out as they
// went in (the fixed fields swapped twice, every other byte kept).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "qtlayer/movies/sample_descriptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> file(data, data + size);
  for (const OSType mediaType : {OSType{VideoMediaType}, OSType{SoundMediaType}, OSType{TextMediaType}}) {
    const std::vector<uint8_t> native = qtl::DescriptionToNativeOrder(mediaType, file);
    if (native.size() != size) std::abort();
    if (qtl::DescriptionToFileOrder(mediaType, native.data(), native.size()) != file) std::abort();
  }
  return 0;
}
