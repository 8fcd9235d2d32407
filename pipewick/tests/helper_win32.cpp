// A helper program for the Windows runner's tests, started through the interpreter:
//   [/C] print-args TEXT   writes TEXT (the rest of its command line as received, trailing
//                          blanks dropped) to stdout
//   [/C] bytes             writes the byte values 0..255 to stdout
//   [/C] cat PATH          writes the bytes of the file PATH (quotes allowed) to stdout
//   [/C] twice MS TEXT     writes TEXT, sleeps MS, writes TEXT again
//   [/C] exit CODE         writes "exiting" and ends with CODE
//   [/C] sleep MS          sleeps
//   [/C] spawn-and-sleep MS starts "sleep MS" of itself, then sleeps as long
//   [/C] echo-input        copies its standard input to stdout and writes "to-error" to stderr
// A leading "/C" is skipped, so that the program can stand in for command.com.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The command line after the program's name, as the process received it.
std::string Arguments() {
  std::string line = GetCommandLineA();
  size_t at = 0;
  if (!line.empty() && line[0] == '"') {
    at = line.find('"', 1);
    at = at == std::string::npos ? line.size() : at + 1;
  } else {
    at = line.find(' ');
    if (at == std::string::npos) at = line.size();
  }
  line.erase(0, at);
  line.erase(0, line.find_first_not_of(' ') == std::string::npos ? line.size() : line.find_first_not_of(' '));
  return line;
}

std::string TakeWord(std::string& rest) {
  const size_t end = rest.find(' ');
  std::string word = rest.substr(0, end);
  rest = end == std::string::npos ? std::string() : rest.substr(end + 1);
  return word;
}

void Write(const void* data, DWORD size) {
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), data, size, &written, nullptr);
}

}  // namespace

int main() {
  std::string rest = Arguments();
  std::string mode = TakeWord(rest);
  if (mode == "/C") mode = TakeWord(rest);
  if (mode == "print-args") {
    // The blank the interpreter leaves before its redirection is not part of the text.
    rest.erase(rest.find_last_not_of(' ') + 1);
    Write(rest.data(), static_cast<DWORD>(rest.size()));
  } else if (mode == "bytes") {
    unsigned char all[256];
    for (int i = 0; i < 256; ++i) all[i] = static_cast<unsigned char>(i);
    Write(all, sizeof all);
  } else if (mode == "cat") {
    rest.erase(rest.find_last_not_of(' ') + 1);
    if (rest.size() >= 2 && rest.front() == '"' && rest.back() == '"') rest = rest.substr(1, rest.size() - 2);
    HANDLE file = CreateFileA(rest.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 2;
    char buffer[65536];
    for (DWORD got = 0; ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0;) Write(buffer, got);
    CloseHandle(file);
  } else if (mode == "twice") {
    const DWORD pause = static_cast<DWORD>(std::atoi(TakeWord(rest).c_str()));
    rest.erase(rest.find_last_not_of(' ') + 1);
    Write(rest.data(), static_cast<DWORD>(rest.size()));
    Sleep(pause);
    Write(rest.data(), static_cast<DWORD>(rest.size()));
  } else if (mode == "exit") {
    Write("exiting", 7);
    ExitProcess(static_cast<UINT>(std::atoi(rest.c_str())));
  } else if (mode == "sleep") {
    Sleep(static_cast<DWORD>(std::atoi(rest.c_str())));
  } else if (mode == "spawn-and-sleep") {
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string child = std::string("\"") + self + "\" sleep " + rest;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, child.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
      return 2;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    Sleep(static_cast<DWORD>(std::atoi(rest.c_str())));
  } else if (mode == "echo-input") {
    char buffer[4096];
    for (DWORD got = 0; ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &got, nullptr) && got > 0;)
      Write(buffer, got);
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), "to-error", 8, &written, nullptr);
  } else {
    return 1;
  }
  return 0;
}
