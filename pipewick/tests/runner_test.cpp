// The runner as every platform has it, through commands of the platform's interpreter.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "pipewick/runner.h"
#include "pipewick/tests/runner_commands.h"
#include "pipewick/tests/scoped_tmpdir.h"
#include "test_support/scratch_directory.h"

namespace {

using pipewick::RunStatus;
using pipewick::testing::ScopedTmpDir;
using pipewick::testing::TextTwiceWithAPauseCommand;
using xolm::testing::ScratchDirectory;

// Two runs overlap: each gets a file of its own (the first name, then another) and reads back
// only what its own command wrote.
TEST(PipewickRunShellCommand, TwoRunsAtTheSameTimeKeepTheirOutputsApart) {
  ScratchDirectory dir;
  ScopedTmpDir tmpdir(dir.path());
  std::string first, second;
  RunStatus firstStatus{}, secondStatus{};
  std::thread other([&] {
    secondStatus = pipewick::RunShellCommand(TextTwiceWithAPauseCommand("B").c_str(), 10000, second);
  });
  firstStatus = pipewick::RunShellCommand(TextTwiceWithAPauseCommand("A").c_str(), 10000, first);
  other.join();
  EXPECT_EQ(firstStatus, RunStatus::kFinished);
  EXPECT_EQ(secondStatus, RunStatus::kFinished);
  EXPECT_EQ(first, "AA");
  EXPECT_EQ(second, "BB");
  EXPECT_TRUE(dir.entries().empty());
}

}  // namespace
