// Byte views of host values, as the search kernels and the copy routines read them: a nil string
// or block, and a block without bytes, read as empty.
#pragma once

#include <cstdint>

#include "charset/search_kernels.h"
#include "host/values.h"

namespace xolm::charset {

inline ByteView ViewOfString(StringRef s) { return {TextOf(s), LengthOf(s)}; }

inline ByteView ViewOfBlock(ObjectRef block) {
  if (block == nullptr || BlockData(block) == nullptr || BlockSize(block) < 1) return {};
  return {BlockData(block), BlockSize(block)};
}

// True when offset..offset + count - 1 lies inside a run of `length` bytes (count >= 0; an empty
// range may sit at the very end). Computed wide so that no sum wraps.
constexpr bool RangeInside(int64_t offset, int64_t count, int64_t length) {
  return offset >= 0 && count >= 0 && offset + count <= length;
}

}  // namespace xolm::charset
