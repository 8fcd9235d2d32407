// Pairs of benchmarks: each of our workloads beside the baseline it is measured against in the
// same run. A benchmark program lists its pairs and ends with XOLM_BENCHMARK_MAIN(pairs): after
// Google Benchmark's tables it prints one line per pair (workload, ours, baseline, ratio, goal),
// and a --benchmark_filter that selects one side of a pair also runs the other side.
#pragma once

#include <span>
#include <string>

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

// The heading of the pair lines, and one line: ratio, goal, our time, the baseline's time in
// columns of fixed width, then the workload and the baseline's name, so that lines of every
// program align however long their names are. "(below)" marks a ratio below the goal as both
// are printed (a ratio printed 1.00 never falls short of a goal of 1.00).
std::string PairHeading();
std::string PairLine(const Pair& pair, double oursSeconds, double baselineSeconds);

}  // namespace xolm::bench

#define XOLM_BENCHMARK_MAIN(pairs) \
  int main(int argc, char** argv) { return ::xolm::bench::RunWithPairs(argc, argv, pairs); }
