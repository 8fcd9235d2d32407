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

#include <cstddef>
#include <cstdint>
#include <cstring>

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

// The search window: an inclusive range of offsets, empty when first > last.
struct Window {
  int32_t first = 0;
  int32_t last = -1;
  int32_t count() const { return last - first + 1; }
};

// The window over `count` candidate offsets (the view's length, or the number of possible
// segment starts): First = max(Start, 0), Last = Finish when 0 <= Finish < count, else count - 1.
// False when the window is empty.
inline bool MakeWindow(int32_t count, int64_t start, int64_t finish, Window* window) {
  if (count < 1) return false;                   // nothing to search
  const int64_t first = start > 0 ? start : 0;
  if (first >= count) return false;              // Start at or past the end
  const int64_t last = (finish >= 0 && finish < count) ? finish : count - 1;
  if (first > last) return false;                // Start after Finish
  window->first = static_cast<int32_t>(first);
  window->last = static_cast<int32_t>(last);
  return true;
}

// The lowest (forward) or highest (reverse) offset in a non-empty window of `base` holding
// `value`, or -1: the C library's byte scans.
inline int32_t ScanByte(const uint8_t* base, Window w, uint8_t value, Direction direction) {
  const uint8_t* from = base + w.first;
  const size_t n = static_cast<size_t>(w.count());
  const void* hit;
  if (direction == kForward) {
    hit = std::memchr(from, value, n);
  } else {
#if defined(__GLIBC__)
    hit = memrchr(from, value, n);
#else
    hit = nullptr;
    for (size_t k = n; k > 0 && hit == nullptr; --k) {
      if (from[k - 1] == value) hit = from + k - 1;
    }
#endif
  }
  return hit ? static_cast<int32_t>(static_cast<const uint8_t*>(hit) - base) : -1;
}

// First byte in the window equal to the low 8 bits of `value`, or -1 (321 finds 65, -1 finds 255).
// Inline, as callers often walk from hit to hit over short windows, where a call costs as much
// as the scan itself.
inline int32_t FindByte(ByteView view, int64_t start, int64_t finish, int32_t value,
                        Direction direction) {
  Window w;
  if (!MakeWindow(view.length, start, finish, &w)) return -1;
  return ScanByte(view.data, w, static_cast<uint8_t>(value & 0xFF), direction);
}

// Whether seg[1..s-1] follows at `at` (its first byte is known to match). Inline word compares:
// a library call per candidate costs more than the compare for short segments.
inline bool RestMatches(const uint8_t* at, const uint8_t* seg, int32_t s) {
  int32_t i = 1;
  for (; i + 4 <= s; i += 4) {
    uint32_t a, b;
    std::memcpy(&a, at + i, 4);
    std::memcpy(&b, seg + i, 4);
    if (a != b) return false;
  }
  for (; i < s; ++i) {
    if (at[i] != seg[i]) return false;
  }
  return true;
}

// The lowest (forward) or highest (reverse) candidate start in first..last at which the
// segment seg[0..s-1] (2 <= s) occurs in `base`, or -1. Every candidate start k satisfies
// k + s <= the view's length. FindSegment's out-of-line part.
int32_t ScanSegment(const uint8_t* base, int32_t first, int32_t last, const uint8_t* seg,
                    int32_t s, Direction direction);

// Offset at which the segment pattern[PatStart..PatFinish] starts, or -1.
//   - PatFinish > M (the pattern's length) finds nothing; PatFinish = M selects through the end.
//   - The segment begins at max(PatStart, 0) and ends at PatFinish when 0 <= PatFinish < M, else
//     at M - 1; an empty segment, or one longer than the view, finds nothing.
//   - Finish bounds the offset at which a match may *start* (the window's Last is computed with
//     L - S + 1 in place of L); the match itself may run past Finish to the end of the view.
// Whole-pattern searches pass PatStart 0 and PatFinish -1. Inline for the same reason as
// FindByte: searches that resume after each hit call it for short windows.
[[gnu::always_inline]] inline int32_t FindSegment(ByteView view, int64_t start, int64_t finish,
                                                  ByteView pattern, int64_t patStart,
                                                  int64_t patFinish, Direction direction) {
  if (view.length < 1) return -1;              // nothing to search
  const int32_t m = pattern.length > 0 ? pattern.length : 0;
  if (patFinish > m) return -1;                // segment end past the pattern's end
  const int64_t begin = patStart > 0 ? patStart : 0;
  const int64_t end = (patFinish >= 0 && patFinish < m) ? patFinish : int64_t{m} - 1;
  const int64_t s64 = end - begin + 1;
  if (s64 < 1) return -1;                      // empty segment (or PatStart past PatFinish)
  if (s64 > view.length) return -1;            // segment longer than the view
  const int32_t s = static_cast<int32_t>(s64);
  Window w;
  if (!MakeWindow(view.length - s + 1, start, finish, &w)) return -1;
  const uint8_t* seg = pattern.data + begin;
  const int32_t k = ScanByte(view.data, w, seg[0], direction);
  if (k < 0 || s == 1) return k;                // the first byte occurs nowhere, or is all
  // The first candidate is checked here: a search resuming after each hit usually finds the next
  // one at once. The others are the out-of-line kernel's.
  if (RestMatches(view.data + k, seg, s)) return k;
  if (direction == kForward) w.first = k + 1; else w.last = k - 1;
  if (w.first > w.last) return -1;
  return ScanSegment(view.data, w.first, w.last, seg, s, direction);
}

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
