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

namespace detail {
inline int32_t* Words(ObjectRef o) { return reinterpret_cast<int32_t*>(o); }
}  // namespace detail

inline int32_t BlockSize(ObjectRef block) { return detail::Words(block)[6]; }
inline uint8_t* BlockData(ObjectRef block) {
  return reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(detail::Words(block)[7]));
}
// Gives a view made by PtrToMemoryBlock its size.
inline void SetBlockSize(ObjectRef block, int32_t size) { detail::Words(block)[6] = size; }

// The instance data of `record`'s class inside `object`, through the offset the host wrote.
template <typename T>
T& DataOf(ObjectRef object, const ClassRecord& record) {
  const volatile int32_t& offset = record.dataOffset;
  return *reinterpret_cast<T*>(reinterpret_cast<char*>(object) + offset);
}

}  // namespace xolm
