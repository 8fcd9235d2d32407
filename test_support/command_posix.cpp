/*
 * Runs a shell command through a pipe, reading its output to the end before pclose waits for the
 * exit status.
 */
#include <stdio.h>
#include <sys/wait.h>

#include "test_support/command.h"

namespace xolm::testing {

CommandResult RunCommand(const std::string& command) {
  CommandResult result;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return result;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
  int raw = pclose(pipe);
  // A shell ended by a signal has no exit code, so status stays -1.
  if (raw != -1 && WIFEXITED(raw)) result.status = WEXITSTATUS(raw);
  return result;
}

std::string ShellPath(const std::string& path) { return path; }

}  // namespace xolm::testing
