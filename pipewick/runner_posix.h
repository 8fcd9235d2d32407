// Pieces of the POSIX runner, exposed so that its tests can drive them one by one.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

#include "pipewick/runner.h"

namespace pipewick::posix {

// $TMPDIR when it names an existing directory, else /tmp; always ends with '/'.
std::string TempDirectory();

// Milliseconds of a monotonic clock, wrapping at 32 bits; seeds the numbered temporary names.
uint32_t TickCount();

// A temporary file this process created, open for writing. Closed and deleted by its path
// when it goes; not open (fd() == -1) when none could be made.
class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&& other) noexcept;
  ~OutputFile();

  bool isOpen() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }
  // Closes the descriptor once the child holds its own copy; the file stays until destruction.
  void closeDescriptor();

 private:
  void discard();
  int fd_ = -1;
  std::string path_;
};

// Creates a new temporary file in `directory` (ending with '/'), never opening or replacing
// anything that is already there, links included: "$$QXExec.tmp" first, then the numbered names,
// each drawn with `tick` just before the attempt, then a unique name made by mkostemps.
OutputFile CreateOutputFile(const std::string& directory, uint32_t (*tick)() = TickCount);

// Waits up to `timeoutMs` (kWaitWithoutLimit: no limit) for the child `pid` to end and reaps
// it; false while it still runs. Sleeps on a process descriptor where the kernel offers one
// and it may be used, else looks again after short, growing pauses.
bool WaitForExit(pid_t pid, uint32_t timeoutMs, bool mayUseProcessDescriptor = true);

// RunShellCommand with the interpreter at `interpreter`, started as "sh -c COMMAND".
RunStatus RunThrough(const char* interpreter, const char* command, uint32_t timeoutMs,
                     std::string& output) noexcept;

}  // namespace pipewick::posix
