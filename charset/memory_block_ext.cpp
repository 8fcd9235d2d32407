// MemoryBlock members work on the block's size and byte address in place. Offsets are 0-based,
// numbers little-endian and unaligned. A read whose range leaves the block gives 0, False or nil;
// a write or copy with any byte outside the block does nothing.
#include "charset/memory_block_ext.h"

#include <bit>
#include <cstring>

#include "charset/host_views.h"
#include "charset/search_kernels.h"
#include "host/services.h"

namespace xolm::charset::block {
namespace {

static_assert(std::endian::native == std::endian::little,
              "block numbers are stored in the machine's order, which must be little-endian");

// Address of `count` (>= 1) bytes from `offset` inside the block, or null when any lies outside.
uint8_t* BytesAt(ObjectRef block, int64_t offset, int64_t count) {
  const ByteView whole = ViewOfBlock(block);
  if (count < 1 || !RangeInside(offset, count, whole.length)) return nullptr;
  return BlockData(block) + offset;
}

template <typename T>
T ReadAt(ObjectRef block, int32_t offset) {
  T value{};
  if (const uint8_t* at = BytesAt(block, offset, sizeof(T))) std::memcpy(&value, at, sizeof(T));
  return value;
}

template <typename T>
void WriteAt(ObjectRef block, int32_t offset, T value) {
  if (uint8_t* at = BytesAt(block, offset, sizeof(T))) std::memcpy(at, &value, sizeof(T));
}

// A new host string of `count` bytes from `offset`; nil when the range leaves the block.
StringRef StringFrom(ObjectRef block, int64_t offset, int64_t count) {
  const ByteView whole = ViewOfBlock(block);
  if (!RangeInside(offset, count, whole.length)) return nullptr;
  if (count == 0) return host::XOLMBuildString(kEmptyText, 0);
  return host::XOLMBuildString(whole.data + offset, static_cast<int32_t>(count));
}

// Copies all of s into the block from `offset`; s may view the block's own bytes.
void PutString(ObjectRef block, StringRef s, int32_t offset) {
  if (uint8_t* at = BytesAt(block, offset, LengthOf(s))) std::memmove(at, TextOf(s), LengthOf(s));
}

// --- properties ---

}  // namespace

int32_t GetSize(ObjectRef self) noexcept { return self ? BlockSize(self) : 0; }

StringRef DebugDataView(ObjectRef self) noexcept {
  const int32_t size = ViewOfBlock(self).length;
  return StringFrom(self, 0, size < 256 ? size : 256);
}

// --- searches: 0-based adapters, kernel results handed back unchanged ---

int32_t OutCharSet(ObjectRef self, int32_t start, int32_t finish, ObjectRef charSet) noexcept {
  return FindNotInSet(ViewOfBlock(self), start, finish, ViewOfBlock(charSet), kForward);
}

int32_t OutRevCharSet(ObjectRef self, int32_t start, int32_t finish, ObjectRef charSet) noexcept {
  return FindNotInSet(ViewOfBlock(self), start, finish, ViewOfBlock(charSet), kReverse);
}

int32_t InCharSet(ObjectRef self, int32_t start, int32_t finish, ObjectRef charSet,
                  int32_t* charSetPos) noexcept {
  return FindInSet(ViewOfBlock(self), start, finish, ViewOfBlock(charSet), kForward, charSetPos);
}

int32_t InRevCharSet(ObjectRef self, int32_t start, int32_t finish, ObjectRef charSet,
                     int32_t* charSetPos) noexcept {
  return FindInSet(ViewOfBlock(self), start, finish, ViewOfBlock(charSet), kReverse, charSetPos);
}

int32_t InBlock(ObjectRef self, int32_t start, int32_t finish, ObjectRef search) noexcept {
  return FindSegment(ViewOfBlock(self), start, finish, ViewOfBlock(search), 0, -1, kForward);
}

int32_t InRevBlock(ObjectRef self, int32_t start, int32_t finish, ObjectRef search) noexcept {
  return FindSegment(ViewOfBlock(self), start, finish, ViewOfBlock(search), 0, -1, kReverse);
}

int32_t InByte(ObjectRef self, int32_t start, int32_t finish, int32_t byte) noexcept {
  return FindByte(ViewOfBlock(self), start, finish, byte, kForward);
}

int32_t InRevByte(ObjectRef self, int32_t start, int32_t finish, int32_t byte) noexcept {
  return FindByte(ViewOfBlock(self), start, finish, byte, kReverse);
}

int32_t InSegBlock(ObjectRef self, int32_t start, int32_t finish, ObjectRef search,
                   int32_t srStart, int32_t srFinish, int32_t forward) noexcept {
  return FindSegment(ViewOfBlock(self), start, finish, ViewOfBlock(search), srStart, srFinish,
                     forward ? kForward : kReverse);
}

int32_t InRange(ObjectRef self, int32_t start, int32_t finish, int32_t rangeStart,
                int32_t rangeEnd) noexcept {
  return FindOutOfRange(ViewOfBlock(self), start, finish, rangeStart, rangeEnd);
}

// --- typed values at an offset (assignable: getter, setter with the value last) ---

uint32_t ColorValue(ObjectRef self, int32_t offset) noexcept { return ReadAt<uint32_t>(self, offset); }
void SetColorValue(ObjectRef self, int32_t offset, uint32_t value) noexcept {
  WriteAt(self, offset, value);
}

double DoubValue(ObjectRef self, int32_t offset) noexcept { return ReadAt<double>(self, offset); }
void SetDoubValue(ObjectRef self, int32_t offset, double value) noexcept {
  WriteAt(self, offset, value);
}

bool BooleanValue(ObjectRef self, int32_t offset) noexcept {
  return ReadAt<uint8_t>(self, offset) != 0;
}
// Stores the low byte of the Boolean exactly as the host passed it.
void SetBooleanValue(ObjectRef self, int32_t offset, int32_t value) noexcept {
  WriteAt(self, offset, static_cast<uint8_t>(value));
}

StringRef FourCharCode(ObjectRef self, int32_t offset) noexcept {
  return StringFrom(self, offset, 4);
}
// Always four bytes, in reading order; those a short (or nil) string lacks are stored as zero.
void SetFourCharCode(ObjectRef self, int32_t offset, StringRef code) noexcept {
  uint8_t* at = BytesAt(self, offset, 4);
  if (at == nullptr) return;
  const int32_t given = LengthOf(code) < 4 ? LengthOf(code) : 4;
  std::memcpy(at, TextOf(code), given);
  std::memset(at + given, 0, 4 - given);
}

// --- strings ---

StringRef StringValueSection(ObjectRef self, int32_t offset, int32_t length) noexcept {
  return StringFrom(self, offset, length);
}

StringRef StringValueAll(ObjectRef self) noexcept {
  return StringFrom(self, 0, ViewOfBlock(self).length);
}

void SetStringValue(ObjectRef self, StringRef s, int32_t offset) noexcept {
  PutString(self, s, offset);
}

void SetToString(ObjectRef self, StringRef s) noexcept { PutString(self, s, 0); }

// --- copies: one overlapping move, as if the source were first copied aside ---

void CopyInternal(ObjectRef self, int32_t srcOfs, int32_t numBytes, int32_t destOfs) noexcept {
  const uint8_t* from = BytesAt(self, srcOfs, numBytes);
  uint8_t* to = BytesAt(self, destOfs, numBytes);
  if (from && to) std::memmove(to, from, numBytes);
}

void CopyToMemBlock(ObjectRef self, int32_t srcOfs, int32_t numBytes, ObjectRef destBlk,
                    int32_t destOfs) noexcept {
  const uint8_t* from = BytesAt(self, srcOfs, numBytes);
  uint8_t* to = BytesAt(destBlk, destOfs, numBytes);
  if (from && to) std::memmove(to, from, numBytes);
}

int32_t Address(ObjectRef self) noexcept {
  return self ? static_cast<int32_t>(reinterpret_cast<uintptr_t>(BlockData(self))) : 0;
}

}  // namespace xolm::charset::block
