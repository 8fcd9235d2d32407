// The Win32 runner's pieces driven directly: temporary names and their fallbacks, and the other
// family's path (command.com with the file as its standard output) through the version seam.
#include "pipewick/runner_win32.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "pipewick/temp_names.h"
#include "pipewick/tests/runner_commands.h"
#include "pipewick/tests/scoped_tmpdir.h"
#include "test_support/scratch_directory.h"

namespace {

namespace fs = std::filesystem;
using pipewick::RunStatus;
using pipewick::testing::ScopedTmpDir;
using xolm::testing::ScratchDirectory;
using pipewick::win32::CreateOutputFile;
using pipewick::win32::OutputFile;

uint32_t FixedTick() { return 77; }

TEST(PipewickWin32OutputFile, FirstNameThenDistinctNumberedNamesThenAUniqueNameAllRemovedAfterwards) {
  ScratchDirectory dir;
  for (bool ntFamily : {true, false}) {
    SCOPED_TRACE(ntFamily ? "NT family" : "other family");
    {
      std::vector<OutputFile> files;
      files.push_back(CreateOutputFile(dir.slashed(), ntFamily, FixedTick));
      EXPECT_EQ(files[0].path(), dir / "$$QXExec.tmp");
      // One fixed tick still gives a new name at every attempt, never one tried before.
      for (int i = 0; i < pipewick::kNumberedAttempts + 1; ++i) {
        files.push_back(CreateOutputFile(dir.slashed(), ntFamily, FixedTick));
        ASSERT_TRUE(files.back().made());
      }
      EXPECT_EQ(files[1].path(), dir / pipewick::NumberedTempName(77));
      EXPECT_EQ(dir.entries().size(), files.size());
      const std::string last = fs::path(files.back().path()).filename().string();
      EXPECT_TRUE(last.starts_with("$$Q") && last.ends_with(".tmp")) << last;
    }
    EXPECT_TRUE(dir.entries().empty());
  }
}

TEST(PipewickWin32OutputFile, NoFileInADirectoryThatDoesNotExist) {
  ScratchDirectory dir;
  EXPECT_FALSE(CreateOutputFile(dir / "missing\\", true, FixedTick).made());
  EXPECT_FALSE(CreateOutputFile("", true, FixedTick).made());
}

BOOL WINAPI ReportOtherFamily(LPOSVERSIONINFOA version) {
  version->dwPlatformId = VER_PLATFORM_WIN32_WINDOWS;
  return TRUE;
}

// The other family's interpreter is "command.com" found beside this program: a copy of the
// helper, which skips the "/C" and runs with the open file as its standard output.
TEST(PipewickWin32OtherFamily, CommandComGetsTheOpenFileAsItsStandardOutput) {
  ScratchDirectory dir;
  ScopedTmpDir tmpdir(dir.path());
  const fs::path commandCom = fs::path(XOLM_BIN_DIR) / "command.com";
  fs::copy_file(fs::path(XOLM_BIN_DIR) / "pipewick_test_helper.exe", commandCom,
                fs::copy_options::overwrite_existing);
  pipewick::win32::versionQuery = ReportOtherFamily;
  std::string output;
  const RunStatus finished = pipewick::RunShellCommand("print-args through command.com", 10000, output);
  const std::string finishedOutput = output;
  const RunStatus timedOut = pipewick::RunShellCommand("sleep 20000", 100, output);
  pipewick::win32::versionQuery = &GetVersionExA;
  std::error_code ignored;
  fs::remove(commandCom, ignored);
  EXPECT_EQ(finished, RunStatus::kFinished);
  EXPECT_EQ(finishedOutput, "through command.com");
  EXPECT_EQ(timedOut, RunStatus::kTimedOut);
  EXPECT_TRUE(dir.entries().empty());
}

TEST(PipewickWin32Family, TheNtFamilyIsReportedWhereTheSystemSaysSo) {
  EXPECT_TRUE(pipewick::win32::IsNtFamily());
  pipewick::win32::versionQuery = ReportOtherFamily;
  EXPECT_FALSE(pipewick::win32::IsNtFamily());
  pipewick::win32::versionQuery = &GetVersionExA;
}

}  // namespace

// Through the helper program, which writes without an end of line, as printf does.
std::string pipewick::testing::TextTwiceWithAPauseCommand(const std::string& text) {
  return "\"" + fs::absolute(fs::path(XOLM_BIN_DIR) / "pipewick_test_helper.exe").make_preferred().string() +
         "\" twice 200 " + text;
}
