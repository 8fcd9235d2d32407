#include "qtlayer/movies/description_extensions.h"

#include <cstring>
#include <string_view>

namespace qtl {
namespace {

uint32_t BigU32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// The payload of the first extension atom of `type` after the image description's fixed fields.
DescriptionBytes ExtensionAtom(const std::vector<uint8_t>& description, std::string_view type) {
  size_t at = kImageDescriptionSize;
  while (at + 8 <= description.size()) {
    const uint32_t size = BigU32(description.data() + at);
    if (size < 8 || size > description.size() - at) break;
    if (std::memcmp(description.data() + at + 4, type.data(), 4) == 0)
      return {description.data() + at + 8, size - 8};
    at += size;
  }
  return {};
}

// One MPEG-4 descriptor: its tag, then a length of one to four 7-bit groups.
bool ReadDescriptor(DescriptionBytes& in, uint8_t& tag, DescriptionBytes& body) {
  if (in.size < 2) return false;
  tag = in.data[0];
  size_t length = 0, at = 1;
  for (int i = 0; i < 4; ++i) {
    if (at >= in.size) return false;
    const uint8_t byte = in.data[at++];
    length = (length << 7) | (byte & 0x7F);
    if ((byte & 0x80) == 0) break;
  }
  if (length > in.size - at) return false;
  body = {in.data + at, length};
  in = {in.data + at + length, in.size - at - length};
  return true;
}

// The decoder configuration inside an 'esds' atom (ES descriptor, decoder configuration): its
// object type, and the decoder-specific information it holds.
struct EsdsConfig {
  uint8_t objectType = 0;  // 0 when there is no decoder configuration
  DescriptionBytes decoderInfo;
};

EsdsConfig ConfigOfEsds(DescriptionBytes esds) {
  if (esds.size < 4) return {};
  DescriptionBytes in{esds.data + 4, esds.size - 4};  // version and flags
  uint8_t tag = 0;
  DescriptionBytes body;
  if (!ReadDescriptor(in, tag, body) || tag != 3 || body.size < 3) return {};
  const uint8_t flags = body.data[2];
  size_t skip = 3 + ((flags & 0x80) ? 2 : 0) + ((flags & 0x20) ? 2 : 0);
  if ((flags & 0x40) != 0) {
    if (skip >= body.size) return {};
    skip += 1 + body.data[skip];
  }
  if (skip > body.size) return {};
  in = {body.data + skip, body.size - skip};
  if (!ReadDescriptor(in, tag, body) || tag != 4 || body.size < 13) return {};
  EsdsConfig config{body.data[0], {}};
  in = {body.data + 13, body.size - 13};
  if (ReadDescriptor(in, tag, body) && tag == 5) config.decoderInfo = body;
  return config;
}

}  // namespace

DescriptionBytes CodecData(const std::vector<uint8_t>& description) {
  for (std::string_view type : {"avcC", "hvcC", "av1C", "glbl"})
    if (DescriptionBytes atom = ExtensionAtom(description, type); atom.size > 0) return atom;
  return ConfigOfEsds(ExtensionAtom(description, "esds")).decoderInfo;
}

uint8_t EsdsObjectType(const std::vector<uint8_t>& description) {
  return ConfigOfEsds(ExtensionAtom(description, "esds")).objectType;
}

}  // namespace qtl
