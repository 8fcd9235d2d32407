// Shell.Execute("true") through the reference host, beside starting and reaping
// "/bin/sh -c true" with posix_spawn and waitpid in the same run: the difference is the cost of
// the temporary file, the process group, the wait and the host string.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include "bench/support/pairs.h"
#include "xolmhost/host.h"

extern char** environ;

namespace {

void BM_SpawnAndWait(benchmark::State& state) {
  char shName[] = "sh", dashC[] = "-c", command[] = "true";
  char* const argv[] = {shName, dashC, command, nullptr};
  for (auto _ : state) {
    pid_t pid = 0;
    if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, argv, environ) != 0) {
      state.SkipWithError("posix_spawn failed");
      break;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    benchmark::DoNotOptimize(status);
  }
}

void BM_ShellExecute(benchmark::State& state) {
  xolmhost::Host host;
  host.load(xolmhost::PluginPath(XOLM_PLUGIN_DIR, "pipewick"));
  xolmhost::Object shell = host.newObject("Shell");
  host.set(shell, "TimeOut", -1);
  xolmhost::Value command = "true";
  for (auto _ : state) {
    host.invoke(shell, "Execute", {command});
  }
  if (host.get(shell, "ErrorCode").i() != 0) state.SkipWithError("Execute did not finish");
}

}  // namespace

BENCHMARK(BM_SpawnAndWait)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_ShellExecute)->Unit(benchmark::kMicrosecond)->UseRealTime();

constexpr xolm::bench::Pair kPairs[] = {
    {"Shell.Execute(\"true\") vs posix_spawn+waitpid", "BM_ShellExecute/real_time",
     "BM_SpawnAndWait/real_time", 0},
};
XOLM_BENCHMARK_MAIN(kPairs)
