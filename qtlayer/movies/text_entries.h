// The payload of an international text user data item: {u16 length, u16 region code, text}
// repeated, big-endian. Items keep their bytes as the file has them; these read and build the
// entries only when a text is asked for or set.
#ifndef QTLAYER_TEXT_ENTRIES_H
#define QTLAYER_TEXT_ENTRIES_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qtl {

// One text of an international text item: the text for one region (language) code.
struct TextEntry {
  uint16_t regionCode = 0;  // the entry's 16-bit language/region code, kept as the file has it
  std::string text;         // the text bytes, no terminator, no conversion
};

// The entries of an item's bytes. A length that runs past the item is cut at its end; a tail
// shorter than an entry header is ignored.
std::vector<TextEntry> DecodeTextEntries(const uint8_t* data, size_t size);

// The bytes of these entries. Every text must be at most 65,535 bytes (the length field's range).
std::vector<uint8_t> EncodeTextEntries(const std::vector<TextEntry>& entries);

constexpr size_t kMaxTextEntryLength = 0xFFFF;

}  // namespace qtl

#endif  // QTLAYER_TEXT_ENTRIES_H
