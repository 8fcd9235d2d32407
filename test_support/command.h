// Runs a command line through the shell for tests and captures its standard output and exit
// status (outside tools such as ffprobe, nm, or the xolmhost command itself).
#pragma once

#include <string>

namespace xolm::testing {

struct CommandResult {
  int status = -1;  // exit status, or -1 when the command did not exit normally
  std::string output;
};

CommandResult RunCommand(const std::string& command);

}  // namespace xolm::testing
