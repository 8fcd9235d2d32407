// Pairs of benchmarks: each of our workloads beside the baseline it is measured against in the
// same run. A benchmark program lists its pairs and ends with XOLM_BENCHMARK_MAIN(pairs): after
// Google Benchmark's tables it prints one line per pair (workload, ours, baseline, ratio, goal),
// and a --benchmark_filter that selects one side of a pair also runs the other side.
#pragma once

#include <span>

namespace xolm::bench {

struct Pair {
  const char* workload;  // what is measured, in a few words
  const char* ours;      // benchmark names as the tables show them
  const char* baseline;
  double goal;           // the ratio the project aims at; 0 when it has none
};

// Runs the benchmarks the command line selects and prints the pair lines. The ratio is the
// baseline's time over ours: above 1 means ours is faster.
int RunWithPairs(int argc, char** argv, std::span<const Pair> pairs);

}  // namespace xolm::bench

#define XOLM_BENCHMARK_MAIN(pairs) \
  int main(int argc, char** argv) { return ::xolm::bench::RunWithPairs(argc, argv, pairs); }
