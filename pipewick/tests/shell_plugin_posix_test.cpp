// Shell.Execute with POSIX shell commands: output byte for byte, time-outs that end what the
// command started, and temporary files planted at the first name.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "pipewick/tests/shell_fixture.h"

namespace {

using namespace pipewick::testing;

// The text of a file under /proc, or nothing when its process left while it was being read
// (a read then fails with "no such process", which the stream library would throw for).
std::string ReadProcFile(const std::filesystem::path& path) {
  std::string text;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char buffer[4096];
  for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, got);
  close(fd);
  return text;
}

// Processes still running (zombies aside) whose command line contains `marker`.
int RunningWith(const std::string& marker) {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string pid = entry.path().filename().string();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    if (ReadProcFile(entry.path() / "cmdline").find(marker) == std::string::npos) continue;
    const std::string stat = ReadProcFile(entry.path() / "stat");
    const size_t paren = stat.rfind(')');
    if (paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] != 'Z') ++count;
  }
  return count;
}

// Waits up to two seconds for killed processes to leave; gives how many still run.
int RunningAfterGrace(const std::string& marker) {
  for (int i = 0; i < 200 && RunningWith(marker) > 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return RunningWith(marker);
}

TEST_F(PipewickShell, FinishedCommandsGiveTheirStandardOutputByteForByte) {
  const std::pair<const char*, std::string> cases[] = {
      {"printf 'a\\000b\\377\\001\\n'", std::string("a\0b\xff\x01\n", 6)},
      {"true", ""},
      {"echo partial; exit 3", "partial\n"},            // the exit code is not reported
      {"no-such-command-of-pipewick", ""},              // the interpreter's complaint goes to stderr
      {"echo to-error >&2; echo to-output", "to-output\n"},
      {"read line; echo \"[$line]\"", "[]\n"},          // standard input is empty
  };
  for (const auto& [command, output] : cases) {
    EXPECT_EQ(Execute(command), std::make_pair(kFinished, output)) << command;
    EXPECT_TRUE(scratch.entries().empty()) << command;
  }
}

TEST_F(PipewickShell, FiveMegabytesOfEveryByteValueComeBackWhole) {
  std::string pattern(5u << 20, '\0');
  for (size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<char>(i * 131 + (i >> 11));
  elsewhere.write("pattern", pattern);
  const auto [status, result] = Execute("cat '" + (elsewhere / "pattern") + "'");
  EXPECT_EQ(status, kFinished);
  EXPECT_TRUE(result == pattern) << "got " << result.size() << " bytes";
  EXPECT_TRUE(scratch.entries().empty());
}

TEST_F(PipewickShell, ACommandThatDeletesItsOutputFileCannotBeReadBack) {
  EXPECT_EQ(Execute("echo lost; rm -f \"$TMPDIR\"/*"), std::make_pair(kUnreadable, std::string("Error: opening temp file")));
  EXPECT_EQ(host.get(shell, "Result").bytes().size(), 24u);
}

TEST_F(PipewickShell, NoShellWhenNoTemporaryFileCanBeCreated) {
  // Nobody, root included, creates files in the process filesystem's top directory.
  const int probe = open("/proc/pipewick-probe", O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (probe >= 0) {
    close(probe);
    unlink("/proc/pipewick-probe");
  }
  if (probe >= 0 || !std::filesystem::is_directory("/proc"))
    GTEST_SKIP() << "no process filesystem that refuses new files here";
  ScopedTmpDir unusable("/proc");
  EXPECT_EQ(Execute("echo never"), std::make_pair(kNoShell, std::string("No shell available")));
  EXPECT_EQ(host.get(shell, "Result").bytes().size(), 18u);
}

TEST_F(PipewickShell, ATimedOutCommandEndsWithEverythingItStarted) {
  for (int32_t timeOut : {0, 300}) {
    const std::string marker = std::to_string(timeOut == 0 ? 31 : 32) + "." + std::to_string(getpid());
    const auto start = std::chrono::steady_clock::now();
    const auto [status, result] = Execute("sleep " + marker + " & sleep " + marker + "; wait", timeOut);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(status, kTimedOut) << timeOut;
    EXPECT_EQ(result, "Shell timed out");
    EXPECT_LT(elapsed, std::chrono::milliseconds(timeOut + 1500)) << timeOut;
    EXPECT_EQ(RunningAfterGrace(marker), 0) << timeOut;
    EXPECT_TRUE(scratch.entries().empty());
  }
}

TEST_F(PipewickShell, TimeOutMinusOneWaitsWithoutLimit) {
  EXPECT_EQ(Execute("sleep 0.3; echo done", -1), std::make_pair(kFinished, std::string("done\n")));
}

TEST_F(PipewickShell, APlantedLinkAtTheFirstNameIsLeftAloneAndItsTargetUntouched) {
  elsewhere.write("precious", "keep me");
  for (const std::string& target : {elsewhere / "precious", elsewhere / "not-yet-there"}) {
    std::filesystem::create_symlink(target, scratch / "$$QXExec.tmp");
    EXPECT_EQ(Execute("echo works"), std::make_pair(kFinished, std::string("works\n"))) << target;
    EXPECT_EQ(scratch.entries(), std::set<std::string>{"$$QXExec.tmp"});
    std::filesystem::remove(scratch / "$$QXExec.tmp");
  }
  EXPECT_EQ(elsewhere.entries(), std::set<std::string>{"precious"});
  EXPECT_EQ(elsewhere.read("precious"), "keep me");
}

TEST_F(PipewickShell, AStaleFileAtTheFirstNameIsLeftAsItWas) {
  scratch.write("$$QXExec.tmp", "stale");
  EXPECT_EQ(Execute("echo fresh"), std::make_pair(kFinished, std::string("fresh\n")));
  EXPECT_EQ(scratch.entries(), std::set<std::string>{"$$QXExec.tmp"});
  EXPECT_EQ(scratch.read("$$QXExec.tmp"), "stale");
}

TEST_F(PipewickShell, ASecondExecuteReleasesTheFirstResult) {
  Execute("echo one");
  Value first = host.get(shell, "Result");
  EXPECT_EQ(first.str().refs(), 2);  // the object's and ours
  Execute("echo two");
  EXPECT_EQ(first.str().refs(), 1);
  EXPECT_EQ(first.bytes(), "one\n");
  EXPECT_EQ(host.get(shell, "Result").bytes(), "two\n");
}

}  // namespace
