// The extension atoms after an image description's fixed fields (`avcC`, `hvcC`, `esds` ...),
// as the file's big-endian bytes hold them.
#ifndef QTLAYER_DESCRIPTION_EXTENSIONS_H
#define QTLAYER_DESCRIPTION_EXTENSIONS_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qtl {

// The fixed fields of an image description, before its extension atoms.
constexpr size_t kImageDescriptionSize = 86;

// Bytes inside a description: empty (null, 0) when not there.
struct DescriptionBytes {
  const uint8_t* data = nullptr;
  size_t size = 0;
};

// The codec data that libavcodec takes as extradata, from the description's extension atoms:
// the first `avcC`, `hvcC`, `av1C` or `glbl`, else the decoder-specific information of `esds`.
DescriptionBytes CodecData(const std::vector<uint8_t>& description);

// The object type of the `esds` decoder configuration (the MPEG-4 systems registry's number of
// the codec: 0x20 MPEG-4 Visual, 0x61 MPEG-2, 0x6C JPEG ...); 0 without one.
uint8_t EsdsObjectType(const std::vector<uint8_t>& description);

}  // namespace qtl

#endif  // QTLAYER_DESCRIPTION_EXTENSIONS_H
