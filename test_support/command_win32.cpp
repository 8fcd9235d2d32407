// Windows side of running a command, for the build that runs under Wine: commands are the
// machine's POSIX tools, started through Wine's support for native programs. Wine does not
// wait for those, so each command writes its exit status to a file last, which is waited for.
// Windows paths in a command are given to it as the machine's own paths.
#include <windows.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "test_support/command.h"
#include "test_support/scratch_directory.h"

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
  const ScratchDirectory scratch("xolmcmd");
  if (scratch.path().empty()) return result;
  const fs::path dir = scratch.path();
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
    // Wine starts a Linux program without Windows handles: hProcess comes back null and hThread
    // holds a stale value, so closing it would close some other handle of this process.
    if (process.hProcess != nullptr) {
      CloseHandle(process.hThread);
      CloseHandle(process.hProcess);
    }
    std::error_code ec;
    for (DWORD waited = 0; !fs::exists(dir / "status", ec) && waited < kLongestCommandMs; waited += 2) Sleep(2);
    if (fs::exists(dir / "status", ec)) {
      result.status = std::atoi(scratch.read("status").c_str());
      result.output = scratch.read("output");
    }
  }
  return result;
}

}  // namespace xolm::testing
