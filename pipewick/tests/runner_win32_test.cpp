// The Win32 runner's pieces driven directly: temporary names and their fallbacks, the other
// family's path (command.com with the file as its standard output) through the version and
// folder seams, and a time-out where the interpreter cannot join a job.
#include "pipewick/runner_win32.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "pipewick/temp_names.h"
#include "pipewick/tests/processes_win32.h"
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

const pipewick::win32::InterpreterFolder DefaultFolder = pipewick::win32::interpreterFolder;

uint32_t FixedTick() { return 77; }

std::wstring Wide(const std::string& path) { return fs::path(path).wstring(); }

TEST(PipewickWin32OutputFile, FirstNameThenDistinctNumberedNamesThenAUniqueNameAllRemovedAfterwards) {
  ScratchDirectory dir;
  for (bool ntFamily : {true, false}) {
    SCOPED_TRACE(ntFamily ? "NT family" : "other family");
    {
      std::vector<OutputFile> files;
      files.push_back(CreateOutputFile(Wide(dir.slashed()), ntFamily, FixedTick));
      EXPECT_EQ(fs::path(files[0].path()), fs::path(dir / "$$QXExec.tmp"));
      // One fixed tick still gives a new name at every attempt, never one tried before.
      for (int i = 0; i < pipewick::kNumberedAttempts + 1; ++i) {
        files.push_back(CreateOutputFile(Wide(dir.slashed()), ntFamily, FixedTick));
        ASSERT_TRUE(files.back().made());
      }
      EXPECT_EQ(fs::path(files[1].path()), fs::path(dir / pipewick::NumberedTempName(77)));
      EXPECT_EQ(dir.entries().size(), files.size());
      const std::string last = fs::path(files.back().path()).filename().string();
      EXPECT_TRUE(last.starts_with("$$Q") && last.ends_with(".tmp")) << last;
    }
    EXPECT_TRUE(dir.entries().empty());
  }
}

TEST(PipewickWin32OutputFile, NoFileInADirectoryThatDoesNotExist) {
  ScratchDirectory dir;
  EXPECT_FALSE(CreateOutputFile(Wide(dir / "missing\\"), true, FixedTick).made());
  EXPECT_FALSE(CreateOutputFile(L"", true, FixedTick).made());
}

BOOL WINAPI ReportOtherFamily(LPOSVERSIONINFOA version) {
  version->dwPlatformId = VER_PLATFORM_WIN32_WINDOWS;
  return TRUE;
}

// The folder the interpreter is taken from while a test has its own.
std::wstring interpreterFolderOfTest;
std::wstring FolderOfTest(bool) { return interpreterFolderOfTest; }

// The other family's interpreter is "command.com" in the folder the runner is given: a copy of
// the helper, which skips the "/C" and runs with the open file as its standard output.
TEST(PipewickWin32OtherFamily, CommandComGetsTheOpenFileAsItsStandardOutput) {
  ScratchDirectory dir, folder;
  ScopedTmpDir tmpdir(dir.path());
  pipewick::testing::HelperCopy(folder.path(), "command.com");
  interpreterFolderOfTest = Wide(folder.path());
  pipewick::win32::interpreterFolder = FolderOfTest;
  pipewick::win32::versionQuery = ReportOtherFamily;
  std::string output;
  const RunStatus finished = pipewick::RunShellCommand("print-args through command.com", 10000, output);
  const std::string finishedOutput = output;
  const RunStatus timedOut = pipewick::RunShellCommand("sleep 20000", 100, output);
  pipewick::win32::versionQuery = &GetVersionExA;
  pipewick::win32::interpreterFolder = DefaultFolder;
  EXPECT_EQ(finished, RunStatus::kFinished);
  EXPECT_EQ(finishedOutput, "through command.com");
  EXPECT_EQ(timedOut, RunStatus::kTimedOut);
  EXPECT_TRUE(dir.entries().empty());
}

BOOL WINAPI RefuseJob(HANDLE, HANDLE) {
  SetLastError(ERROR_ACCESS_DENIED);
  return FALSE;
}

// Where jobs cannot nest the interpreter runs outside one: a time-out still ends it and all it
// started, and the temporary file goes.
TEST(PipewickWin32Job, WithoutAJobATimeOutStillEndsTheTreeAndRemovesTheFile) {
  ScratchDirectory dir, elsewhere;
  ScopedTmpDir tmpdir(dir.path());
  const std::string tree = "pipewick-nojob-" + std::to_string(GetCurrentProcessId()) + ".exe";
  const std::string program = pipewick::testing::HelperCopy(elsewhere.path(), tree);
  pipewick::win32::assignToJob = RefuseJob;
  std::string output;
  const RunStatus status = pipewick::RunShellCommand(("\"" + program + "\" spawn-and-sleep 30000").c_str(), 300, output);
  pipewick::win32::assignToJob = &AssignProcessToJobObject;
  EXPECT_EQ(status, RunStatus::kTimedOut);
  EXPECT_EQ(pipewick::testing::RunningAfterGrace(tree), 0);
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
