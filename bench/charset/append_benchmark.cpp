// Building a 64 MiB string from 8-byte pieces: FastString.AppendString beside std::string::append
// in the same run, with Increment raised to 1 MiB (64 block replacements, each copying the whole
// buffer) and to 64 MiB (one block: the cost of the appends themselves). The registered routine
// is called directly, as the host calls it, so that the figure is the plug-in's cost and not the
// test host's argument conversion.
#include <benchmark/benchmark.h>

#include "bench/support/pairs.h"

#include <string>

#include "xolmhost/host.h"

namespace {

constexpr size_t kSize = 64u << 20;
constexpr size_t kPiece = 8;

void BM_StdStringAppend(benchmark::State& state) {
  const char piece[kPiece + 1] = "abcdefgh";
  for (auto _ : state) {
    std::string s;
    for (size_t n = 0; n < kSize; n += kPiece) s.append(piece, kPiece);
    benchmark::DoNotOptimize(s.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSize));
}

void BM_FastStringAppendString(benchmark::State& state) {
  xolmhost::Host host;
  host.load(xolmhost::PluginPath(XOLM_PLUGIN_DIR, "charset"));
  using Append = void (*)(xolmhost::ObjectValue*, xolmhost::StringValue*);
  Append append = nullptr;
  for (const xolmhost::MethodInfo& m : host.findClass("FastString")->methods) {
    if (m.decl.name == "AppendString") append = xolmhost::FunctionAt<Append>(m.function);
  }
  xolmhost::String piece = host.str("abcdefgh");
  for (auto _ : state) {
    xolmhost::Object fs = host.newObject("FastString");
    host.set(fs, "Increment", static_cast<int32_t>(state.range(0)));
    for (size_t n = 0; n < kSize; n += kPiece) append(fs.get(), piece.get());
    benchmark::DoNotOptimize(fs.get());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSize));
}

}  // namespace

BENCHMARK(BM_StdStringAppend)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FastStringAppendString)->ArgName("Increment")->Arg(1 << 20)->Arg(1 << 26)
    ->Unit(benchmark::kMillisecond);

constexpr xolm::bench::Pair kPairs[] = {
    {"AppendString 64 MiB, Increment 1 MiB", "BM_FastStringAppendString/Increment:1048576",
     "BM_StdStringAppend", 0.5},
    {"AppendString 64 MiB, Increment 64 MiB", "BM_FastStringAppendString/Increment:67108864",
     "BM_StdStringAppend", 0},
};
XOLM_BENCHMARK_MAIN(kPairs)
