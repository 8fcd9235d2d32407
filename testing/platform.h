// What the tests need of the platform, behind one header: outside commands (ffprobe, openssl,
// the binary tools), scratch folders, the environment and the loader. One implementation per
// platform (platform_posix.cpp, platform_win32.cpp). The Windows build runs under Wine: its
// outside commands are the machine's own POSIX tools, run through its /bin/sh.
#pragma once

#include <string>
#include <vector>

namespace xolm::testing {

struct CommandResult {
  int status = -1;  // exit status, or -1 when the command did not exit normally
  std::string output;
};

// Runs a POSIX shell command line and captures its standard output and exit status.
CommandResult RunCommand(const std::string& command);

// `path` as the shell of RunCommand names it (the same path on POSIX).
std::string ShellPath(const std::string& path);

// `path` in single quotes for the shell of RunCommand.
std::string ShellQuoted(const std::string& path);

// The whole content of a file, or "" when it cannot be read.
std::string ReadWholeFile(const std::string& path);

// A new empty folder of a unique name in the temporary directory, or "" when none is made.
std::string NewScratchDirectory(const std::string& stem);

int ProcessId();

// The variable that names the temporary directory for the runner and the commands it starts.
extern const char kTempDirectoryVariable[];
void SetEnvironment(const std::string& name, const std::string& value);
void UnsetEnvironment(const std::string& name);

// Whether the process has the library of this file loaded (found by its file name alone).
bool LibraryLoaded(const std::string& path);

// What the process writes to the debugger output between the two calls (kinetar's diagnostic
// line): standard error on POSIX, OutputDebugStringA on Windows.
void StartCapturingDebuggerOutput();
std::string CapturedDebuggerOutput();

// The names a shared library exports, in the order the tool lists them.
std::vector<std::string> ExportedNames(const std::string& library);

}  // namespace xolm::testing
