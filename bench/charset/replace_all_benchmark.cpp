// FastReplaceAllB over 64 MiB of pseudo-text, called through the reference host, beside two
// baselines in the same run: a plain std::string find-and-append loop, and memchr/memmem with a
// geometrically growing buffer. Three workloads: a dense one-byte pattern (every ~10 bytes) by two
// bytes, a sparse five-byte word (every ~1000 bytes) by nine bytes, and a pattern that is absent.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/support/pairs.h"
#include "xolmhost/host.h"

namespace {

// Each replacement benchmark picks its workload by the index in state.range(0), runs over the one
// shared text from Text(), and reports throughput in input bytes, so figures stay comparable
// although the outputs differ in length. PlainReplace is both a baseline and the reference: the
// other two replacement benchmarks compare their output with it once, before timing starts. The
// pairs at the end then match the results by their registered names.
constexpr size_t kSize = 64u << 20;

struct Workload {
  const char* name;
  std::string from;
  std::string to;
};

// Rows are addressed by position: DenseRange(0, 2) and the REPLACE_PAIRS lines rely on this order
// and count, so a row added or moved here must be followed there.
const Workload kWorkloads[] = {
    {"dense 1->2 every ~10 bytes", " ", ", "},
    {"sparse 5->9 every ~1000 bytes", "whale", "leviathan"},
    {"absent 5-byte pattern", "ozone", "-----"},
};

// Lower-case words of 1..17 letters separated by spaces, with the word "whale" every ~1000 bytes
// and no occurrence of the absent pattern.
const std::string& Text() {
  static const std::string text = [] {
    std::string t;
    t.reserve(kSize + 64);
    uint32_t seed = 12345;
    // The multiplication wraps modulo 2^32, and the shift drops the low bits, which have short
    // periods in such a generator. The fixed seed gives the same text in every run.
    auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8; };
    size_t nextWhale = 1000;
    while (t.size() < kSize) {
      if (t.size() >= nextWhale) {
        t += "whale ";
        // The threshold moves 900 to 1099 bytes on from the previous threshold, not from the
        // current size, so the overshoot of a long word does not add up.
        nextWhale += 900 + next() % 200;
        continue;
      }
      // Word lengths average 9 letters, which with the space gives one match of the dense pattern
      // per 10 bytes or so.
      for (uint32_t n = 1 + next() % 17; n > 0; --n) t += static_cast<char>('a' + next() % 26);
      t += ' ';
    }
    // The last word can overshoot by at most 17 bytes, within the 64 spare bytes reserved; the cut
    // makes the size exactly kSize.
    t.resize(kSize);
    // Each hit becomes "azone". The replacement letter is not in the pattern, so no new match can
    // arise and the search can go on from the same place.
    for (size_t at = t.find("ozone"); at != std::string::npos; at = t.find("ozone", at))
      t[at] = 'a';
    return t;
  }();
  return text;
}

// Baseline 1: the plain loop a program would write first.
std::string PlainReplace(const std::string& s, const std::string& from, const std::string& to) {
  std::string out;
  size_t kept = 0;
  // Searching resumes after the match in the source, so inserted text is never searched again. "a
  // b" with " " to ", " appends "a", then ", ", then the tail "b". The pattern must not be empty,
  // or kept would never advance.
  for (size_t found = s.find(from); found != std::string::npos; found = s.find(from, kept)) {
    out.append(s, kept, found - kept).append(to);
    kept = found + from.size();
  }
  return out.append(s, kept);
}

// Baseline 2: the C library's searches and a buffer that doubles when it runs out.
struct GrowingBuffer {
  char* data = nullptr;
  size_t length = 0;
  size_t capacity = 0;
  explicit GrowingBuffer(size_t initial) : data(static_cast<char*>(std::malloc(initial))), capacity(initial) {}
  ~GrowingBuffer() { std::free(data); }
  void Append(const char* bytes, size_t n) {
    // Since length never exceeds capacity, the subtraction cannot wrap. The larger of the two
    // sizes is taken so that one append bigger than a doubling still fits.
    if (n > capacity - length) {
      capacity = std::max(length + n, 2 * capacity);
      data = static_cast<char*>(std::realloc(data, capacity));
    }
    std::memcpy(data + length, bytes, n);
    length += n;
  }
};

void LibcReplace(const std::string& s, const std::string& from, const std::string& to,
                 GrowingBuffer& out) {
  const char* p = s.data();
  const char* const end = p + s.size();
  for (;;) {
    const size_t left = static_cast<size_t>(end - p);
    const void* hit = from.size() == 1 ? std::memchr(p, from[0], left)
                                       : memmem(p, left, from.data(), from.size());
    if (hit == nullptr) break;
    const char* at = static_cast<const char*>(hit);
    out.Append(p, static_cast<size_t>(at - p));
    out.Append(to.data(), to.size());
    p = at + from.size();
  }
  // Copies what follows the last match. With no match this is the whole text in one append, which
  // exactly fills a buffer of kSize without growing it.
  out.Append(p, static_cast<size_t>(end - p));
}

void Finish(benchmark::State& state, const Workload& w) {
  state.SetLabel(w.name);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kSize));
}

void BM_Memcpy(benchmark::State& state) {
  const std::string& text = Text();  // made once, outside the timing
  // The vector zeroes its memory here, so the timed copies write to pages already touched.
  std::vector<char> to(kSize);
  for (auto _ : state) {
    std::memcpy(to.data(), text.data(), kSize);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kSize));
}

void BM_FastReplaceAllB(benchmark::State& state) {
  const Workload& w = kWorkloads[state.range(0)];
  xolmhost::Host host;
  host.load(xolmhost::PluginPath(XOLM_PLUGIN_DIR, "charset"));
  const xolmhost::Value container = Text();
  const xolmhost::Value from = w.from;
  const xolmhost::Value to = w.to;
  {
    // The inner block releases the checked result before timing. After an error is set, the timed
    // loop does not run.
    const xolmhost::Value check = host.call("FastReplaceAllB", {container, from, to});
    if (check.bytes() != PlainReplace(Text(), w.from, w.to)) state.SkipWithError("wrong result");
  }
  for (auto _ : state) {
    xolmhost::Value result = host.call("FastReplaceAllB", {container, from, to});
    benchmark::DoNotOptimize(result);
  }
  Finish(state, w);
}

void BM_PlainStdString(benchmark::State& state) {
  const Workload& w = kWorkloads[state.range(0)];
  for (auto _ : state) {
    std::string result = PlainReplace(Text(), w.from, w.to);
    benchmark::DoNotOptimize(result.data());
  }
  Finish(state, w);
}

void BM_MemmemGrowingBuffer(benchmark::State& state) {
  const Workload& w = kWorkloads[state.range(0)];
  {
    GrowingBuffer check(kSize);
    LibcReplace(Text(), w.from, w.to, check);
    if (std::string(check.data, check.length) != PlainReplace(Text(), w.from, w.to))
      state.SkipWithError("wrong result");
  }
  for (auto _ : state) {
    // Made inside the loop, so each pass pays for allocation, growth and release, as the
    // std::string baseline does.
    GrowingBuffer out(kSize);
    LibcReplace(Text(), w.from, w.to, out);
    benchmark::DoNotOptimize(out.data);
  }
  Finish(state, w);
}

}  // namespace

BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FastReplaceAllB)->ArgName("workload")->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainStdString)->ArgName("workload")->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemmemGrowingBuffer)->ArgName("workload")->DenseRange(0, 2)
    ->Unit(benchmark::kMillisecond);

// #n pastes the index into the registered name, so REPLACE_PAIRS(0, "dense") looks up
// "BM_FastReplaceAllB/workload:0". Renaming a benchmark or its argument breaks the match.
#define REPLACE_PAIRS(n, what)                                                                   \
  {"FastReplaceAllB " what " vs std::string", "BM_FastReplaceAllB/workload:" #n,                \
   "BM_PlainStdString/workload:" #n, 0},                                                          \
  {"FastReplaceAllB " what " vs memmem", "BM_FastReplaceAllB/workload:" #n,                     \
   "BM_MemmemGrowingBuffer/workload:" #n, 0}
constexpr xolm::bench::Pair kPairs[] = {
    REPLACE_PAIRS(0, "dense"),
    REPLACE_PAIRS(1, "sparse"),
    REPLACE_PAIRS(2, "absent"),
};
XOLM_BENCHMARK_MAIN(kPairs)
