// The FastString buffer: growth and resize rules, the Source, the factory, and the registered
// constructors, destructor, properties, Compact and EnsureMinSize.
#include "charset/fast_string.h"

#include <algorithm>
#include <cstring>

#include "charset/fast_string_methods.h"
#include "host/references.h"
#include "host/services.h"

namespace xolm::charset {
namespace {

// A new host block of `size` bytes, or null when the size is no positive 32-bit size or the host
// gives no usable block.
ObjectRef NewBlock(int64_t size) {
  if (size < 1 || size > INT32_MAX) return nullptr;
  OwnedObject block(host::newMemoryBlock(static_cast<int32_t>(size)));
  if (!block || BlockData(block.get()) == nullptr || BlockSize(block.get()) < 1) return nullptr;
  return block.release();
}

// Installs a block the record now owns a reference to (the old one already released), and keeps
// Length within the new capacity.
void Install(FastStringData& fs, ObjectRef block) {
  fs.result = block;
  FollowBlocks(fs);
}

// Moves the buffer into a new block of `size` bytes: the first min(Size, size) bytes of the old
// buffer are copied, spare bytes included.
bool ReplaceBlock(FastStringData& fs, int64_t size) {
  const ObjectRef block = NewBlock(size);
  if (block == nullptr) return false;
  const int32_t kept = std::min(fs.size, BlockSize(block));
  if (fs.data != nullptr && kept > 0) std::memcpy(BlockData(block), fs.data, static_cast<size_t>(kept));
  Drop(fs.result);
  Install(fs, block);
  return true;
}

// The Size setter's rule: at least 1 byte; a different size resizes, shrinking cuts the content.
void SetSizeOf(FastStringData& fs, int32_t value) {
  const int32_t n = std::max(value, 1);
  if (n != fs.size) ResizeTo(fs, n);
}

}  // namespace

void InitBuffer(FastStringData& fs) {
  ReleaseBuffer(fs);
  fs.increment = kDefaultIncrement;
  if (const ObjectRef block = NewBlock(kInitialSize)) Install(fs, block);
}

void ReleaseBuffer(FastStringData& fs) {
  fs.data = nullptr;
  fs.sourceData = nullptr;
  Drop(fs.result);
  Drop(fs.source);
  Drop(fs.sourceString);
  fs.length = 0;
  fs.size = 0;
}

bool Grow(FastStringData& fs, int64_t n) {
  const int64_t size = int64_t{fs.length} + fs.increment + n;
  if (size <= 0) return false;  // no positive size to grow to
  return ReplaceBlock(fs, size);
}

bool MakeRoom(FastStringData& fs, int64_t n) {
  if (int64_t{fs.size} - fs.length >= n) return true;
  return Grow(fs, n);
}

bool ResizeTo(FastStringData& fs, int64_t n) {
  if (n < 1) return false;
  return ReplaceBlock(fs, n);
}

bool AppendBytes(FastStringData& fs, const uint8_t* bytes, int64_t n) {
  if (n < 1) return true;
  // Bytes inside this buffer move with it when it grows (a FastString appended to itself).
  const uintptr_t from = reinterpret_cast<uintptr_t>(bytes);
  const uintptr_t base = reinterpret_cast<uintptr_t>(fs.data);
  const bool inside = fs.data != nullptr && from >= base && from < base + static_cast<uint32_t>(fs.size);
  const uintptr_t at = from - base;
  if (!MakeRoom(fs, n)) return false;
  if (inside) bytes = fs.data + at;
  std::memmove(fs.data + fs.length, bytes, static_cast<size_t>(n));
  fs.length += static_cast<int32_t>(n);
  return true;
}

bool AppendSourceSection(FastStringData& fs, int64_t offset, int64_t count) {
  if (fs.source == nullptr || fs.sourceData == nullptr || count < 1) return false;
  if (offset < 0 || offset + count > BlockSize(fs.source)) return false;  // outside the Source
  return AppendBytes(fs, fs.sourceData + offset, count);
}

void SetSource(FastStringData& fs, ObjectRef block) {
  if (block != nullptr && block == fs.source) return;  // the same Source: its string stays held
  Drop(fs.sourceString);
  Keep(fs.source, block);
  fs.sourceData = block ? BlockData(block) : nullptr;
}

void Compact(FastStringData& fs) {
  if (fs.size - fs.length > 0) SetSizeOf(fs, std::max(fs.length, 1));
}

ObjectRef NewFastString(const uint8_t* bytes, int32_t count) {
  if (count < 0) return nullptr;
  OwnedObject made(host::PluginNewInstance("FastString"));
  if (!made) return nullptr;
  FastStringData& fs = FastStringOf(made.get());
  if (!MakeRoom(fs, int64_t{count} + kInitialSize)) return nullptr;
  if (bytes == nullptr) return made.release();
  if (!AppendBytes(fs, bytes, count)) return nullptr;
  Compact(fs);
  return made.release();
}

// ---- registered routines ----

void FastStringConstructor(ObjectRef self) noexcept { InitBuffer(FastStringOf(self)); }

void FastStringFromString(ObjectRef self, StringRef s) noexcept {
  FastStringData& fs = FastStringOf(self);
  InitBuffer(fs);
  AppendBytes(fs, TextOf(s), LengthOf(s));
}

void FastStringDestructor(ObjectRef self) noexcept { ReleaseBuffer(FastStringOf(self)); }

int32_t FastStringGetLength(ObjectRef self) noexcept { return FastStringOf(self).length; }

void FastStringSetLength(ObjectRef self, int32_t, int32_t value) noexcept {
  FastStringData& fs = FastStringOf(self);
  const int32_t n = std::max(value, 0);
  if (fs.size < n && !ResizeTo(fs, n)) return;
  fs.length = n;
}

int32_t FastStringGetSize(ObjectRef self) noexcept { return FastStringOf(self).size; }

void FastStringSetSize(ObjectRef self, int32_t, int32_t value) noexcept {
  SetSizeOf(FastStringOf(self), value);
}

int32_t FastStringGetIncrement(ObjectRef self) noexcept { return FastStringOf(self).increment; }

void FastStringSetIncrement(ObjectRef self, int32_t, int32_t value) noexcept {
  FastStringOf(self).increment = std::max(value, 1);
}

int32_t FastStringGetFreeSize(ObjectRef self) noexcept {
  const FastStringData& fs = FastStringOf(self);
  return fs.size - fs.length;
}

void FastStringSetFreeSize(ObjectRef self, int32_t, int32_t value) noexcept {
  MakeRoom(FastStringOf(self), value);
}

ObjectRef FastStringGetResult(ObjectRef self) noexcept { return ReturnKept(FastStringOf(self).result); }

void FastStringSetResult(ObjectRef self, int32_t, ObjectRef block) noexcept {
  if (block == nullptr) return;
  FastStringData& fs = FastStringOf(self);
  Keep(fs.result, block);
  Install(fs, block);
}

ObjectRef FastStringGetSource(ObjectRef self) noexcept { return ReturnKept(FastStringOf(self).source); }

void FastStringSetSource(ObjectRef self, int32_t, ObjectRef block) noexcept {
  SetSource(FastStringOf(self), block);
}

void FastStringCompact(ObjectRef self) noexcept { Compact(FastStringOf(self)); }

void FastStringEnsureMinSize(ObjectRef self, int32_t minSize) noexcept {
  FastStringData& fs = FastStringOf(self);
  if (fs.size < minSize) ResizeTo(fs, minSize);
}

}  // namespace xolm::charset
