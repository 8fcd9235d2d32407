// The byte search kernels over 64 MiB of pseudo-text, each beside its baseline in the same run:
// FindByte vs memchr/memrchr, FindSegment vs memmem and std::string_view::find/rfind, the set
// kernels vs a plain 256-entry table scan. "Absent" needles scan the whole text once; "frequent"
// ones occur at the start of every line (about every 111 bytes) and are found one after another.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>
#include <string_view>

#include "bench/support/pairs.h"
#include "charset/search_kernels.h"

namespace {

using xolm::charset::ByteView;
using xolm::charset::Direction;
using xolm::charset::kForward;
using xolm::charset::kReverse;

constexpr size_t kSize = 64u << 20;

// Lines of lower-case words (never a 'z'), each opening with "The story goes, ".
const std::string& Text() {
  static const std::string text = [] {
    std::mt19937 gen(42);
    std::string t;
    t.reserve(kSize + 256);
    while (t.size() < kSize) {
      t += "The story goes, ";
      const size_t line = 70 + gen() % 50;
      for (size_t n = 0; n < line;) {
        const size_t word = 2 + gen() % 8;
        for (size_t i = 0; i < word; ++i) t += static_cast<char>('a' + gen() % 25);
        t += gen() % 9 == 0 ? ", " : " ";
        n += word + 1;
      }
      t += ".\n";
    }
    t.resize(kSize);
    return t;
  }();
  return text;
}

// Only the members of `set`, at random.
std::string Filled(std::string_view set) {
  std::mt19937 gen(7);
  std::string t(kSize, '\0');
  for (char& c : t) c = set[gen() % set.size()];
  return t;
}

ByteView ViewOf(std::string_view s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), static_cast<int32_t>(s.size())};
}

// Counts hits from the front (forward) or the back (reverse), resuming next to each hit. Every
// search is inlined into the loop alike, so that the pairs compare the searches, not whether the
// compiler chose to inline one lambda and not another.
template <typename Find>
[[gnu::flatten]] int64_t CountHits(int32_t length, Direction direction, Find find) {
  int64_t hits = 0;
  if (direction == kForward) {
    for (int32_t at = find(0, -1); at >= 0; at = find(at + 1, -1)) ++hits;
  } else {
    for (int32_t at = find(0, length - 1); at >= 0; at = at > 0 ? find(0, at - 1) : -1) ++hits;
  }
  return hits;
}

void Report(benchmark::State& state, int64_t hits) {
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSize));
  state.counters["hits"] = static_cast<double>(hits);
}

// ---- single bytes ----

void BM_FindByte(benchmark::State& state, Direction direction, char value) {
  const ByteView v = ViewOf(Text());
  int64_t hits = 0;
  for (auto _ : state) {
    hits = CountHits(v.length, direction, [&](int32_t s, int32_t f) {
      return xolm::charset::FindByte(v, s, f, value, direction);
    });
    benchmark::DoNotOptimize(hits);
  }
  Report(state, hits);
}

void BM_Memchr(benchmark::State& state, Direction direction, char value) {
  const std::string& t = Text();
  int64_t hits = 0;
  for (auto _ : state) {
    hits = CountHits(static_cast<int32_t>(t.size()), direction, [&](int32_t s, int32_t f) {
      const size_t last = f < 0 ? t.size() - 1 : static_cast<size_t>(f);
      const void* p = direction == kForward ? std::memchr(t.data() + s, value, last - s + 1)
                                            : memrchr(t.data() + s, value, last - s + 1);
      return p ? static_cast<int32_t>(static_cast<const char*>(p) - t.data()) : -1;
    });
    benchmark::DoNotOptimize(hits);
  }
  Report(state, hits);
}

// ---- segments ----

void BM_FindSegment(benchmark::State& state, Direction direction, std::string needle) {
  const ByteView v = ViewOf(Text()), pat = ViewOf(needle);
  int64_t hits = 0;
  for (auto _ : state) {
    hits = CountHits(v.length, direction, [&](int32_t s, int32_t f) {
      return xolm::charset::FindSegment(v, s, f, pat, 0, -1, direction);
    });
    benchmark::DoNotOptimize(hits);
  }
  Report(state, hits);
}

void BM_Memmem(benchmark::State& state, std::string needle) {
  const std::string& t = Text();
  int64_t hits = 0;
  for (auto _ : state) {
    hits = CountHits(static_cast<int32_t>(t.size()), kForward, [&](int32_t s, int32_t) {
      const void* p = memmem(t.data() + s, t.size() - s, needle.data(), needle.size());
      return p ? static_cast<int32_t>(static_cast<const char*>(p) - t.data()) : -1;
    });
    benchmark::DoNotOptimize(hits);
  }
  Report(state, hits);
}

void BM_StringView(benchmark::State& state, Direction direction, std::string needle) {
  const std::string_view t = Text();
  int64_t hits = 0;
  for (auto _ : state) {
    hits = CountHits(static_cast<int32_t>(t.size()), direction, [&](int32_t s, int32_t f) {
      const size_t at = direction == kForward ? t.find(needle, s) : t.rfind(needle, f);
      return at == std::string_view::npos ? -1 : static_cast<int32_t>(at);
    });
    benchmark::DoNotOptimize(hits);
  }
  Report(state, hits);
}

// ---- sets ----

enum class Haystack { kText, kWhitespace, kHexDigits };

struct SetCase {
  bool inSet;  // InCharSet (first member) or OutCharSet (first non-member)
  std::string members;
  Haystack haystack;
};

// The set searches scan everything: the members never occur (InCharSet), or the haystack holds
// nothing else (OutCharSet).
const std::string& HaystackOf(const SetCase& c) {
  static const std::string whitespace = Filled(" \t\n"), hexDigits = Filled("0123456789abcdef");
  switch (c.haystack) {
    case Haystack::kWhitespace: return whitespace;
    case Haystack::kHexDigits: return hexDigits;
    default: return Text();
  }
}

void BM_FindSet(benchmark::State& state, SetCase c) {
  const ByteView v = ViewOf(HaystackOf(c)), set = ViewOf(c.members);
  int32_t hit = 0;
  for (auto _ : state) {
    hit = c.inSet ? xolm::charset::FindInSet(v, 0, -1, set, kForward, nullptr)
                  : xolm::charset::FindNotInSet(v, 0, -1, set, kForward);
    benchmark::DoNotOptimize(hit);
  }
  Report(state, hit);
}

// The plain way: one table lookup per byte.
void BM_TableScan(benchmark::State& state, SetCase c) {
  const std::string& t = HaystackOf(c);
  bool member[256] = {};
  for (char m : c.members) member[static_cast<uint8_t>(m)] = true;
  int64_t hit = -1;
  for (auto _ : state) {
    hit = -1;
    for (size_t i = 0; i < t.size(); ++i) {
      if (member[static_cast<uint8_t>(t[i])] == c.inSet) {
        hit = static_cast<int64_t>(i);
        break;
      }
    }
    benchmark::DoNotOptimize(hit);
  }
  Report(state, hit);
}

const std::string kAbsent1 = "z", kAbsent4 = "ezne", kAbsent16 = "e and zen of the";
const std::string kFrequent1 = "\n", kFrequent4 = "\nThe", kFrequent16 = "\nThe story goes,";

const SetCase kIn3{true, "#@~", Haystack::kText};
const SetCase kIn16{true, "0123456789ABCDEF", Haystack::kText};
const SetCase kOut3{false, " \t\n", Haystack::kWhitespace};
const SetCase kOut16{false, "0123456789abcdef", Haystack::kHexDigits};

}  // namespace

#define SEGMENT_GROUP(name, needle)                                                    \
  BENCHMARK_CAPTURE(BM_Memmem, name, needle)->Unit(benchmark::kMillisecond);           \
  BENCHMARK_CAPTURE(BM_StringView, name##_find, kForward, needle)->Unit(benchmark::kMillisecond); \
  BENCHMARK_CAPTURE(BM_FindSegment, name##_forward, kForward, needle)->Unit(benchmark::kMillisecond); \
  BENCHMARK_CAPTURE(BM_FindSegment, name##_reverse, kReverse, needle)->Unit(benchmark::kMillisecond); \
  BENCHMARK_CAPTURE(BM_StringView, name##_rfind, kReverse, needle)->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(BM_Memchr, absent_forward, kForward, 'z')->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FindByte, absent_forward, kForward, 'z')->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Memchr, absent_reverse, kReverse, 'z')->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FindByte, absent_reverse, kReverse, 'z')->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Memchr, frequent_forward, kForward, '\n')->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FindByte, frequent_forward, kForward, '\n')->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Memchr, frequent_reverse, kReverse, '\n')->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FindByte, frequent_reverse, kReverse, '\n')->Unit(benchmark::kMillisecond);

SEGMENT_GROUP(absent1, kAbsent1)
SEGMENT_GROUP(absent4, kAbsent4)
SEGMENT_GROUP(absent16, kAbsent16)
SEGMENT_GROUP(frequent1, kFrequent1)
SEGMENT_GROUP(frequent4, kFrequent4)
SEGMENT_GROUP(frequent16, kFrequent16)

BENCHMARK_CAPTURE(BM_TableScan, in3, kIn3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FindSet, in3, kIn3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TableScan, in16, kIn16)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FindSet, in16, kIn16)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TableScan, out3, kOut3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FindSet, out3, kOut3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TableScan, out16, kOut16)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FindSet, out16, kOut16)->Unit(benchmark::kMillisecond);

// Forward segment searches are measured against the faster of the two library searches for that
// workload (memmem wins the absent ones, string_view::find the frequent ones); reverse ones
// against our own forward search.
#define BYTE_PAIR(dir, goal) \
  {"FindByte " #dir, "BM_FindByte/" #dir, "BM_Memchr/" #dir, goal}
#define SEGMENT_PAIRS(name)                                                                     \
  {"FindSegment " #name " vs memmem", "BM_FindSegment/" #name "_forward", "BM_Memmem/" #name, 1.0}, \
  {"FindSegment " #name " vs string_view::find", "BM_FindSegment/" #name "_forward",             \
   "BM_StringView/" #name "_find", 1.0},                                                          \
  {"FindSegment " #name " reverse vs our forward", "BM_FindSegment/" #name "_reverse",           \
   "BM_FindSegment/" #name "_forward", 0.8}
#define SET_PAIR(name) {"FindInSet/FindNotInSet " #name, "BM_FindSet/" #name, "BM_TableScan/" #name, 0}
constexpr xolm::bench::Pair kPairs[] = {
    BYTE_PAIR(absent_forward, 1.0), BYTE_PAIR(absent_reverse, 1.0),
    BYTE_PAIR(frequent_forward, 1.0), BYTE_PAIR(frequent_reverse, 1.0),
    SEGMENT_PAIRS(absent1), SEGMENT_PAIRS(absent4), SEGMENT_PAIRS(absent16),
    SEGMENT_PAIRS(frequent1), SEGMENT_PAIRS(frequent4), SEGMENT_PAIRS(frequent16),
    SET_PAIR(in3), SET_PAIR(in16), SET_PAIR(out3), SET_PAIR(out16),
};
XOLM_BENCHMARK_MAIN(kPairs)
