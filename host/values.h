// Host values as plug-ins see them: strings and memory blocks read directly through the host
// fields the interface fixes, instance data reached through the class record's offset word.
#pragma once

#include <cstdint>
#include <cstring>

#include "records.h"

namespace xolm {

// A host string. Plug-ins read only word 2 (text address minus one) and word 4 (byte length).
struct HostString {
  int32_t hostWord1;
  uint8_t* textBefore;
  int32_t hostWord3;
  int32_t length;
};
using StringRef = HostString*;

// A host object: opaque but for the MemoryBlock words 7 (size) and 8 (data address).
struct HostObject;
using ObjectRef = HostObject*;

inline constexpr uint8_t kEmptyText[1] = {0};

// Text of a string; nil reads as a static empty text.
inline const uint8_t* TextOf(StringRef s) { return s ? s->textBefore + 1 : kEmptyText; }
// Length of a string; nil reads as 0.
inline int32_t LengthOf(StringRef s) { return s ? s->length : 0; }
// Writable text of a non-nil string, for the operations that change a string in place.
inline uint8_t* MutableTextOf(StringRef s) { return s->textBefore + 1; }

// The interface's words are 32 bits, and word 8 of a MemoryBlock is an address.
static_assert(sizeof(void*) == 4, "the host interface is 32-bit: build for i386");

namespace detail {
// The 32-bit word `n` (1-based) of a host object, read and written through memcpy.
template <typename T>
T Word(ObjectRef o, int n) {
  static_assert(sizeof(T) == 4);
  T value;
  std::memcpy(&value, reinterpret_cast<const char*>(o) + 4 * (n - 1), sizeof value);
  return value;
}
template <typename T>
void SetWord(ObjectRef o, int n, T value) {
  static_assert(sizeof(T) == 4);
  std::memcpy(reinterpret_cast<char*>(o) + 4 * (n - 1), &value, sizeof value);
}
}  // namespace detail

inline int32_t BlockSize(ObjectRef block) { return detail::Word<int32_t>(block, 7); }
inline uint8_t* BlockData(ObjectRef block) { return detail::Word<uint8_t*>(block, 8); }
// Gives a view made by PtrToMemoryBlock its size.
inline void SetBlockSize(ObjectRef block, int32_t size) { detail::SetWord(block, 7, size); }

// The instance data of `record`'s class inside `object`, through the offset the host wrote.
template <typename T>
T& DataOf(ObjectRef object, const ClassRecord& record) {
  const volatile int32_t& offset = record.dataOffset;
  return *reinterpret_cast<T*>(reinterpret_cast<char*>(object) + offset);
}

}  // namespace xolm
