// One million FastString.AppendByte calls: from a script run by `xolmhost run`'s interpreter,
// beside the same calls made from C++ through the reference host (Host::invoke) and beside the
// registered function called directly. Script time / invoke time is the interpreter's own cost
// per call. Increment is raised to 1 MiB so that buffer growth does not hide the calls.
#include <benchmark/benchmark.h>

#include <sstream>

#include "bench/support/pairs.h"
#include "xolmhost/host.h"
#include "xolmhost/script/interpreter.h"
#include "xolmhost/script/parser.h"

namespace {

constexpr int32_t kCalls = 1000000;
constexpr int32_t kIncrement = 1 << 20;

constexpr const char* kScript =
    "Dim fs As New FastString\n"
    "fs.Increment = 1048576\n"
    "Dim i As Integer\n"
    "For i = 1 To 1000000\n"
    "  fs.AppendByte(i Mod 256)\n"
    "Next\n";

void LoadCharset(xolmhost::Host& host) { host.load(xolmhost::PluginPath(XOLM_PLUGIN_DIR, "charset")); }

void BM_DirectAppendByte(benchmark::State& state) {
  xolmhost::Host host;
  LoadCharset(host);
  using AppendByte = void (*)(xolmhost::ObjectValue*, int32_t);
  AppendByte append = nullptr;
  for (const xolmhost::MethodInfo& m : host.findClass("FastString")->methods)
    if (m.decl.name == "AppendByte") append = xolmhost::FunctionAt<AppendByte>(m.function);
  for (auto _ : state) {
    xolmhost::Object fs = host.newObject("FastString");
    host.set(fs, "Increment", kIncrement);
    for (int32_t i = 1; i <= kCalls; ++i) append(fs.get(), i % 256);
    benchmark::DoNotOptimize(fs.get());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kCalls);
}

void BM_HostInvokeAppendByte(benchmark::State& state) {
  xolmhost::Host host;
  LoadCharset(host);
  for (auto _ : state) {
    xolmhost::Object fs = host.newObject("FastString");
    host.set(fs, "Increment", kIncrement);
    for (int32_t i = 1; i <= kCalls; ++i) host.invoke(fs, "AppendByte", {i % 256});
    benchmark::DoNotOptimize(fs.get());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kCalls);
}

void BM_ScriptAppendByte(benchmark::State& state) {
  xolmhost::Host host;
  LoadCharset(host);
  xolmhost::script::Program program = xolmhost::script::Parse(kScript, host);
  std::ostringstream out;
  for (auto _ : state) {
    xolmhost::script::Interpreter interpreter(host, program, out);
    interpreter.run();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kCalls);
}

}  // namespace

BENCHMARK(BM_DirectAppendByte)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HostInvokeAppendByte)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptAppendByte)->Unit(benchmark::kMillisecond);

constexpr xolm::bench::Pair kPairs[] = {
    {"1M AppendByte: script vs Host::invoke", "BM_ScriptAppendByte", "BM_HostInvokeAppendByte", 0},
    {"1M AppendByte: Host::invoke vs direct call", "BM_HostInvokeAppendByte", "BM_DirectAppendByte", 0},
};
XOLM_BENCHMARK_MAIN(kPairs)
