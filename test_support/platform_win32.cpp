// Windows side of the test platform, for the build that runs under Wine.
#include "test_support/platform.h"

#include <windows.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace xolm::testing {

const char kTempDirectoryVariable[] = "TMP";
const char kDeviceName[] = "NUL";

int ProcessId() { return static_cast<int>(GetCurrentProcessId()); }

void SetEnvironment(const std::string& name, const std::string& value) {
  SetEnvironmentVariableA(name.c_str(), value.c_str());
  _putenv_s(name.c_str(), value.c_str());
}

void UnsetEnvironment(const std::string& name) {
  SetEnvironmentVariableA(name.c_str(), nullptr);
  _putenv_s(name.c_str(), "");
}

bool LibraryLoaded(const std::string& path) { return GetModuleHandleA(path.c_str()) != nullptr; }

namespace {

std::string debuggerOutput;
PVOID debuggerOutputHandler = nullptr;

// OutputDebugStringA raises this exception with the text's length (its zero included) and
// address; handled here, the call returns as it does with no debugger attached.
LONG CALLBACK TakeDebuggerOutput(EXCEPTION_POINTERS* exception) {
  const EXCEPTION_RECORD& record = *exception->ExceptionRecord;
  if (record.ExceptionCode != DBG_PRINTEXCEPTION_C || record.NumberParameters < 2) return EXCEPTION_CONTINUE_SEARCH;
  const auto length = static_cast<size_t>(record.ExceptionInformation[0]);
  if (length > 0) debuggerOutput.append(reinterpret_cast<const char*>(record.ExceptionInformation[1]), length - 1);
  return EXCEPTION_CONTINUE_EXECUTION;
}

}  // namespace

void StartCapturingDebuggerOutput() {
  debuggerOutput.clear();
  if (debuggerOutputHandler == nullptr) debuggerOutputHandler = AddVectoredExceptionHandler(1, TakeDebuggerOutput);
}

std::string CapturedDebuggerOutput() {
  if (debuggerOutputHandler != nullptr) RemoveVectoredExceptionHandler(debuggerOutputHandler);
  debuggerOutputHandler = nullptr;
  return debuggerOutput;
}

std::vector<std::string> ExportedNames(const std::string& library) {
  std::istringstream listing(RunCommand("i686-w64-mingw32-objdump -p " + ShellQuoted(library)).output);
  std::vector<std::string> names;
  bool inTable = false;
  for (std::string line; std::getline(listing, line);) {
    if (line.find("[Ordinal/Name Pointer] Table") != std::string::npos) {
      inTable = true;
      continue;
    }
    if (!inTable) continue;
    const size_t close = line.find(']');
    if (line.find('[') == std::string::npos || close == std::string::npos) break;
    std::string name = line.substr(close + 1);
    name.erase(0, name.find_first_not_of(" \t"));
    names.push_back(name);
  }
  return names;
}

}  // namespace xolm::testing
