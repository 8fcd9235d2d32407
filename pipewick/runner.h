// Runs one command line through the system's command interpreter and captures its standard
// output through a temporary file. One implementation per platform family (runner_posix.cpp);
// everything above this interface is portable.
#pragma once

#include <cstdint>
#include <string>

namespace pipewick {

// How a run ended. The values are the ones Shell.ErrorCode reports.
enum class RunStatus : int32_t {
  kFinished = 0,           // ran to its end within the time-out; its output was read back
  kNoShell = -1,           // no temporary file could be created, or the interpreter did not start
  kTimedOut = -2,          // still running when the wait ended; it and all it started are ended
  kOutputUnreadable = -3,  // ended, but its output file could not be read back
};

// A time-out of all bits set waits without limit.
inline constexpr uint32_t kWaitWithoutLimit = 0xFFFFFFFFu;

// Runs `command` and waits for it up to `timeoutMs` milliseconds. On kFinished, `output` holds
// every byte the command wrote to its standard output; otherwise it is empty. The temporary
// file is gone when this returns, whatever the outcome. Blocks the calling thread; never throws.
RunStatus RunShellCommand(const char* command, uint32_t timeoutMs, std::string& output) noexcept;

}  // namespace pipewick
