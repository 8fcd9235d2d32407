// The Shell class as a host program uses it, through the reference host. Every run points the
// temporary directory at a scratch directory of its own, so that the temporary files can be
// watched.
#pragma once

#include <string>
#include <utility>

#include "pipewick/tests/scoped_tmpdir.h"
#include "test_support/scratch_directory.h"
#include "xolmhost/testing.h"

namespace pipewick::testing {

using xolm::testing::ScratchDirectory;

using xolmhost::Object;
using xolmhost::Value;

inline constexpr int32_t kFinished = 0, kNoShell = -1, kTimedOut = -2, kUnreadable = -3;

class PipewickShell : public xolmhost::testing::HostTest {
 protected:
  void SetUp() override {
    host.load(xolmhost::testing::PluginFile("pipewick"));
    shell = host.newObject("Shell");
  }
  void TearDown() override {
    shell = Object();
    HostTest::TearDown();
  }

  // Runs `command` with `timeOut` and gives back ErrorCode and Result.
  std::pair<int32_t, std::string> Execute(const std::string& command, int32_t timeOut = 5000) {
    host.set(shell, "TimeOut", timeOut);
    host.invoke(shell, "Execute", {Value(command)});
    return {host.get(shell, "ErrorCode").i(), host.get(shell, "Result").bytes()};
  }

  ScratchDirectory scratch;    // the runner's temporary directory
  ScratchDirectory elsewhere;  // files the commands read or must leave alone
  ScopedTmpDir tmpdir{scratch.path()};
  Object shell;
};

}  // namespace pipewick::testing
