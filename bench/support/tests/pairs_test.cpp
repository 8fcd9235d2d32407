// The pair lines: columns of fixed width before the names, the baseline named, and the goal's
// mark agreeing with the figures as printed.
#include "bench/support/pairs.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using xolm::bench::Pair;
using xolm::bench::PairLine;

TEST(PairLine, NamesTheBaselineAndMarksOnlyWhatIsBelowAsPrinted) {
  const struct {
    double ours, baseline, goal;
    const char* ratioAndGoal;  // the first two columns
  } cases[] = {
      {1.0, 0.996, 1.0, "   1.00  >= 1.00         "},  // printed 1.00: not below 1.00
      {1.0, 0.994, 1.0, "   0.99  >= 1.00 (below) "},
      {1.0, 12.5, 0.0, "  12.50                  "},  // no goal
      {2.0, 1.0, 0.45, "   0.50  >= 0.45         "},
  };
  for (const auto& c : cases) {
    const Pair pair{"a workload of some length", "BM_Ours/64", "BM_Theirs/64", c.goal};
    const std::string line = PairLine(pair, c.ours, c.baseline);
    EXPECT_EQ(line.substr(0, 25), c.ratioAndGoal) << line;
    EXPECT_TRUE(line.ends_with("a workload of some length, against BM_Theirs/64")) << line;
  }
  // The workload starts at the same column whatever its length, below the heading's columns.
  const Pair shortName{"x", "BM_A", "BM_B", 1.0}, longName{"a much longer workload name", "BM_A", "BM_B", 1.0};
  const std::string shortLine = PairLine(shortName, 1e-3, 2e-6), longLine = PairLine(longName, 1e-3, 2e-6);
  EXPECT_EQ(shortLine.find("x, against"), longLine.find("a much longer"));
  EXPECT_EQ(xolm::bench::PairHeading().find("ours") + 4, shortLine.find("1 ms") + 4);
}

}  // namespace
