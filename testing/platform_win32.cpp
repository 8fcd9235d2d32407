// Windows side of the test platform, for the build that runs under Wine: outside commands are
// the machine's POSIX tools, started through Wine's support for native programs. Wine does not
// wait for those, so each command writes its exit status to a file last, which is waited for.
// Windows paths in a command are given to it as the machine's own paths.
#include "testing/platform.h"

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
namespace {

namespace fs = std::filesystem;

constexpr DWORD kLongestCommandMs = 600000;

// The command with every Windows path in it (a drive letter, a colon and a separator, up to the
// quote that opened it or, unquoted, up to a blank) given as the shell's path.
std::string WithShellPaths(const std::string& command) {
  std::string out;
  for (size_t i = 0; i < command.size();) {
    const bool startsPath = i + 2 < command.size() && std::isalpha(static_cast<unsigned char>(command[i])) &&
                            command[i + 1] == ':' && (command[i + 2] == '\\' || command[i + 2] == '/') &&
                            (i == 0 || std::strchr(" '\"=\t", command[i - 1]) != nullptr);
    if (!startsPath) {
      out += command[i++];
      continue;
    }
    const char opener = i > 0 ? command[i - 1] : ' ';
    const char* ends = opener == '\'' ? "'" : opener == '"' ? "\"" : " \t\n'\"|<>;)";
    size_t end = i;
    while (end < command.size() && std::strchr(ends, command[end]) == nullptr) ++end;
    out += ShellPath(command.substr(i, end - i));
    i = end;
  }
  return out;
}

}  // namespace

const char kTempDirectoryVariable[] = "TMP";

std::string ShellPath(const std::string& path) {
  using UnixName = char*(CDECL*)(LPCWSTR);
  static const auto unixName = reinterpret_cast<UnixName>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
  if (unixName == nullptr) return path;
  char* name = unixName(fs::absolute(fs::path(path)).wstring().c_str());
  if (name == nullptr) return path;
  std::string unix = name;
  HeapFree(GetProcessHeap(), 0, name);
  return unix;
}

CommandResult RunCommand(const std::string& command) {
  CommandResult result;
  const fs::path dir = NewScratchDirectory("xolmcmd");
  if (dir.empty()) return result;
  {
    std::ofstream script(dir / "command.sh", std::ios::binary);
    script << "PATH=/usr/local/bin:/usr/bin:/bin:$PATH\n"
           << "cd " << ShellQuoted(fs::current_path().string()) << "\n"
           << "{\n" << WithShellPaths(command) << "\n} >" << ShellQuoted((dir / "output").string()) << "\n"
           << "echo $? >" << ShellQuoted((dir / "status.part").string()) << "\n"
           << "mv " << ShellQuoted((dir / "status.part").string()) << " " << ShellQuoted((dir / "status").string())
           << "\n";
  }
  std::string line = "/bin/sh \"" + ShellPath((dir / "command.sh").string()) + "\"";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    std::error_code ec;
    for (DWORD waited = 0; !fs::exists(dir / "status", ec) && waited < kLongestCommandMs; waited += 2) Sleep(2);
    if (fs::exists(dir / "status", ec)) {
      result.status = std::atoi(ReadWholeFile((dir / "status").string()).c_str());
      result.output = ReadWholeFile((dir / "output").string());
    }
  }
  std::error_code ignored;
  fs::remove_all(dir, ignored);
  return result;
}

std::string NewScratchDirectory(const std::string& stem) {
  static unsigned counter = 0;
  const fs::path base = fs::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path dir = base / (stem + "-" + std::to_string(GetCurrentProcessId()) + "-" +
                                 std::to_string(GetTickCount()) + "-" + std::to_string(++counter));
    if (CreateDirectoryA(dir.string().c_str(), nullptr)) return dir.string();
  }
  return {};
}

int ProcessId() { return static_cast<int>(GetCurrentProcessId()); }

// Both copies of the environment are set: the process's own, which child processes inherit, and
// the C runtime's, which getenv reads.
void SetEnvironment(const std::string& name, const std::string& value) {
  SetEnvironmentVariableA(name.c_str(), value.c_str());
  _putenv_s(name.c_str(), value.c_str());
}

void UnsetEnvironment(const std::string& name) {
  SetEnvironmentVariableA(name.c_str(), nullptr);
  // An empty value makes the C runtime drop the variable.
  _putenv_s(name.c_str(), "");
}

// GetModuleHandleA adds no reference, so there is nothing to release.
bool LibraryLoaded(const std::string& path) { return GetModuleHandleA(path.c_str()) != nullptr; }

namespace {

// Filled by the exception handler and emptied only by the next start, so the text can be read
// again after capturing ends.
std::string debuggerOutput;
PVOID debuggerOutputHandler = nullptr;

// OutputDebugStringA raises this exception with the text's length (its zero included) and
// address; handled here, the call returns as it does with no debugger attached.
LONG CALLBACK TakeDebuggerOutput(EXCEPTION_POINTERS* exception) {
  const EXCEPTION_RECORD& record = *exception->ExceptionRecord;
  // Other exceptions are passed on, so that the process's own handlers still see them.
  if (record.ExceptionCode != DBG_PRINTEXCEPTION_C || record.NumberParameters < 2) return EXCEPTION_CONTINUE_SEARCH;
  const auto length = static_cast<size_t>(record.ExceptionInformation[0]);
  // The closing zero is dropped: "hello" comes with length 6 and adds 5 characters. A length of 0
  // must be skipped, as subtracting 1 would wrap to a huge size.
  if (length > 0) debuggerOutput.append(reinterpret_cast<const char*>(record.ExceptionInformation[1]), length - 1);
  return EXCEPTION_CONTINUE_EXECUTION;
}

}  // namespace

void StartCapturingDebuggerOutput() {
  debuggerOutput.clear();
  // The 1 puts this handler ahead of those already registered. A second start keeps the existing
  // one; registering twice would leave one behind after the single removal.
  if (debuggerOutputHandler == nullptr) debuggerOutputHandler = AddVectoredExceptionHandler(1, TakeDebuggerOutput);
}

std::string CapturedDebuggerOutput() {
  if (debuggerOutputHandler != nullptr) RemoveVectoredExceptionHandler(debuggerOutputHandler);
  // Cleared so that the next start registers the handler again.
  debuggerOutputHandler = nullptr;
  return debuggerOutput;
}

std::vector<std::string> ExportedNames(const std::string& library) {
  std::istringstream listing(RunCommand("i686-w64-mingw32-objdump -p " + ShellQuoted(library)).output);
  std::vector<std::string> names;
  bool inTable = false;
  for (std::string line; std::getline(listing, line);) {
    // Bracketed rows occur in other tables too, so names are taken only after this heading.
    if (line.find("[Ordinal/Name Pointer] Table") != std::string::npos) {
      inTable = true;
      continue;
    }
    if (!inTable) continue;
    const size_t close = line.find(']');
    // The first line without brackets ends the table.
    if (line.find('[') == std::string::npos || close == std::string::npos) break;
    // A row such as "[   0] Open" leaves " Open", whose leading blanks are then removed.
    std::string name = line.substr(close + 1);
    name.erase(0, name.find_first_not_of(" \t"));
    names.push_back(name);
  }
  return names;
}

}  // namespace xolm::testing
