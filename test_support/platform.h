// What the tests need of the platform besides scratch folders and commands: the environment,
// the loader, the debugger output and the binary tools. One implementation per platform
// (platform_posix.cpp, platform_win32.cpp). The Windows build runs under Wine: its outside
// commands are the machine's own POSIX tools, run through its /bin/sh.
#pragma once

#include <string>
#include <vector>

#include "test_support/command.h"

namespace xolm::testing {

// The whole content of a file, or "" when it cannot be read.
std::string ReadWholeFile(const std::string& path);

int ProcessId();

// The variable that names the temporary directory for the runner and the commands it starts.
extern const char kTempDirectoryVariable[];
void SetEnvironment(const std::string& name, const std::string& value);
void UnsetEnvironment(const std::string& name);

// A device that every process can open by this name: "/dev/zero" on POSIX, "NUL" on Windows.
extern const char kDeviceName[];

// Whether the process has the library of this file loaded (found by its file name alone).
bool LibraryLoaded(const std::string& path);

// What the process writes to the debugger output between the two calls (kinetar's diagnostic
// line): standard error on POSIX, OutputDebugStringA on Windows.
void StartCapturingDebuggerOutput();
std::string CapturedDebuggerOutput();

// The names a shared library exports, in the order the tool lists them.
std::vector<std::string> ExportedNames(const std::string& library);

}  // namespace xolm::testing
