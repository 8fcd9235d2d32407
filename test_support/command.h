// Runs a command line through the shell for tests and captures its standard output and exit
// status (outside tools such as ffprobe, nm, or the xolmhost command itself). On Windows (under
// Wine) the command line is a POSIX shell's too (command_win32.cpp).
#pragma once

#include <string>

namespace xolm::testing {

struct CommandResult {
  int status = -1;  // exit status, or -1 when the command did not exit normally
  std::string output;
};

CommandResult RunCommand(const std::string& command);

// `path` as the shell of RunCommand names it: the same path on POSIX; under Wine, where the
// commands are the machine's own POSIX tools, the machine's name for a Windows path.
std::string ShellPath(const std::string& path);

// `path` in single quotes for the shell of RunCommand.
std::string ShellQuoted(const std::string& path);

// `text` in single quotes for the shell of RunCommand, reaching the command as it stands: under
// Wine a Windows path stays a Windows path, for the programs of this build (xolmhost.exe).
std::string ShellQuotedAsIs(const std::string& text);

}  // namespace xolm::testing
