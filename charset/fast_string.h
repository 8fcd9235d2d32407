// FastString: a growable byte buffer held in a host MemoryBlock (the Result block) that is larger
// than its content, plus an optional read-only Source block that sections are appended from.
//
// The routines here work on the 32-byte instance data record itself, so they serve a FastString
// object (through FastStringOf) and equally a working record that a routine keeps on its own
// stack. Every routine that needs a block leaves the record exactly as it was when the host
// supplies none.
#pragma once

#include <cstdint>

#include "charset/search_kernels.h"
#include "host/records.h"
#include "host/values.h"

namespace xolm::charset {

// Instance data of FastString, in the registered field order.
struct FastStringData {
  int32_t length;              // content bytes at the start of the buffer, 0..size
  int32_t size;                // capacity: the Result block's size (0 without a block)
  int32_t increment;           // spare room added beyond each growth's need (>= 1)
  ObjectRef result;            // the MemoryBlock holding the bytes; one reference owned
  uint8_t* data;               // the Result block's bytes, kept in step with `result`
  ObjectRef source;            // MemoryBlock that sections are appended from, or nil; owned
  const uint8_t* sourceData;   // the Source block's bytes, or null without a Source
  StringRef sourceString;      // string the Source views (UseStringAsSource), or nil; owned
};
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(FastStringData) == 32);
#endif

inline constexpr int32_t kInitialSize = 256;        // buffer of a new FastString
inline constexpr int32_t kDefaultIncrement = 1024;  // Increment of a new FastString

// The class record (registered last by charset's registration routine).
extern ClassRecord kFastStringClass;

// Takes up the current bytes of the Result and Source blocks and the Result's current size,
// lowering Length to it: a host program may resize either block, which moves its bytes.
inline void FollowBlocks(FastStringData& fs) {
  if (fs.result != nullptr) {
    fs.data = BlockData(fs.result);
    const int32_t size = fs.data != nullptr ? BlockSize(fs.result) : 0;
    fs.size = size > 0 ? size : 0;
    if (fs.length > fs.size) fs.length = fs.size;
  }
  if (fs.source != nullptr) fs.sourceData = BlockData(fs.source);
}

// The instance data of a FastString object, through the offset the host wrote at registration,
// in step with its blocks.
inline FastStringData& FastStringOf(ObjectRef object) {
  FastStringData& fs = DataOf<FastStringData>(object, kFastStringClass);
  FollowBlocks(fs);
  return fs;
}

// The content as a byte view (empty without a buffer).
inline ByteView ContentOf(const FastStringData& fs) { return {fs.data, fs.length}; }

// Sets up a fresh record: Increment 1024, a 256-byte buffer when the host gives one (else none).
// Releases whatever the record held first, so it also re-initialises a record in use; a record
// of one's own must start zero-filled, as host instance data does.
void InitBuffer(FastStringData& fs);
// Releases the Result block, the Source block and the Source string; clears the record's fields.
void ReleaseBuffer(FastStringData& fs);

// Makes room for n more bytes: new capacity Length + Increment + n, the whole old buffer (spare
// bytes included) copied over. False, with nothing changed, when that capacity is not a positive
// 32-bit size or the host gives no block. Callers test Size - Length < n first (MakeRoom).
bool Grow(FastStringData& fs, int64_t n);
// Grow(n) unless at least n bytes are already free.
bool MakeRoom(FastStringData& fs, int64_t n);
// Gives the buffer exactly n bytes of capacity (n >= 1), cutting the content when it shrinks.
bool ResizeTo(FastStringData& fs, int64_t n);
// Appends n >= 1 bytes, growing when needed. The bytes may lie inside this buffer (a FastString
// appended to itself): they are read as they stood before the call. False when room cannot be
// made; nothing is appended then.
bool AppendBytes(FastStringData& fs, const uint8_t* bytes, int64_t n);
// Appends the Source bytes offset..offset+count-1 when they lie inside the Source block; a
// section outside it appends nothing.
bool AppendSourceSection(FastStringData& fs, int64_t offset, int64_t count);
// Installs `block` (nil clears) as the Source, taking a reference to it, and forgets any held
// Source string (the Source setter). The block that already is the Source changes nothing.
void SetSource(FastStringData& fs, ObjectRef block);
// Shrinks the buffer to the content (to 1 byte when it is empty) when there is spare room.
void Compact(FastStringData& fs);

// A new FastString object holding a copy of `count` bytes, compacted (Size = max(count, 1)).
// With no bytes (null) the fresh instance is only grown as for count + 256 bytes and is not
// compacted (count 256 gives Size 1536), ready to be filled. Nil when the host gives no
// instance or its first growth fails. The caller owns the one reference.
ObjectRef NewFastString(const uint8_t* bytes, int32_t count);

}  // namespace xolm::charset
