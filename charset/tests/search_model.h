// Plain models of the byte searches, written straight from their rules (every candidate offset
// visited in order, nothing clever), for differential tests of the MemoryBlock members and the
// global string functions. Positions are 0-based; -1 means nothing found.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace charset_model {

struct Window {
  int64_t first = 0;
  int64_t last = -1;
};

// First = max(Start, 0); Last = Finish when 0 <= Finish < count, else count - 1.
inline Window WindowOver(int64_t count, int64_t start, int64_t finish) {
  Window w;
  w.first = start > 0 ? start : 0;
  w.last = (finish >= 0 && finish < count) ? finish : count - 1;
  return w;
}

// Visits the window forward or in reverse and returns the first offset `hit` accepts.
template <typename Hit>
int32_t Scan(Window w, bool forward, Hit hit) {
  if (forward) {
    for (int64_t k = w.first; k <= w.last; ++k)
      if (hit(k)) return static_cast<int32_t>(k);
  } else {
    for (int64_t k = w.last; k >= w.first; --k)
      if (hit(k)) return static_cast<int32_t>(k);
  }
  return -1;
}

inline int32_t IndexInSet(const std::string& set, char c) {
  const size_t at = set.find(c);
  return at == std::string::npos ? -1 : static_cast<int32_t>(at);
}

inline int32_t NotInSet(const std::string& v, int64_t start, int64_t finish, const std::string& set,
                        bool forward) {
  if (v.empty() || set.empty()) return -1;
  return Scan(WindowOver(v.size(), start, finish), forward,
              [&](int64_t k) { return IndexInSet(set, v[k]) < 0; });
}

inline int32_t InSet(const std::string& v, int64_t start, int64_t finish, const std::string& set,
                     bool forward, int32_t* index) {
  *index = -1;
  if (v.empty() || set.empty()) return -1;
  const int32_t hit = Scan(WindowOver(v.size(), start, finish), forward,
                           [&](int64_t k) { return IndexInSet(set, v[k]) >= 0; });
  if (hit >= 0) *index = IndexInSet(set, v[hit]);
  return hit;
}

inline int32_t Segment(const std::string& v, int64_t start, int64_t finish, const std::string& pat,
                       int64_t patStart, int64_t patFinish, bool forward) {
  const int64_t m = pat.size();
  const int64_t l = v.size();
  if (l < 1 || patFinish > m) return -1;
  const int64_t begin = patStart > 0 ? patStart : 0;
  const int64_t end = (patFinish >= 0 && patFinish < m) ? patFinish : m - 1;
  const int64_t s = end - begin + 1;
  const int64_t starts = l - s + 1;
  if (starts < 1 || s < 1) return -1;
  const std::string seg = pat.substr(begin, s);
  return Scan(WindowOver(starts, start, finish), forward,
              [&](int64_t k) { return v.compare(k, s, seg) == 0; });
}

inline int32_t Byte(const std::string& v, int64_t start, int64_t finish, int32_t value,
                    bool forward) {
  if (v.empty()) return -1;
  const auto wanted = static_cast<uint8_t>(value % 256 + 256);
  return Scan(WindowOver(v.size(), start, finish), forward,
              [&](int64_t k) { return static_cast<uint8_t>(v[k]) == wanted; });
}

inline int32_t OutOfRange(const std::string& v, int64_t start, int64_t finish, int32_t rangeStart,
                          int32_t rangeEnd) {
  if (v.empty()) return -1;
  return Scan(WindowOver(v.size(), start, finish), true, [&](int64_t k) {
    const int32_t b = static_cast<uint8_t>(v[k]);
    return b < rangeStart || b > rangeEnd;
  });
}

inline bool RangesEqual(const std::string& a, int64_t aFirst, int64_t aLast, const std::string& b,
                        int64_t bFirst, int64_t bLast) {
  const int64_t la = a.size(), lb = b.size();
  if (!(aFirst >= 0 && aFirst < la && aLast < la && bFirst >= 0 && bFirst < lb && bLast < lb))
    return false;
  if (aLast - aFirst != bLast - bFirst || aLast < aFirst) return false;
  return a.compare(aFirst, aLast - aFirst + 1, b, bFirst, bLast - bFirst + 1) == 0;
}

// Random inputs: short strings over a small alphabet (so that hits, overlaps and repeats are
// common) and bounds that mix small values with the extremes of a 32-bit Integer.
class Inputs {
 public:
  explicit Inputs(uint32_t seed) : rng_(seed) {}

  std::string Text(int maxLength, const std::string& alphabet = std::string("ab\0\xff", 4)) {
    std::string s(Below(maxLength + 1), '\0');
    for (char& c : s) c = alphabet[Below(static_cast<int>(alphabet.size()))];
    return s;
  }

  int32_t Bound(int64_t length) {
    static const int32_t extremes[] = {INT32_MIN, INT32_MIN + 1, -2, -1, 0, 1, INT32_MAX - 1,
                                       INT32_MAX};
    switch (Below(4)) {
      case 0: return extremes[Below(8)];
      default: return static_cast<int32_t>(Below(static_cast<int>(length) + 5)) - 2;
    }
  }

  int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

 private:
  std::mt19937 rng_;
};

}  // namespace charset_model
