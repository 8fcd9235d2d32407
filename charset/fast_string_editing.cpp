// FastString methods that change the content: appends of strings, sections, FastStrings, blocks
// and raw numbers; the Source; inserts, overwrites and deletes. Every position sum is formed in
// 64 bits, so extreme arguments are refused or clipped by the rules instead of wrapping.
#include <cstring>

#include "charset/fast_string.h"
#include "charset/fast_string_methods.h"
#include "charset/host_views.h"
#include "host/references.h"
#include "host/services.h"

namespace xolm::charset {
namespace {

// True when the 1-based section start..start+count-1 lies inside `length` bytes and is not empty.
bool SectionInside(int32_t start, int32_t count, int32_t length) {
  return start >= 1 && count >= 1 && RangeInside(int64_t{start} - 1, count, length);
}

// Appends a 32-bit value least significant byte first.
void AppendWord(FastStringData& fs, uint32_t value) {
  const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                            static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
  AppendBytes(fs, bytes, 4);
}

// Inserts `count` bytes of s from 0-based offset `from` before position destPos (1..Length).
void Insert(FastStringData& fs, StringRef s, int32_t destPos, int32_t from, int64_t count) {
  if (s == nullptr || destPos < 1 || destPos > fs.length || count < 1) return;
  if (!MakeRoom(fs, count)) return;
  const int32_t at = destPos - 1;
  const size_t n = static_cast<size_t>(count);
  std::memmove(fs.data + at + n, fs.data + at, static_cast<size_t>(fs.length - at));
  std::memmove(fs.data + at, TextOf(s) + from, n);  // s may be a view of this very buffer
  fs.length += static_cast<int32_t>(count);
}

// Overwrites from position destPos (1..Length) with `count` bytes; bytes past Length land in the
// spare room, which the growth rule (room for destPos + count more bytes) guarantees.
void Overwrite(FastStringData& fs, const uint8_t* bytes, int64_t count, int32_t destPos) {
  if (destPos < 1 || destPos > fs.length || count < 1) return;
  if (!MakeRoom(fs, destPos + count)) return;
  std::memmove(fs.data + destPos - 1, bytes, static_cast<size_t>(count));  // may lie in the buffer
}

// A section of s from 1-based srStart, srLen bytes, clipped at the end of s; 0 or less when
// srStart lies outside s.
int64_t ClippedCount(StringRef s, int32_t srStart, int32_t srLen) {
  const int64_t available = int64_t{LengthOf(s)} - srStart + 1;
  return srLen < available ? srLen : available;
}

}  // namespace

void FastStringAppendString(ObjectRef self, StringRef s) noexcept {
  AppendBytes(FastStringOf(self), TextOf(s), LengthOf(s));
}

void FastStringAppendSectString(ObjectRef self, StringRef s, int32_t startPos,
                                int32_t length) noexcept {
  if (!SectionInside(startPos, length, LengthOf(s))) return;  // refused whole, never clipped
  AppendBytes(FastStringOf(self), TextOf(s) + startPos - 1, length);
}

void FastStringAppendFastString(ObjectRef self, ObjectRef other) noexcept {
  if (other == nullptr) return;
  const FastStringData& from = FastStringOf(other);
  AppendBytes(FastStringOf(self), from.data, from.length);
}

void FastStringAppendSectFastString(ObjectRef self, ObjectRef other, int32_t startPos,
                                    int32_t length) noexcept {
  if (other == nullptr) return;
  const FastStringData& from = FastStringOf(other);
  if (!SectionInside(startPos, length, from.length)) return;
  AppendBytes(FastStringOf(self), from.data + startPos - 1, length);
}

void FastStringAppendByte(ObjectRef self, int32_t value) noexcept {
  const uint8_t byte = static_cast<uint8_t>(value);
  AppendBytes(FastStringOf(self), &byte, 1);
}

void FastStringAppendInteger(ObjectRef self, int32_t value) noexcept {
  AppendWord(FastStringOf(self), static_cast<uint32_t>(value));
}

void FastStringAppendSingle(ObjectRef self, float value) noexcept {
  uint8_t bytes[sizeof value];
  std::memcpy(bytes, &value, sizeof value);
  AppendBytes(FastStringOf(self), bytes, sizeof value);
}

void FastStringAppendDouble(ObjectRef self, double value) noexcept {
  uint8_t bytes[sizeof value];
  std::memcpy(bytes, &value, sizeof value);
  AppendBytes(FastStringOf(self), bytes, sizeof value);
}

void FastStringAppendMemoryBlock(ObjectRef self, ObjectRef block) noexcept {
  const ByteView bytes = ViewOfBlock(block);
  AppendBytes(FastStringOf(self), bytes.data, bytes.length);
}

void FastStringAppendSectMemoryBlock(ObjectRef self, ObjectRef block, int32_t startPos,
                                     int32_t length) noexcept {
  const ByteView bytes = ViewOfBlock(block);
  if (length < 1 || !RangeInside(startPos, length, bytes.length)) return;
  AppendBytes(FastStringOf(self), bytes.data + startPos, length);
}

void FastStringAppendSectSource(ObjectRef self, int32_t startPos, int32_t length) noexcept {
  AppendSourceSection(FastStringOf(self), startPos, length);
}

void FastStringUseStringAsSource(ObjectRef self, StringRef s) noexcept {
  if (s == nullptr) return;  // the Source stays as it was
  FastStringData& fs = FastStringOf(self);
  Keep(fs.sourceString, s);
  const ObjectRef view = host::PtrToMemoryBlock(TextOf(s));
  if (view) SetBlockSize(view, LengthOf(s));
  Adopt(fs.source, view);
  fs.sourceData = view ? BlockData(view) : nullptr;
}

void FastStringDelete(ObjectRef self, int32_t startPos, int32_t length) noexcept {
  FastStringData& fs = FastStringOf(self);
  if (startPos < 1 || startPos > fs.length || length < 1) return;
  const int64_t end = int64_t{startPos} - 1 + length;  // first offset kept after the cut
  if (end >= fs.length) {
    fs.length = startPos - 1;
    return;
  }
  std::memmove(fs.data + startPos - 1, fs.data + end, static_cast<size_t>(fs.length - end));
  fs.length -= length;
}

void FastStringInsertString(ObjectRef self, StringRef s, int32_t destPos) noexcept {
  Insert(FastStringOf(self), s, destPos, 0, LengthOf(s));
}

void FastStringInsertSectString(ObjectRef self, StringRef s, int32_t destPos, int32_t srStart,
                                int32_t srLen) noexcept {
  if (srStart < 1 || srStart > LengthOf(s)) return;
  Insert(FastStringOf(self), s, destPos, srStart - 1, ClippedCount(s, srStart, srLen));
}

void FastStringReplaceString(ObjectRef self, StringRef s, int32_t destPos) noexcept {
  Overwrite(FastStringOf(self), TextOf(s), LengthOf(s), destPos);
}

void FastStringReplaceSectString(ObjectRef self, StringRef s, int32_t destPos, int32_t srStart,
                                 int32_t srLen) noexcept {
  const int64_t count = ClippedCount(s, srStart, srLen);
  if (srStart < 1 || count < 1) return;
  Overwrite(FastStringOf(self), TextOf(s) + (srStart - 1), count, destPos);
}

}  // namespace xolm::charset
