#include "qtlayer/movies/text_entries.h"

#include <algorithm>

#include "qtlayer/movies/atoms.h"

namespace qtl {

std::vector<TextEntry> DecodeTextEntries(const uint8_t* data, size_t size) {
  std::vector<TextEntry> entries;
  ByteReader r(data, size);
  uint16_t length;
  while (r.Remaining() >= 4) {
    TextEntry& entry = entries.emplace_back();
    r.U16(length);
    r.U16(entry.regionCode);
    const size_t take = std::min<size_t>(length, r.Remaining());
    entry.text.assign(reinterpret_cast<const char*>(r.Current()), take);
    r.Skip(take);
  }
  return entries;
}

std::vector<uint8_t> EncodeTextEntries(const std::vector<TextEntry>& entries) {
  AtomWriter w;
  for (const TextEntry& entry : entries) {
    const size_t length = std::min(entry.text.size(), kMaxTextEntryLength);
    w.U16(uint16_t(length));
    w.U16(entry.regionCode);
    w.Bytes(entry.text.data(), length);
  }
  return std::move(w.Result());
}

}  // namespace qtl
