// The byte search kernels under every search charset offers (FastString, MemoryBlock, the global
// string functions). They read raw bytes in place: no copy, no allocation, no case folding.
//
// Positions are 0-based offsets into a view; a kernel returns the offset of its hit or -1.
// Start, Finish and the pattern/range bounds are taken as 64-bit values so that adapters can
// shift 1-based host positions (Start - 1, Finish - 1, StartPos + Length - 2) without wrapping;
// any value, however large or negative, is mapped to a window by the rules below.
//
// The search window over a view of length L (all kernels but RangesEqual):
//   - L < 1 finds nothing;
//   - First = Start when Start > 0, else 0 (no upper clamp: Start >= L leaves the window empty);
//   - Last = Finish when 0 <= Finish < L, else L - 1 (Finish is inclusive; -1 means "to the end");
//   - forward visits First..Last and reports the lowest hit, reverse visits Last..First and
//     reports the highest hit.
#pragma once

#include <cstdint>

namespace xolm::charset {

// A read-only run of bytes: a start address and a signed 32-bit length. A view with length < 1
// is empty; its address is then never read.
struct ByteView {
  const uint8_t* data = nullptr;
  int32_t length = 0;
};

enum Direction : int32_t { kForward = 1, kReverse = -1 };

// First byte in the window that equals no member of `set`, or -1. An empty set finds nothing.
int32_t FindNotInSet(ByteView view, int64_t start, int64_t finish, ByteView set,
                     Direction direction);

// First byte in the window that equals a member of `set`, or -1. `setIndex` (may be null)
// receives the lowest index of a member equal to the hit, and -1 on every path without a hit.
int32_t FindInSet(ByteView view, int64_t start, int64_t finish, ByteView set, Direction direction,
                  int32_t* setIndex);

// Offset at which the segment pattern[PatStart..PatFinish] starts, or -1.
//   - PatFinish > M (the pattern's length) finds nothing; PatFinish = M selects through the end.
//   - The segment begins at max(PatStart, 0) and ends at PatFinish when 0 <= PatFinish < M, else
//     at M - 1; an empty segment, or one longer than the view, finds nothing.
//   - Finish bounds the offset at which a match may *start* (the window's Last is computed with
//     L - S + 1 in place of L); the match itself may run past Finish to the end of the view.
// Whole-pattern searches pass PatStart 0 and PatFinish -1.
int32_t FindSegment(ByteView view, int64_t start, int64_t finish, ByteView pattern,
                    int64_t patStart, int64_t patFinish, Direction direction);

// First byte in the window equal to the low 8 bits of `value`, or -1 (321 finds 65, -1 finds 255).
int32_t FindByte(ByteView view, int64_t start, int64_t finish, int32_t value, Direction direction);

// First byte (forward only) whose unsigned value is < rangeStart or > rangeEnd, or -1.
// When rangeStart > rangeEnd every byte is a hit, so the result is First.
int32_t FindOutOfRange(ByteView view, int64_t start, int64_t finish, int32_t rangeStart,
                       int32_t rangeEnd);

// True when a[aFirst..aLast] and b[bFirst..bLast] (inclusive) are both valid ranges
// (0 <= first <= last < length), of equal length, holding the same bytes. An empty view is
// never equal to anything; two ranges at the same address are equal without comparing.
bool RangesEqual(ByteView a, int64_t aFirst, int64_t aLast, ByteView b, int64_t bFirst,
                 int64_t bLast);

// Adapters that speak 1-based positions (FastString methods, global functions) pass
// ToOffset(Start), ToOffset(Finish) and return ToPosition(kernel result): a position from 1, or 0.
constexpr int64_t ToOffset(int32_t position) { return int64_t{position} - 1; }
constexpr int32_t ToPosition(int32_t offset) { return offset + 1; }

}  // namespace xolm::charset
