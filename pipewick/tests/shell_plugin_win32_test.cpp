// Shell.Execute on Windows: cmd.exe commands and a helper program, output byte for byte, the
// four statuses, time-outs that end what the command started, a planted file at the first
// name, and text in the ANSI code page.
#include <windows.h>
#include <tlhelp32.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "pipewick/tests/shell_fixture.h"

namespace {

using namespace pipewick::testing;
namespace fs = std::filesystem;

constexpr char kHelperName[] = "pipewick_test_helper.exe";

// The helper program's full native path in quotes, ready to start a command line.
std::string Helper() {
  return "\"" + fs::absolute(fs::path(XOLM_BIN_DIR) / kHelperName).make_preferred().string() + "\"";
}

// Running processes started from a program file of this name.
int RunningFrom(const std::string& exeName) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return -1;
  int count = 0;
  PROCESSENTRY32 entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry))
    if (_stricmp(entry.szExeFile, exeName.c_str()) == 0) ++count;
  CloseHandle(snapshot);
  return count;
}

int RunningAfterGrace(const std::string& exeName) {
  for (int i = 0; i < 200 && RunningFrom(exeName) > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return RunningFrom(exeName);
}

TEST_F(PipewickShell, EachStatusWithItsExactBytes) {
  std::string everyByte(256, '\0');
  for (int i = 0; i < 256; ++i) everyByte[i] = static_cast<char>(i);
  EXPECT_EQ(Execute(Helper() + " bytes"), std::make_pair(kFinished, everyByte));
  EXPECT_EQ(Execute("rem nothing"), std::make_pair(kFinished, std::string()));
  EXPECT_EQ(Execute("nonexistent-pipewick-command"), std::make_pair(kFinished, std::string()));
  EXPECT_EQ(Execute(Helper() + " exit 3"), std::make_pair(kFinished, std::string("exiting")));
  EXPECT_EQ(Execute(Helper() + " sleep 20000", 200), std::make_pair(kTimedOut, std::string("Shell timed out")));
  // The command removes its own output before the file is read back.
  EXPECT_EQ(Execute("echo lost & del /q \"" + scratch.path() + "\\*\""),
            std::make_pair(kUnreadable, std::string("Error: opening temp file")));
  EXPECT_TRUE(scratch.entries().empty());
  {
    // A temporary directory that does not exist: no file can be made there.
    ScopedTmpDir missing(scratch / "missing");
    EXPECT_EQ(Execute("echo never"), std::make_pair(kNoShell, std::string("No shell available")));
  }
  EXPECT_TRUE(scratch.entries().empty());
}

// Only standard output reaches the file: what a command sends to standard error stays out (the
// interpreter's own complaints too, as EachStatusWithItsExactBytes shows).
TEST_F(PipewickShell, FinishedCommandsGiveTheirStandardOutputByteForByte) {
  EXPECT_EQ(Execute("echo to-error 1>&2 & echo to-output"), std::make_pair(kFinished, std::string("to-output \r\n")));
  EXPECT_TRUE(scratch.entries().empty());
}

TEST_F(PipewickShell, FiveMegabytesOfEveryByteValueComeBackWhole) {
  std::string pattern(5u << 20, '\0');
  for (size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<char>(i * 131 + (i >> 11));
  elsewhere.write("pattern", pattern);
  const auto [status, result] = Execute(Helper() + " cat \"" + (elsewhere / "pattern") + "\"");
  EXPECT_EQ(status, kFinished);
  EXPECT_TRUE(result == pattern) << "got " << result.size() << " bytes";
  EXPECT_TRUE(scratch.entries().empty());
}

// The command finds its output file through the temporary directory it inherits, and removes it.
TEST_F(PipewickShell, ACommandThatDeletesItsOutputFileCannotBeReadBack) {
  EXPECT_EQ(Execute("echo lost & del /q \"%TMP%\\*\""), std::make_pair(kUnreadable, std::string("Error: opening temp file")));
  EXPECT_TRUE(scratch.entries().empty());
}

// A temporary directory that names a plain file: neither the first name, nor the numbered ones,
// nor the system's unique one can be made under it, and the file stays as it was.
TEST_F(PipewickShell, NoShellWhenNoTemporaryFileCanBeCreated) {
  elsewhere.write("not-a-directory", "kept");
  ScopedTmpDir unusable(elsewhere / "not-a-directory");
  EXPECT_EQ(Execute("echo never"), std::make_pair(kNoShell, std::string("No shell available")));
  EXPECT_EQ(elsewhere.entries(), std::set<std::string>{"not-a-directory"});
  EXPECT_EQ(elsewhere.read("not-a-directory"), "kept");
}

TEST_F(PipewickShell, ExitCode259IsAFinishedCommand) {
  EXPECT_EQ(Execute(Helper() + " exit 259"), std::make_pair(kFinished, std::string("exiting")));
}

TEST_F(PipewickShell, ATimedOutCommandEndsWithEverythingItStarted) {
  // A copy of the helper under a name of this test's own, so that tests running beside it do
  // not count.
  const std::string tree = "pipewick-tree-" + std::to_string(GetCurrentProcessId()) + ".exe";
  fs::copy_file(fs::path(XOLM_BIN_DIR) / kHelperName, elsewhere / tree);
  ASSERT_EQ(RunningFrom(tree), 0);
  for (int32_t timeOut : {0, 300}) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Execute("\"" + (elsewhere / tree) + "\" spawn-and-sleep 30000", timeOut),
              std::make_pair(kTimedOut, std::string("Shell timed out")))
        << timeOut;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(timeOut + 5000));
    EXPECT_EQ(RunningAfterGrace(tree), 0) << timeOut;
    EXPECT_TRUE(scratch.entries().empty()) << timeOut;
  }
}

TEST_F(PipewickShell, TimeOutMinusOneWaitsWithoutLimit) {
  EXPECT_EQ(Execute(Helper() + " sleep 300 & echo done", -1), std::make_pair(kFinished, std::string("done \r\n")));
}

TEST_F(PipewickShell, AFileAtTheFirstNameIsNeitherWrittenNorRead) {
  scratch.write("$$QXExec.tmp", "planted");
  EXPECT_EQ(Execute(Helper() + " print-args fresh"), std::make_pair(kFinished, std::string("fresh")));
  EXPECT_EQ(scratch.entries(), std::set<std::string>{"$$QXExec.tmp"});
  EXPECT_EQ(scratch.read("$$QXExec.tmp"), "planted");
}

TEST_F(PipewickShell, ATemporaryDirectoryWithBlanksWorks) {
  const std::string blanks = scratch / "with some blanks";
  ASSERT_TRUE(fs::create_directory(blanks));
  ScopedTmpDir spaced(blanks);
  EXPECT_EQ(Execute(Helper() + " print-args spaced out"), std::make_pair(kFinished, std::string("spaced out")));
  EXPECT_TRUE(fs::is_empty(blanks));
}

TEST_F(PipewickShell, AnsiCodePageTextReachesTheCommandIntact) {
  // Letters of the ANSI code page outside ASCII, as a host string holds them.
  std::string text;
  if (GetACP() == 1252) text = "caf\xE9 \xFC" "ber \xF1";
  else if (GetACP() == CP_UTF8) text = "caf\xC3\xA9 \xC3\xBC" "ber";
  else GTEST_SKIP() << "no test text for code page " << GetACP();
  EXPECT_EQ(Execute(Helper() + " print-args " + text), std::make_pair(kFinished, text));
}

TEST_F(PipewickShell, ASecondExecuteReleasesTheFirstResult) {
  Execute(Helper() + " print-args one");
  Value first = host.get(shell, "Result");
  EXPECT_EQ(first.str().refs(), 2);  // the object's and ours
  Execute(Helper() + " print-args two");
  EXPECT_EQ(first.str().refs(), 1);
  EXPECT_EQ(first.bytes(), "one");
  EXPECT_EQ(host.get(shell, "Result").bytes(), "two");
}

}  // namespace
