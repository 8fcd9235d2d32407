// Shell.Execute on Windows: cmd.exe commands and a helper program, output byte for byte, the
// four statuses, time-outs that end what the command started, a planted file at the first
// name, text in the ANSI code page, the interpreter that runs, a temporary folder the code page
// cannot name, and the standard streams the command gets.
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>

#include "pipewick/tests/processes_win32.h"
#include "pipewick/tests/shell_fixture.h"
#include "test_support/command.h"

namespace {

using namespace pipewick::testing;
namespace fs = std::filesystem;

constexpr char kHelperName[] = "pipewick_test_helper.exe";

// The helper program's full native path in quotes, ready to start a command line.
std::string Helper() {
  return "\"" + fs::absolute(fs::path(XOLM_BIN_DIR) / kHelperName).make_preferred().string() + "\"";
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
  HelperCopy(elsewhere.path(), tree);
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

// A program named like the interpreter in the host program's current folder: the system's own
// interpreter runs all the same (the planted one, the helper, would print nothing).
TEST_F(PipewickShell, AnInterpreterPlantedInTheCurrentFolderNeverRuns) {
  fs::copy_file(fs::path(XOLM_BIN_DIR) / kHelperName, elsewhere / "cmd.exe");
  const fs::path before = fs::current_path();
  fs::current_path(elsewhere.path());
  const auto result = Execute("echo real");
  fs::current_path(before);
  EXPECT_EQ(result, std::make_pair(kFinished, std::string("real \r\n")));
}

// TMP set in the wide form for as long as the object lives.
class ScopedWideTmp {
 public:
  explicit ScopedWideTmp(const std::wstring& value) {
    wchar_t old[32768];
    const DWORD length = GetEnvironmentVariableW(L"TMP", old, 32768);
    if (length > 0 && length < 32768) previous_ = std::wstring(old, length);
    SetEnvironmentVariableW(L"TMP", value.c_str());
  }
  ~ScopedWideTmp() { SetEnvironmentVariableW(L"TMP", previous_ ? previous_->c_str() : nullptr); }
  ScopedWideTmp(const ScopedWideTmp&) = delete;
  ScopedWideTmp& operator=(const ScopedWideTmp&) = delete;

 private:
  std::optional<std::wstring> previous_;
};

// Temporary folders the ANSI code page cannot name: one it cannot spell at all, and one it would
// spell by best fit as another folder's name ("Šarć" as "Šarc"). The command lists the folder
// its TMP names: the output file is there, and nothing ever reaches the look-alike.
TEST_F(PipewickShell, ATemporaryFolderNamedOutsideTheCodePageWorks) {
  const fs::path root(scratch.path());
  const fs::path lookalike = root / L"\u0160arc";
  ASSERT_TRUE(fs::create_directory(lookalike));
  for (const wchar_t* name : {L"\u0160ar\u0107", L"\u4E2D\u6587"}) {
    const fs::path folder = root / name;
    ASSERT_TRUE(fs::create_directory(folder));
    ScopedWideTmp tmp(folder.wstring());
    EXPECT_EQ(Execute("dir /b \"%TMP%\""), std::make_pair(kFinished, std::string("$$QXExec.tmp\r\n")));
    EXPECT_TRUE(fs::is_empty(folder));
  }
  EXPECT_TRUE(fs::is_empty(lookalike));
}

// A host program whose own standard input holds a line and whose standard error is a file: the
// command reads nothing (its input is empty) and writes nothing there.
TEST_F(PipewickShell, TheCommandReadsNoneOfTheHostsInputAndWritesNothingToItsError) {
  {
    std::ofstream script(elsewhere / "streams.bas", std::ios::binary);
    script << "Dim sh As New Shell\n"
           << "sh.Execute(\"" << "\"\"" << (fs::path(XOLM_BIN_DIR) / kHelperName).make_preferred().string()
           << "\"\" echo-input\")\n"
           << "Print \"[\" + sh.Result + \"]\"\n";
  }
  using xolm::testing::ShellQuoted;
  const xolm::testing::CommandResult run = xolm::testing::RunCommand(
      "printf 'secret\\r\\n' | " + ShellQuoted(std::string(XOLM_BIN_DIR) + "/xolmhost") + " run --plugins " +
      ShellQuoted(XOLM_PLUGIN_DIR) + " " + ShellQuoted(elsewhere / "streams.bas") + " 2>" +
      ShellQuoted(elsewhere / "errors.txt"));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, "[]\n");
  EXPECT_EQ(elsewhere.read("errors.txt"), "");
}

}  // namespace
