// The POSIX runner's pieces driven directly: temporary names and their fallbacks, the
// temporary directory, a missing interpreter, and hosts that ignore signals.
#include "pipewick/runner_posix.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>

#include "pipewick/temp_names.h"
#include "pipewick/tests/runner_commands.h"
#include "pipewick/tests/scoped_tmpdir.h"
#include "test_support/scratch_directory.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using pipewick::RunStatus;
using pipewick::posix::CreateOutputFile;
using pipewick::posix::OutputFile;
using pipewick::testing::ScopedTmpDir;
using xolm::testing::ScratchDirectory;

// Counts the calls of FixedTick across the whole process, so a test sets it to zero just before
// the one creation it measures.
int tickCalls = 0;
// A constant tick makes the numbered name predictable: the tests work out the expected file with
// NumberedTempName(77).
uint32_t FixedTick() {
  ++tickCalls;
  return 77;
}

TEST(PipewickTempNames, DrawsFollowTheSeededGenerator) {
  EXPECT_EQ(pipewick::FirstDrawAfterSeeding(1), 41u);
  EXPECT_EQ(pipewick::FirstDrawAfterSeeding(0), 38u);
  // Even the largest seed gives a draw that fits in 15 bits. The name is that draw in decimal plus
  // the extension, so seed 1, which draws 41, gives "41.tmp".
  EXPECT_LT(pipewick::FirstDrawAfterSeeding(0xFFFFFFFFu), 32768u);
  EXPECT_EQ(pipewick::NumberedTempName(1), "41.tmp");
}

TEST(PipewickOutputFileCreation, FirstNameThenNumberedNamesThenAUniqueNameAllRemovedAfterwards) {
  ScratchDirectory dir;
  {
    // Each OutputFile has to stay alive while the next is made. Destroying it removes its file,
    // which would free the name and keep the later calls from reaching their fallbacks.
    OutputFile first = CreateOutputFile(dir.slashed(), FixedTick);
    EXPECT_EQ(first.path(), dir / "$$QXExec.tmp");

    OutputFile numbered = CreateOutputFile(dir.slashed(), FixedTick);
    EXPECT_EQ(numbered.path(), dir / pipewick::NumberedTempName(77));

    // With one tick every numbered draw names the same taken file, so all ten fail.
    tickCalls = 0;
    OutputFile unique = CreateOutputFile(dir.slashed(), FixedTick);
    // The tick is read once for each numbered attempt; neither the fixed first name nor the unique
    // last one asks for it.
    EXPECT_EQ(tickCalls, pipewick::kNumberedAttempts);
    ASSERT_TRUE(unique.isOpen());
    const std::string name = std::filesystem::path(unique.path()).filename().string();
    // The fixed first name also has this prefix and ending, so the third condition is what tells
    // the unique name apart.
    EXPECT_TRUE(name.starts_with("$$QXExec") && name.ends_with(".tmp") && name != "$$QXExec.tmp")
        << name;

    struct stat info{};
    ASSERT_EQ(stat(unique.path().c_str(), &info), 0);
    // The mask drops the file type bits, leaving read and write for the owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(dir.entries().size(), 3u);
  }
  EXPECT_TRUE(dir.entries().empty());
}

TEST(PipewickOutputFileCreation, ADanglingLinkAtTheFirstNameIsNeitherFollowedNorReplaced) {
  ScratchDirectory dir;
  std::filesystem::create_symlink(dir / "planted-target", dir / "$$QXExec.tmp");
  {
    OutputFile file = CreateOutputFile(dir.slashed(), FixedTick);
    EXPECT_EQ(file.path(), dir / pipewick::NumberedTempName(77));
  }
  // The file made above is gone with its scope. A creation that had followed the link would have
  // left "planted-target" here as well.
  EXPECT_EQ(dir.entries(), std::set<std::string>{"$$QXExec.tmp"});
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "$$QXExec.tmp"));
}

TEST(PipewickOutputFileCreation, NoFileInADirectoryThatDoesNotExist) {
  ScratchDirectory dir;
  // The directory is passed with its separator because file names are appended to it directly.
  // Every fallback fails here, and the result is an object that is not open.
  EXPECT_FALSE(CreateOutputFile(dir / "missing/", FixedTick).isOpen());
}

TEST(PipewickTempDirectory, TmpdirWhenItNamesADirectoryElseTmp) {
  ScratchDirectory dir;
  dir.write("plain-file", "x");
  // Pairs of TMPDIR and expected directory. The result ends in exactly one slash whether or not
  // the variable did.
  const std::pair<std::string, std::string> cases[] = {
      {"", "/tmp/"},
      {dir / "missing", "/tmp/"},
      {dir / "plain-file", "/tmp/"},
      {dir.path(), dir.slashed()},
      {dir.slashed(), dir.slashed()},
  };
  for (const auto& [tmpdir, expected] : cases) {
    ScopedTmpDir scoped(tmpdir);
    EXPECT_EQ(pipewick::posix::TempDirectory(), expected) << "TMPDIR=" << tmpdir;
  }
  // UnsetEnvironment does not put anything back, so this object first saves the variable and
  // restores it when the test ends.
  ScopedTmpDir restoresAfterwards("");
  xolm::testing::UnsetEnvironment("TMPDIR");
  EXPECT_EQ(pipewick::posix::TempDirectory(), "/tmp/");
}

// C linkage makes this name the C library's variable in spite of the unnamed namespace around it.
extern "C" char** environ;

// The child shares this process's environment and open files. The caller has to reap it, which the
// test leaves to WaitForExit.
pid_t StartShell(const char* command) {
  char shName[] = "sh", dashC[] = "-c";
  char* const argv[] = {shName, dashC, const_cast<char*>(command), nullptr};
  pid_t pid = -1;
  EXPECT_EQ(posix_spawn(&pid, "/bin/sh", nullptr, nullptr, argv, environ), 0);
  return pid;
}

// The process descriptor where the kernel has one, and the pauses that stand in without it.
TEST(PipewickWaitForExit, ReturnsWhenTheChildEndsAndReapsItWithEitherWayOfWaiting) {
  for (bool descriptor : {true, false}) {
    SCOPED_TRACE(descriptor ? "process descriptor" : "pauses");
    const auto start = Clock::now();
    const pid_t slow = StartShell("sleep 0.3");
    // A wait that runs out leaves the child running and unreaped, so the same pid can be waited
    // for again below.
    EXPECT_FALSE(pipewick::posix::WaitForExit(slow, 50, descriptor));
    EXPECT_GE(Clock::now() - start, 50ms);
    EXPECT_TRUE(pipewick::posix::WaitForExit(slow, pipewick::kWaitWithoutLimit, descriptor));
    EXPECT_GE(Clock::now() - start, 300ms);
    // An unreaped child would give its pid here and a running one 0; -1 with ECHILD shows that
    // WaitForExit has already collected it.
    EXPECT_EQ(waitpid(slow, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);

    const auto quickStart = Clock::now();
    EXPECT_TRUE(pipewick::posix::WaitForExit(StartShell("true"), 5000, descriptor));
    // Far below the 5000 ms limit, so the wait ended because the child did.
    EXPECT_LT(Clock::now() - quickStart, 2s);
  }
}

TEST(PipewickRunThrough, AMissingInterpreterIsNoShellAndLeavesNoFile) {
  ScratchDirectory dir;
  ScopedTmpDir tmpdir(dir.path());
  // Starts with text in it to show that a failed run clears the caller's string.
  std::string output = "stale";
  EXPECT_EQ(pipewick::posix::RunThrough((dir / "no-such-interpreter").c_str(), "echo hi", 2000, output),
            RunStatus::kNoShell);
  EXPECT_EQ(output, "");
  EXPECT_TRUE(dir.entries().empty());
}

// Ignores a signal in this process, as some hosts do, for the life of the object.
class IgnoredSignal {
 public:
  explicit IgnoredSignal(int signal) : signal_(signal) {
    struct sigaction ignore{};
    ignore.sa_handler = SIG_IGN;
    // The setting belongs to the whole process, so the former one is kept for the destructor to
    // put back.
    sigaction(signal_, &ignore, &previous_);
  }
  ~IgnoredSignal() { sigaction(signal_, &previous_, nullptr); }
  IgnoredSignal(const IgnoredSignal&) = delete;
  IgnoredSignal& operator=(const IgnoredSignal&) = delete;

 private:
  int signal_;
  struct sigaction previous_{};
};

// A host that ignores SIGCHLD has its children reaped by the kernel; runs still end right.
TEST(PipewickRunShellCommand, WorksInAHostThatIgnoresChildSignals) {
  ScratchDirectory dir;
  ScopedTmpDir tmpdir(dir.path());
  IgnoredSignal childSignals(SIGCHLD);
  std::string output;
  EXPECT_EQ(pipewick::RunShellCommand("echo reaped elsewhere", 5000, output), RunStatus::kFinished);
  EXPECT_EQ(output, "reaped elsewhere\n");
  EXPECT_EQ(pipewick::RunShellCommand("sleep 5", 50, output), RunStatus::kTimedOut);
  EXPECT_TRUE(dir.entries().empty());
}

// A signal the host ignores is not ignored by the command: the interrupt ends it here.
TEST(PipewickRunShellCommand, TheCommandDoesNotInheritIgnoredSignals) {
  ScratchDirectory dir;
  ScopedTmpDir tmpdir(dir.path());
  IgnoredSignal interrupts(SIGINT);
  std::string output;
  // The shell signals itself. Had it inherited the ignored SIGINT, it would go on to print
  // "survived"; ending by a signal still counts as finished.
  EXPECT_EQ(pipewick::RunShellCommand("kill -INT $$; echo survived", 5000, output), RunStatus::kFinished);
  EXPECT_EQ(output, "");
}

}  // namespace

// The text goes unquoted into the command as printf's format, so it must be a plain word without
// blanks, percent signs or shell characters. "A" gives "AA" with no end of line.
std::string pipewick::testing::TextTwiceWithAPauseCommand(const std::string& text) {
  return "printf " + text + "; sleep 0.2; printf " + text;
}
