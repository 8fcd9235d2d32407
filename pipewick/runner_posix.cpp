// The POSIX runner: "/bin/sh -c COMMAND" in a process group of its own, with an exclusively
// created temporary file as its standard output and /dev/null as its standard input and error.
// The wait honours the time-out; on time-out the whole group is killed and the interpreter
// reaped, so nothing the command started outlives the run.
#include "pipewick/runner_posix.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <utility>

#include "pipewick/temp_names.h"

extern char** environ;

namespace pipewick::posix {
namespace {

constexpr char kInterpreter[] = "/bin/sh";
constexpr char kNullDevice[] = "/dev/null";
// Last resort after the numbered names; the six X are replaced, the ".tmp" suffix kept.
constexpr char kUniqueTempPattern[] = "$$QXExecXXXXXX.tmp";
constexpr int kUniqueSuffixLength = 4;
// Output longer than a host string can hold is reported as unreadable.
constexpr off_t kLongestOutput = INT32_MAX;

int64_t MonotonicUs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t{now.tv_sec} * 1000000 + now.tv_nsec / 1000;
}

// Creates `path` only if nothing, not even a dangling link, is there already.
int CreateExclusive(const std::string& path) {
  return open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

// Starts the interpreter in a new process group with `outputFd` as its standard output.
bool Spawn(const char* interpreter, const char* command, int outputFd, pid_t& pid) {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  if (posix_spawn_file_actions_init(&actions) != 0) return false;
  if (posix_spawnattr_init(&attributes) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return false;
  }
  // The command starts with no signal blocked and none ignored, whatever the host set up.
  sigset_t noSignals, everySignal;
  sigemptyset(&noSignals);
  sigfillset(&everySignal);
  // Output first: the temporary file may itself sit on descriptor 0 or 2 in a host that
  // closed its standard streams.
  bool ready = posix_spawn_file_actions_adddup2(&actions, outputFd, STDOUT_FILENO) == 0 &&
               posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, kNullDevice, O_RDONLY, 0) == 0 &&
               posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, kNullDevice, O_WRONLY, 0) == 0 &&
               posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK |
                                                         POSIX_SPAWN_SETSIGDEF) == 0 &&
               posix_spawnattr_setpgroup(&attributes, 0) == 0 &&
               posix_spawnattr_setsigmask(&attributes, &noSignals) == 0 &&
               posix_spawnattr_setsigdefault(&attributes, &everySignal) == 0;
  if (ready) {
    char shName[] = "sh";
    char dashC[] = "-c";
    char* const argv[] = {shName, dashC, const_cast<char*>(command), nullptr};
    ready = posix_spawn(&pid, interpreter, &actions, &attributes, argv, environ) == 0;
  }
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return ready;
}

// True once the child has ended and been reaped (by us, or by a host that ignores SIGCHLD).
bool Reaped(pid_t pid) {
  int status = 0;
  const pid_t got = waitpid(pid, &status, WNOHANG);
  return got == pid || (got == -1 && errno == ECHILD);
}

// A descriptor that becomes readable when the child ends; -1 where the kernel offers none.
int OpenProcessDescriptor(pid_t pid) {
#ifdef SYS_pidfd_open
  return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
  return -1;
#endif
}

// Sleeps until the child may have ended or `waitUs` (-1: no limit) has passed.
void AwaitChange(int processFd, int64_t waitUs, int64_t& pollStepUs) {
  if (processFd >= 0) {
    // Rounded up: waking early would only cost another turn of the caller's loop.
    const int64_t waitMs = waitUs < 0 ? -1 : std::min<int64_t>((waitUs + 999) / 1000, INT_MAX);
    pollfd watch{processFd, POLLIN, 0};
    poll(&watch, 1, static_cast<int>(waitMs));
    return;
  }
  // Without process descriptors: look again after a pause that grows to 5 ms.
  const int64_t pauseUs = waitUs < 0 ? pollStepUs : std::min(pollStepUs, waitUs);
  timespec pause{static_cast<time_t>(pauseUs / 1000000), static_cast<long>(pauseUs % 1000000) * 1000};
  nanosleep(&pause, nullptr);
  pollStepUs = std::min<int64_t>(pollStepUs * 2, 5000);
}

// Kills the interpreter's whole process group, then reaps the interpreter. The group is
// signalled before the reap, while its id cannot yet have been given to another process.
void EndProcessGroup(pid_t pid) {
  kill(-pid, SIGKILL);
  int status = 0;
  while (waitpid(pid, &status, 0) == -1 && errno == EINTR) {
  }
}

// Reads the whole output file by its path; false when it cannot be opened or held.
bool ReadBack(const std::string& path, std::string& output) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info{};
  bool ok = fstat(fd, &info) == 0 && info.st_size <= kLongestOutput;
  if (ok) {
    try {
      output.resize(static_cast<size_t>(info.st_size));
    } catch (...) {
      ok = false;
    }
  }
  // The size taken at opening bounds the read: a background process the command left behind
  // may still be writing to the file.
  size_t done = 0;
  while (ok && done < output.size()) {
    const ssize_t got = read(fd, output.data() + done, output.size() - done);
    if (got > 0) {
      done += static_cast<size_t>(got);
    } else if (got == 0) {
      break;
    } else if (errno != EINTR) {
      ok = false;
    }
  }
  close(fd);
  if (!ok) {
    output.clear();
    return false;
  }
  output.resize(done);
  return true;
}

}  // namespace

std::string TempDirectory() {
  const char* configured = std::getenv("TMPDIR");
  struct stat info{};
  std::string directory =
      configured && *configured && stat(configured, &info) == 0 && S_ISDIR(info.st_mode) ? configured
                                                                                        : "/tmp";
  if (directory.back() != '/') directory += '/';
  return directory;
}

uint32_t TickCount() { return static_cast<uint32_t>(MonotonicUs() / 1000); }

OutputFile::OutputFile(OutputFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {
  other.path_.clear();
}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  if (this != &other) {
    discard();
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
    other.path_.clear();
  }
  return *this;
}

OutputFile::~OutputFile() { discard(); }

void OutputFile::closeDescriptor() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

void OutputFile::discard() {
  closeDescriptor();
  if (!path_.empty()) unlink(path_.c_str());
  path_.clear();
}

bool WaitForExit(pid_t pid, uint32_t timeoutMs, bool mayUseProcessDescriptor) {
  const bool unlimited = timeoutMs == kWaitWithoutLimit;
  const int64_t deadline = MonotonicUs() + int64_t{timeoutMs} * 1000;
  const int processFd = mayUseProcessDescriptor ? OpenProcessDescriptor(pid) : -1;
  int64_t pollStepUs = 50;
  bool ended = false;
  for (;;) {
    // Checked once more after the deadline: a command that has finished is never timed out.
    if (Reaped(pid)) {
      ended = true;
      break;
    }
    const int64_t left = unlimited ? -1 : deadline - MonotonicUs();
    if (!unlimited && left <= 0) break;
    AwaitChange(processFd, left, pollStepUs);
  }
  if (processFd >= 0) close(processFd);
  return ended;
}

OutputFile CreateOutputFile(const std::string& directory, uint32_t (*tick)()) {
  std::string path = directory + kFirstTempName;
  int fd = CreateExclusive(path);
  for (int attempt = 0; fd < 0 && attempt < kNumberedAttempts; ++attempt) {
    path = directory + NumberedTempName(tick());
    fd = CreateExclusive(path);
  }
  if (fd < 0) {
    path = directory + kUniqueTempPattern;
    fd = mkostemps(path.data(), kUniqueSuffixLength, O_CLOEXEC);
  }
  if (fd < 0) return OutputFile();
  return OutputFile(fd, std::move(path));
}

RunStatus RunThrough(const char* interpreter, const char* command, uint32_t timeoutMs,
                     std::string& output) noexcept {
  output.clear();
  try {
    OutputFile file = CreateOutputFile(TempDirectory());
    if (!file.isOpen()) return RunStatus::kNoShell;
    pid_t pid = 0;
    if (!Spawn(interpreter, command, file.fd(), pid)) return RunStatus::kNoShell;
    file.closeDescriptor();
    if (!WaitForExit(pid, timeoutMs)) {
      EndProcessGroup(pid);
      return RunStatus::kTimedOut;
    }
    return ReadBack(file.path(), output) ? RunStatus::kFinished : RunStatus::kOutputUnreadable;
  } catch (...) {
    // Only the path strings allocate before the child starts; without memory there is no run.
    return RunStatus::kNoShell;
  }
}

}  // namespace pipewick::posix

namespace pipewick {

RunStatus RunShellCommand(const char* command, uint32_t timeoutMs, std::string& output) noexcept {
  return posix::RunThrough(posix::kInterpreter, command, timeoutMs, output);
}

}  // namespace pipewick
