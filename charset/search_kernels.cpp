// Byte search kernels. Each one maps its bounds to a window first (early exits with their reason),
// then takes the fastest path that gives the same answer as the plain rule: the C library's byte
// scans, SSE2 compares for small sets and short segments, a 256-entry table for larger sets, and
// the two-way algorithm for long segments. Nothing here allocates.
#include "charset/search_kernels.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace xolm::charset {
namespace {

int32_t OffsetIn(const uint8_t* base, const void* hit) {
  return static_cast<int32_t>(static_cast<const uint8_t*>(hit) - base);
}

int32_t LowestBit(uint32_t mask) { return __builtin_ctz(mask); }
int32_t HighestBit(uint32_t mask) { return 31 - __builtin_clz(mask); }

// ---- sets ----

// Up to this many distinct members, sets are matched with SSE2 compares instead of a table.
constexpr int kMaxVectorMembers = 8;

// The distinct members of a small set, each with the index of its first occurrence.
struct SmallSet {
  int count = 0;
  uint8_t value[kMaxVectorMembers];
  int32_t firstIndex[kMaxVectorMembers];
};

// Collects the distinct members of `set`; false when it has more than kMaxVectorMembers.
bool CollectSmallSet(ByteView set, SmallSet* small) {
  for (int32_t i = 0; i < set.length; ++i) {
    const uint8_t b = set.data[i];
    int j = 0;
    while (j < small->count && small->value[j] != b) ++j;
    if (j < small->count) continue;
    if (small->count == kMaxVectorMembers) return false;
    small->value[small->count] = b;
    small->firstIndex[small->count] = i;
    ++small->count;
  }
  return true;
}

bool InSmallSet(const SmallSet& s, uint8_t b) {
  for (int j = 0; j < s.count; ++j) {
    if (s.value[j] == b) return true;
  }
  return false;
}

int32_t SmallSetIndex(const SmallSet& s, uint8_t b) {
  for (int j = 0; j < s.count; ++j) {
    if (s.value[j] == b) return s.firstIndex[j];
  }
  return -1;
}

// Scans the window for the first byte whose membership equals `wantMember`, visiting offsets in
// the order `direction` gives.
int32_t ScanSmallSet(const uint8_t* base, Window w, const SmallSet& s, bool wantMember,
                     Direction direction) {
  int32_t lo = w.first;
  int32_t hi = w.last;
#if defined(__SSE2__)
  __m128i members[kMaxVectorMembers];
  for (int j = 0; j < s.count; ++j) members[j] = _mm_set1_epi8(static_cast<char>(s.value[j]));
  const uint32_t flip = wantMember ? 0u : 0xFFFFu;
  auto mask16 = [&](int32_t at) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + at));
    __m128i hits = _mm_cmpeq_epi8(bytes, members[0]);
    for (int j = 1; j < s.count; ++j) hits = _mm_or_si128(hits, _mm_cmpeq_epi8(bytes, members[j]));
    return static_cast<uint32_t>(_mm_movemask_epi8(hits)) ^ flip;
  };
  if (direction == kForward) {
    for (; hi - lo + 1 >= 16; lo += 16) {
      if (const uint32_t m = mask16(lo)) return lo + LowestBit(m);
    }
  } else {
    for (; hi - lo + 1 >= 16; hi -= 16) {
      if (const uint32_t m = mask16(hi - 15)) return hi - 15 + HighestBit(m);
    }
  }
#endif
  if (direction == kForward) {
    for (int32_t k = lo; k <= hi; ++k) {
      if (InSmallSet(s, base[k]) == wantMember) return k;
    }
  } else {
    for (int32_t k = hi; k >= lo; --k) {
      if (InSmallSet(s, base[k]) == wantMember) return k;
    }
  }
  return -1;
}

// Scans the window with a 256-entry membership table for the first byte whose entry equals
// `want` (1 for a member, 0 for a non-member).
int32_t ScanTable(const uint8_t* base, Window w, const uint8_t (&member)[256], uint8_t want,
                  Direction direction) {
  const uint8_t* p = base + w.first;
  int32_t n = w.count();
  if (direction == kForward) {
    int32_t k = 0;
    for (; k + 4 <= n; k += 4) {
      if (member[p[k]] == want) return w.first + k;
      if (member[p[k + 1]] == want) return w.first + k + 1;
      if (member[p[k + 2]] == want) return w.first + k + 2;
      if (member[p[k + 3]] == want) return w.first + k + 3;
    }
    for (; k < n; ++k) {
      if (member[p[k]] == want) return w.first + k;
    }
  } else {
    for (; n >= 4; n -= 4) {
      if (member[p[n - 1]] == want) return w.first + n - 1;
      if (member[p[n - 2]] == want) return w.first + n - 2;
      if (member[p[n - 3]] == want) return w.first + n - 3;
      if (member[p[n - 4]] == want) return w.first + n - 4;
    }
    for (; n > 0; --n) {
      if (member[p[n - 1]] == want) return w.first + n - 1;
    }
  }
  return -1;
}

void FillMembership(ByteView set, uint8_t (&member)[256]) {
  std::memset(member, 0, sizeof member);
  for (int32_t i = 0; i < set.length; ++i) member[set.data[i]] = 1;
}

// Index of the first member of `set` equal to `b` (b is known to be a member).
int32_t MemberIndex(ByteView set, uint8_t b) {
  const void* at = std::memchr(set.data, b, static_cast<size_t>(set.length));
  return OffsetIn(set.data, at);
}

// ---- segments ----

// Segments up to this length are found with a first/last-byte filter; longer ones with two-way.
constexpr int32_t kMaxFilteredSegment = 32;

// Candidates whose first byte matches but the rest does not, after which a first-byte scan
// gives way to the first/last-byte filter: the first byte is common in this text.
constexpr int kFirstByteMisses = 8;

// Short segment at candidate starts lo..hi by first-byte scans, as long as first-byte candidates
// mostly match: the C library's byte scan is the fastest way over the short distances between
// frequent hits. Stops with *lo/*hi narrowed to what is left once candidates keep failing.
int32_t ScanByFirstByte(const uint8_t* base, int32_t* lo, int32_t* hi, const uint8_t* seg,
                        int32_t s, Direction direction) {
  for (int misses = 0; *lo <= *hi && misses < kFirstByteMisses; ++misses) {
    const int32_t k = ScanByte(base, Window{*lo, *hi}, seg[0], direction);
    if (k < 0) {
      *lo = *hi + 1;  // nothing left to search
      return -1;
    }
    if (RestMatches(base + k, seg, s)) return k;
    if (direction == kForward) *lo = k + 1; else *hi = k - 1;
  }
  return -1;
}

#if defined(__SSE2__)
// Bit j set: the candidate at p + j has the segment's first and last byte (lastAt = p + s - 1).
inline uint32_t FirstLastMask(const uint8_t* p, const uint8_t* lastAt, __m128i firstByte,
                              __m128i lastByte) {
  const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lastAt));
  return static_cast<uint32_t>(
      _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, firstByte), _mm_cmpeq_epi8(b, lastByte))));
}

// The candidates of one mask, lowest (forward) or highest (reverse) first; -1 when none matches.
// Out of line, so that the filter loops keep their few registers for the scan.
[[gnu::noinline]] int32_t MatchInMask(uint32_t m, const uint8_t* base, const uint8_t* p,
                                      const uint8_t* seg, int32_t s, Direction direction) {
  while (m != 0) {
    const int32_t bit = direction == kForward ? LowestBit(m) : HighestBit(m);
    if (RestMatches(p + bit, seg, s)) return static_cast<int32_t>(p + bit - base);
    m &= ~(1u << bit);
  }
  return -1;
}
#endif

// Short segment (2 <= s <= kMaxFilteredSegment) at candidate starts lo..hi: first-byte scans
// while they pay, then 16 candidates at a time by their first and last bytes. Every candidate
// start k satisfies k + s <= view length, so loads at k + s - 1 stay inside the view.
int32_t ScanSegmentShort(const uint8_t* base, int32_t lo, int32_t hi, const uint8_t* seg,
                         int32_t s, Direction direction) {
  if (const int32_t k = ScanByFirstByte(base, &lo, &hi, seg, s, direction); k >= 0) return k;
#if defined(__SSE2__)
  const __m128i firstByte = _mm_set1_epi8(static_cast<char>(seg[0]));
  const __m128i lastByte = _mm_set1_epi8(static_cast<char>(seg[s - 1]));
  const ptrdiff_t toLast = s - 1;
  if (direction == kForward) {
    const uint8_t* p = base + lo;
    for (const uint8_t* const lastBlock = base + hi - 15; p <= lastBlock; p += 16) {
      if (const uint32_t m = FirstLastMask(p, p + toLast, firstByte, lastByte)) {
        if (const int32_t k = MatchInMask(m, base, p, seg, s, direction); k >= 0) return k;
      }
    }
    lo = static_cast<int32_t>(p - base);
  } else {
    const uint8_t* p = base + hi - 15;  // start of the highest block of candidates
    for (const uint8_t* const firstBlock = base + lo; p >= firstBlock; p -= 16) {
      if (const uint32_t m = FirstLastMask(p, p + toLast, firstByte, lastByte)) {
        if (const int32_t k = MatchInMask(m, base, p, seg, s, direction); k >= 0) return k;
      }
    }
    hi = static_cast<int32_t>(p - base) + 15;
  }
#endif
  for (; lo <= hi; direction == kForward ? ++lo : --hi) {
    const int32_t k = direction == kForward ? lo : hi;
    if (base[k] == seg[0] && RestMatches(base + k, seg, s)) return k;
  }
  return -1;
}

// Reads bytes in search order: forward from p, or backward from p (p then points at the last
// byte of the region). Lets one two-way implementation serve both directions.
template <int Step>
struct Cursor {
  const uint8_t* p;
  uint8_t operator[](ptrdiff_t i) const { return p[Step * i]; }
};

// Two-way string matching (Crochemore–Perrin) with a last-byte shift table. Finds the lowest
// start r (in search order) at which needle[0..l-1] occurs in hay[0..n-1], or -1. Linear time;
// the shift table skips most of the text when the needle is long.
template <int Step>
int32_t TwoWay(Cursor<Step> hay, int32_t n, Cursor<Step> needle, int32_t l) {
  // shift[c]: one past the last index where needle[i] == c (l for the needle's last byte).
  int32_t shift[256] = {};
  uint32_t present[8] = {};
  for (int32_t i = 0; i < l; ++i) {
    present[needle[i] >> 5] |= 1u << (needle[i] & 31);
    shift[needle[i]] = i + 1;
  }

  // Critical factorisation: the longer of the two maximal suffixes (under < and under >).
  auto maximalSuffix = [&](bool reversedOrder, int32_t* period) {
    int32_t ip = -1, jp = 0, k = 1, p = 1;
    while (jp + k < l) {
      const uint8_t a = needle[ip + k], b = needle[jp + k];
      if (a == b) {
        if (k == p) { jp += p; k = 1; } else { ++k; }
      } else if (reversedOrder ? a < b : a > b) {
        jp += k; k = 1; p = jp - ip;
      } else {
        ip = jp++; k = p = 1;
      }
    }
    *period = p;
    return ip;
  };
  int32_t p1 = 0, p2 = 0;
  const int32_t ms1 = maximalSuffix(false, &p1);
  const int32_t ms2 = maximalSuffix(true, &p2);
  int32_t ms = ms1, period = p1;
  if (ms2 > ms1) { ms = ms2; period = p2; }

  // Periodic needle: the left part repeats at distance `period`, so after a full shift by the
  // period the first l - period bytes are already known to match.
  bool periodic = true;
  for (int32_t i = 0; i <= ms && periodic; ++i) periodic = needle[i] == needle[i + period];
  int32_t memoryAfterShift = 0;
  if (periodic) {
    memoryAfterShift = l - period;
  } else {
    period = std::max(ms, l - ms - 1) + 1;
  }

  int32_t at = 0;       // current alignment
  int32_t memory = 0;   // bytes at the start of the alignment known to match
  while (n - at >= l) {
    const uint8_t tail = hay[at + l - 1];
    if (!(present[tail >> 5] & (1u << (tail & 31)))) {  // last byte occurs nowhere in needle
      at += l;
      memory = 0;
      continue;
    }
    if (const int32_t skip = l - shift[tail]; skip != 0) {
      at += skip;
      memory = 0;
      continue;
    }
    int32_t k = std::max(ms + 1, memory);
    while (k < l && needle[k] == hay[at + k]) ++k;
    if (k < l) {                                       // right part mismatch
      at += k - ms;
      memory = 0;
      continue;
    }
    k = ms + 1;
    while (k > memory && needle[k - 1] == hay[at + k - 1]) --k;
    if (k <= memory) return at;                        // left part matches too
    at += period;
    memory = memoryAfterShift;
  }
  return -1;
}

int32_t ScanSegmentLong(const uint8_t* base, int32_t lo, int32_t hi, const uint8_t* seg,
                        int32_t s, Direction direction) {
  // The region holds every byte a match starting in lo..hi can touch.
  const int32_t n = hi - lo + s;
  if (direction == kForward) {
    const int32_t r = TwoWay(Cursor<1>{base + lo}, n, Cursor<1>{seg}, s);
    return r < 0 ? -1 : lo + r;
  }
  // Reverse: the reversed needle in the reversed region; the first reversed match ends at the
  // highest start.
  const int32_t r = TwoWay(Cursor<-1>{base + hi + s - 1}, n, Cursor<-1>{seg + s - 1}, s);
  return r < 0 ? -1 : hi - r;
}

}  // namespace

int32_t FindNotInSet(ByteView view, int64_t start, int64_t finish, ByteView set,
                     Direction direction) {
  if (set.length < 1) return -1;  // an empty set finds nothing
  Window w;
  if (!MakeWindow(view.length, start, finish, &w)) return -1;
  SmallSet small;
  if (CollectSmallSet(set, &small)) return ScanSmallSet(view.data, w, small, false, direction);
  uint8_t member[256];
  FillMembership(set, member);
  return ScanTable(view.data, w, member, 0, direction);
}

int32_t FindInSet(ByteView view, int64_t start, int64_t finish, ByteView set, Direction direction,
                  int32_t* setIndex) {
  int32_t ignored;
  int32_t& index = setIndex ? *setIndex : ignored;
  index = -1;
  if (set.length < 1) return -1;  // an empty set finds nothing
  Window w;
  if (!MakeWindow(view.length, start, finish, &w)) return -1;
  SmallSet small;
  if (CollectSmallSet(set, &small)) {
    const int32_t hit = ScanSmallSet(view.data, w, small, true, direction);
    if (hit >= 0) index = SmallSetIndex(small, view.data[hit]);
    return hit;
  }
  uint8_t member[256];
  FillMembership(set, member);
  const int32_t hit = ScanTable(view.data, w, member, 1, direction);
  if (hit >= 0) index = MemberIndex(set, view.data[hit]);
  return hit;
}

int32_t ScanSegment(const uint8_t* base, int32_t first, int32_t last, const uint8_t* seg,
                    int32_t s, Direction direction) {
  if (s <= kMaxFilteredSegment) return ScanSegmentShort(base, first, last, seg, s, direction);
  return ScanSegmentLong(base, first, last, seg, s, direction);
}

int32_t FindOutOfRange(ByteView view, int64_t start, int64_t finish, int32_t rangeStart,
                       int32_t rangeEnd) {
  Window w;
  if (!MakeWindow(view.length, start, finish, &w)) return -1;
  if (rangeStart > rangeEnd) return w.first;   // an empty range: every byte lies outside
  if (rangeStart <= 0 && rangeEnd >= 255) return -1;  // every byte value lies inside
  if (rangeStart > 255 || rangeEnd < 0) return w.first;  // no byte value lies inside
  const uint8_t lo = static_cast<uint8_t>(std::max(rangeStart, 0));
  const uint8_t width = static_cast<uint8_t>(std::min(rangeEnd, 255) - lo);
  const uint8_t* base = view.data;
  int32_t k = w.first;
#if defined(__SSE2__)
  // b is inside exactly when (b - lo) mod 256 <= width, i.e. max(b - lo, width) == width.
  const __m128i vlo = _mm_set1_epi8(static_cast<char>(lo));
  const __m128i vwidth = _mm_set1_epi8(static_cast<char>(width));
  for (; w.last - k + 1 >= 16; k += 16) {
    const __m128i shifted =
        _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(base + k)), vlo);
    const __m128i inside = _mm_cmpeq_epi8(_mm_max_epu8(shifted, vwidth), vwidth);
    if (const uint32_t out = static_cast<uint32_t>(_mm_movemask_epi8(inside)) ^ 0xFFFFu)
      return k + LowestBit(out);
  }
#endif
  for (; k <= w.last; ++k) {
    if (static_cast<uint8_t>(base[k] - lo) > width) return k;
  }
  return -1;
}

bool RangesEqual(ByteView a, int64_t aFirst, int64_t aLast, ByteView b, int64_t bFirst,
                 int64_t bLast) {
  if (aFirst < 0 || aFirst >= a.length || aLast < aFirst || aLast >= a.length) return false;
  if (bFirst < 0 || bFirst >= b.length || bLast < bFirst || bLast >= b.length) return false;
  if (aLast - aFirst != bLast - bFirst) return false;  // different lengths
  const uint8_t* pa = a.data + aFirst;
  const uint8_t* pb = b.data + bFirst;
  if (pa == pb) return true;                           // the same bytes
  return std::memcmp(pa, pb, static_cast<size_t>(aLast - aFirst + 1)) == 0;
}

}  // namespace xolm::charset
