// Where the running executable lives, for the default plug-in folder beside it.
#include <windows.h>

#include <filesystem>

#include "xolmhost/script_run.h"

namespace xolmhost {

std::string ExecutableDirectory() {
  char path[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return {};
  return std::filesystem::path(std::string(path, length)).parent_path().string();
}

}  // namespace xolmhost
