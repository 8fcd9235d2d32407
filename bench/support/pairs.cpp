#include "bench/support/pairs.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <regex>
#include <string>

#if defined(_WIN32)
#include <io.h>
#define isatty _isatty
#else
#include <unistd.h>
#endif

namespace xolm::bench {
namespace {

// Keeps the real time per iteration of every run while the console shows the tables; with
// repetitions, the median stands for the benchmark.
class PairReporter : public benchmark::ConsoleReporter {
 public:
  // Colours only on a terminal, as Google Benchmark's own console does.
  PairReporter() : ConsoleReporter(isatty(1) ? OO_Defaults : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const std::string name = run.run_name.str();
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (run.run_type == Run::RT_Iteration && medians_.count(name) == 0) {
        seconds_[name] = Seconds(run);
      } else if (median) {
        seconds_[name] = Seconds(run);
        medians_[name] = true;
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  const double* SecondsOf(const std::string& name) const {
    const auto it = seconds_.find(name);
    return it == seconds_.end() ? nullptr : &it->second;
  }

 private:
  static double Seconds(const Run& run) {
    return run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
  }
  std::map<std::string, double> seconds_;
  std::map<std::string, bool> medians_;
};

// The user's filter, widened by the partner of every pair member it selects.
std::string WidenedFilter(const std::string& filter, std::span<const Pair> pairs) {
  if (filter.empty() || filter == "." || filter == "all" || filter[0] == '-') return filter;
  std::regex selects;
  try {
    selects = std::regex(filter, std::regex::extended);
  } catch (const std::regex_error&) {
    return filter;  // Google Benchmark reports the bad expression itself
  }
  std::string widened = filter;
  auto add = [&widened](const char* name) {
    widened += "|^" + std::regex_replace(std::string(name), std::regex(R"([.^$|()\[\]*+?{}\\])"),
                                         R"(\$&)") + "$";
  };
  for (const Pair& p : pairs) {
    if (std::regex_search(p.ours, selects) || std::regex_search(p.baseline, selects)) {
      add(p.ours);
      add(p.baseline);
    }
  }
  return widened;
}

std::string Shown(double seconds) {
  char text[32];
  if (seconds >= 1) std::snprintf(text, sizeof text, "%.3g s", seconds);
  else if (seconds >= 1e-3) std::snprintf(text, sizeof text, "%.3g ms", seconds * 1e3);
  else std::snprintf(text, sizeof text, "%.3g us", seconds * 1e6);
  return text;
}

void PrintPairs(const PairReporter& reporter, std::span<const Pair> pairs) {
  bool header = false;
  for (const Pair& p : pairs) {
    const double* ours = reporter.SecondsOf(p.ours);
    const double* baseline = reporter.SecondsOf(p.baseline);
    if (!ours || !baseline || *ours <= 0) continue;
    if (!header) {
      std::printf("\n%s\n", PairHeading().c_str());
      header = true;
    }
    std::printf("%s\n", PairLine(p, *ours, *baseline).c_str());
  }
}

}  // namespace

std::string PairHeading() {
  char text[128];
  std::snprintf(text, sizeof text, "%7s  %-16s %10s %10s  %s", "ratio", "goal", "ours", "baseline",
                "pair (ratio = baseline time / ours): workload, against baseline");
  return text;
}

std::string PairLine(const Pair& pair, double oursSeconds, double baselineSeconds) {
  char ratio[32];
  std::snprintf(ratio, sizeof ratio, "%.2f", baselineSeconds / oursSeconds);
  std::string goal;
  if (pair.goal > 0) {
    char shown[32];
    std::snprintf(shown, sizeof shown, "%.2f", pair.goal);
    // Compared as printed, so that the mark agrees with the figures beside it.
    goal = std::string(">= ") + shown + (std::strtod(ratio, nullptr) < std::strtod(shown, nullptr) ? " (below)" : "");
  }
  char columns[96];
  std::snprintf(columns, sizeof columns, "%7s  %-16s %10s %10s  ", ratio, goal.c_str(), Shown(oursSeconds).c_str(),
                Shown(baselineSeconds).c_str());
  return columns + std::string(pair.workload) + ", against " + pair.baseline;
}

int RunWithPairs(int argc, char** argv, std::span<const Pair> pairs) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::SetBenchmarkFilter(WidenedFilter(benchmark::GetBenchmarkFilter(), pairs));
  PairReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintPairs(reporter, pairs);
  benchmark::Shutdown();
  return 0;
}

}  // namespace xolm::bench
