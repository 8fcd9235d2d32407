// Encrypt of a 64 MiB string with a 16-byte password, called through the reference host,
// beside memcpy of a buffer of the same size in the same run.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench/support/pairs.h"
#include "xolmhost/host.h"

namespace {

constexpr size_t kSize = 64u << 20;

void BM_Memcpy(benchmark::State& state) {
  std::vector<char> from(kSize, 'a'), to(kSize);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), kSize);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kSize);
}

void BM_Encrypt(benchmark::State& state) {
  xolmhost::Host host;
  host.load(xolmhost::PluginPath(XOLM_PLUGIN_DIR, "ombrel"));
  std::string text(kSize, '\0');
  for (size_t i = 0; i < kSize; ++i) text[i] = static_cast<char>(i * 131 + (i >> 9));
  xolmhost::Value data = text;
  xolmhost::Value password = "sixteen byte key";
  for (auto _ : state) {
    host.call("Encrypt", {data, password, 12345});
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kSize);
}

}  // namespace

BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Encrypt)->Unit(benchmark::kMillisecond);

constexpr xolm::bench::Pair kPairs[] = {
    {"Encrypt 64 MiB vs memcpy", "BM_Encrypt", "BM_Memcpy", 0},
};
XOLM_BENCHMARK_MAIN(kPairs)
