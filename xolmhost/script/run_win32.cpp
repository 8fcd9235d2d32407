// Where the running executable lives, for the default plug-in folder beside it, binary standard
// streams, and the devices behind names such as NUL and CON.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

#include <filesystem>

#include "xolmhost/script/run.h"

namespace xolmhost {

void UseBinaryStandardStreams() {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

namespace {

// OutputDebugStringA raises this exception with the text's length (its zero included) and
// address; handled here, the call returns as it does with no debugger attached.
LONG CALLBACK ShowDebuggerOutput(EXCEPTION_POINTERS* exception) {
  const EXCEPTION_RECORD& record = *exception->ExceptionRecord;
  if (record.ExceptionCode != DBG_PRINTEXCEPTION_C || record.NumberParameters < 2) return EXCEPTION_CONTINUE_SEARCH;
  const auto length = static_cast<size_t>(record.ExceptionInformation[0]);
  if (length > 0) std::fwrite(reinterpret_cast<const char*>(record.ExceptionInformation[1]), 1, length - 1, stderr);
  std::fflush(stderr);
  return EXCEPTION_CONTINUE_EXECUTION;
}

}  // namespace

// Windows has no file-size limit signal: only the debugger output needs taking.
void ShowPluginDiagnostics() { AddVectoredExceptionHandler(1, ShowDebuggerOutput); }

std::string ExecutableDirectory() {
  char path[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return {};
  return std::filesystem::path(std::string(path, length)).parent_path().string();
}

// A handle without read or write access tells what the name stands for without reading a byte.
std::filesystem::file_status ScriptPathStatus(const std::string& path, std::error_code& ec) {
  const HANDLE handle = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
  if (handle != INVALID_HANDLE_VALUE) {
    const bool device = GetFileType(handle) == FILE_TYPE_CHAR;
    CloseHandle(handle);
    if (device) {
      ec.clear();
      return std::filesystem::file_status(std::filesystem::file_type::character);
    }
  }
  return std::filesystem::status(path, ec);
}

}  // namespace xolmhost
