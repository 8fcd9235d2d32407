// FastString methods that read the content: strings and FastStrings of sections, raw numbers at
// a position, a copy as a MemoryBlock, and the eight searches (1-based adapters of the kernels).
#include <cstring>

#include "charset/fast_string.h"
#include "charset/fast_string_methods.h"
#include "charset/host_views.h"
#include "host/references.h"
#include "host/services.h"

namespace xolm::charset {
namespace {

// The content bytes from `offset` on; a static empty text when there is no buffer.
const uint8_t* BytesAt(const FastStringData& fs, int64_t offset) {
  // Without a buffer the offset is dropped. Callers rely on Length being 0 whenever data is null,
  // so that this address is paired with a count of 0.
  return fs.data ? fs.data + offset : kEmptyText;
}

// The section from 1-based startPos, `length` bytes clipped at the content's end. False (a nil
// result) for a start before position 1 or past Length + 1, or a negative length.
bool Section(const FastStringData& fs, int32_t startPos, int32_t length, int32_t* offset,
             int32_t* count) {
  // Widened before subtracting, so that neither the lowest startPos nor a huge length can wrap.
  // With Length 10, startPos 8 and length 5 gives first 7; 7 + 5 passes 10, so n becomes 3.
  const int64_t first = int64_t{startPos} - 1;
  int64_t n = length;
  if (first + n > fs.length) n = fs.length - first;
  // The clipping above can itself make n negative. With Length 10, startPos 11 leaves n at 0 and
  // yields an empty section, while startPos 12 gives -1 and is refused. On refusal the outputs are
  // not written.
  if (n < 0 || first < 0) return false;
  *offset = static_cast<int32_t>(first);
  *count = static_cast<int32_t>(n);
  return true;
}

// True when `width` bytes from 1-based position `offset` lie inside the content.
bool Readable(const FastStringData& fs, int32_t offset, int32_t width) {
  // The last byte read is at offset + width - 1: with Length 10, a 4-byte read may start at 7 but
  // not at 8. Empty content fails for every offset, which keeps the getters from touching a null
  // buffer.
  return offset >= 1 && int64_t{offset} + width - 1 <= fs.length;
}

// Call only after Readable has accepted the offset for 4 bytes. Building the value byte by byte
// works at unaligned addresses and gives the same number on any machine: 1, 2, 0, 0 reads as 513.
// Each byte is widened to unsigned first, so the shift by 24 cannot reach a sign bit.
uint32_t WordAt(const FastStringData& fs, int32_t offset) {
  const uint8_t* p = fs.data + offset - 1;
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// The adapters' shared shape: the content as the view, 1-based bounds in, a position or 0 out.
int32_t InSet(ObjectRef self, int32_t start, int32_t finish, StringRef set, Direction direction) {
  // The null last argument is where the MemoryBlock version passes its charSetPos output; these
  // methods have no such result to give.
  return ToPosition(FindInSet(ContentOf(FastStringOf(self)), ToOffset(start), ToOffset(finish),
                              ViewOfString(set), direction, nullptr));
}

int32_t NotInSet(ObjectRef self, int32_t start, int32_t finish, StringRef set, Direction direction) {
  return ToPosition(FindNotInSet(ContentOf(FastStringOf(self)), ToOffset(start), ToOffset(finish),
                                 ViewOfString(set), direction));
}

int32_t Segment(ObjectRef self, int32_t start, int32_t finish, StringRef search, Direction direction) {
  // The fixed 0 and -1 stand where InSegBlock passes srStart and srFinish, because FastString
  // offers no way to search for part of a string.
  return ToPosition(FindSegment(ContentOf(FastStringOf(self)), ToOffset(start), ToOffset(finish),
                                ViewOfString(search), 0, -1, direction));
}

int32_t Byte(ObjectRef self, int32_t start, int32_t finish, int32_t value, Direction direction) {
  // The value goes to the kernel as a full integer, not cut to 8 bits as AppendByte does.
  return ToPosition(FindByte(ContentOf(FastStringOf(self)), ToOffset(start), ToOffset(finish), value,
                             direction));
}

}  // namespace

// Content without a buffer gives an empty string, not nil.
StringRef FastStringGetString(ObjectRef self) noexcept {
  const FastStringData& fs = FastStringOf(self);
  return host::XOLMBuildString(BytesAt(fs, 0), fs.length);
}

// Nil means the section was refused, while an empty string means it was valid but held no bytes.
// Unlike AppendSectString, a length that runs past the end is shortened.
StringRef FastStringGetSectString(ObjectRef self, int32_t startPos, int32_t length) noexcept {
  const FastStringData& fs = FastStringOf(self);
  int32_t offset = 0, count = 0;
  if (!Section(fs, startPos, length, &offset, &count)) return nullptr;
  return host::XOLMBuildString(BytesAt(fs, offset), count);
}

// Uses the same section rules as GetSectString, but hands the bytes to a new FastString, so this
// object is left unchanged.
ObjectRef FastStringGetFastString(ObjectRef self, int32_t startPos, int32_t length) noexcept {
  const FastStringData& fs = FastStringOf(self);
  int32_t offset = 0, count = 0;
  if (!Section(fs, startPos, length, &offset, &count)) return nullptr;
  return NewFastString(BytesAt(fs, offset), count);
}

// Returns 0 to 255. A 0 can be a stored zero byte or an offset outside the content, so callers who
// must tell them apart should check Length.
int32_t FastStringGetByte(ObjectRef self, int32_t offset) noexcept {
  const FastStringData& fs = FastStringOf(self);
  return Readable(fs, offset, 1) ? fs.data[offset - 1] : 0;
}

// Reads back what AppendInteger stored, negative numbers included: four bytes of 255 give -1.
int32_t FastStringGetInteger(ObjectRef self, int32_t offset) noexcept {
  const FastStringData& fs = FastStringOf(self);
  return Readable(fs, offset, 4) ? static_cast<int32_t>(WordAt(fs, offset)) : 0;
}

// Reads the same four bytes as GetInteger but leaves them unsigned, so a color with its top bit
// set does not turn negative.
uint32_t FastStringGetColor(ObjectRef self, int32_t offset) noexcept {
  const FastStringData& fs = FastStringOf(self);
  return Readable(fs, offset, 4) ? WordAt(fs, offset) : 0;
}

float FastStringGetSingle(ObjectRef self, int32_t offset) noexcept {
  const FastStringData& fs = FastStringOf(self);
  float value = 0.0f;
  // memcpy is used because the position may be unaligned for a float. The bytes are taken in the
  // machine's own order, as AppendSingle wrote them; an unreadable position leaves the 0 set
  // above.
  if (Readable(fs, offset, sizeof value)) std::memcpy(&value, fs.data + offset - 1, sizeof value);
  return value;
}

double FastStringGetDouble(ObjectRef self, int32_t offset) noexcept {
  const FastStringData& fs = FastStringOf(self);
  double value = 0.0;
  // Needs all 8 bytes inside the content: with Length 10, offset 3 is the last that reads.
  if (Readable(fs, offset, sizeof value)) std::memcpy(&value, fs.data + offset - 1, sizeof value);
  return value;
}

ObjectRef FastStringCopyOfResult(ObjectRef self) noexcept {
  const FastStringData& fs = FastStringOf(self);
  // Empty content gives nil, not a block of size 0.
  if (fs.length < 1) return nullptr;
  OwnedObject copy(host::newMemoryBlock(fs.length));
  // ViewOfBlock reports length 0 for a block without bytes, so this one test covers both a missing
  // address and a block that is too small for the copy. On this path the owner still holds the new
  // block and disposes of it.
  if (!copy || ViewOfBlock(copy.get()).length < fs.length) return nullptr;
  std::memcpy(BlockData(copy.get()), fs.data, static_cast<size_t>(fs.length));
  // Gives up ownership so that the block outlives this function and passes to the caller.
  return copy.release();
}

// This and the seven methods below differ only in the kernel and the direction they choose.
int32_t FastStringOutCharSet(ObjectRef self, int32_t start, int32_t finish, StringRef set) noexcept {
  return NotInSet(self, start, finish, set, kForward);
}
// Start and finish are passed on in the order given, not swapped for the reverse direction.
int32_t FastStringOutRevCharSet(ObjectRef self, int32_t start, int32_t finish, StringRef set) noexcept {
  return NotInSet(self, start, finish, set, kReverse);
}
int32_t FastStringInCharSet(ObjectRef self, int32_t start, int32_t finish, StringRef set) noexcept {
  return InSet(self, start, finish, set, kForward);
}
int32_t FastStringInRevCharSet(ObjectRef self, int32_t start, int32_t finish, StringRef set) noexcept {
  return InSet(self, start, finish, set, kReverse);
}
int32_t FastStringInStrB(ObjectRef self, int32_t start, int32_t finish, StringRef search) noexcept {
  return Segment(self, start, finish, search, kForward);
}
int32_t FastStringInRevStrB(ObjectRef self, int32_t start, int32_t finish, StringRef search) noexcept {
  return Segment(self, start, finish, search, kReverse);
}
int32_t FastStringInByte(ObjectRef self, int32_t start, int32_t finish, int32_t value) noexcept {
  return Byte(self, start, finish, value, kForward);
}
int32_t FastStringInRevByte(ObjectRef self, int32_t start, int32_t finish, int32_t value) noexcept {
  return Byte(self, start, finish, value, kReverse);
}

}  // namespace xolm::charset
