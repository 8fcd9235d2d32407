// Where the running executable lives, for the default plug-in folder beside it, and binary
// standard streams.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

#include <filesystem>

#include "xolmhost/script_run.h"

namespace xolmhost {

void UseBinaryStandardStreams() {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

std::string ExecutableDirectory() {
  char path[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return {};
  return std::filesystem::path(std::string(path, length)).parent_path().string();
}

}  // namespace xolmhost
