// Counting the running processes started from a program file, for the tests that check that a
// time-out ends everything a command started.
#pragma once

#include <windows.h>
#include <tlhelp32.h>

#include <chrono>
#include <string>
#include <thread>

namespace pipewick::testing {

// Running processes started from a program file of this name.
inline int RunningFrom(const std::string& exeName) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return -1;
  int count = 0;
  PROCESSENTRY32 entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry))
    if (_stricmp(entry.szExeFile, exeName.c_str()) == 0) ++count;
  CloseHandle(snapshot);
  return count;
}

// The same after up to two seconds for ended processes to leave the list.
inline int RunningAfterGrace(const std::string& exeName) {
  for (int i = 0; i < 200 && RunningFrom(exeName) > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return RunningFrom(exeName);
}

// A copy of the helper program under a name of the calling test's own, so that processes of
// tests running beside it do not count; its full path.
inline std::string HelperCopy(const std::string& folder, const std::string& name) {
  const std::string path = folder + "\\" + name;
  CopyFileA((std::string(XOLM_BIN_DIR) + "\\pipewick_test_helper.exe").c_str(), path.c_str(), FALSE);
  return path;
}

}  // namespace pipewick::testing
