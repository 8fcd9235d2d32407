// Where the running executable lives, for the default plug-in folder beside it; the standard
// streams need no change here, and devices are files of their own kind.
#include <signal.h>

#include <filesystem>
#include <system_error>

#include "xolmhost/script/run.h"

namespace xolmhost {

void UseBinaryStandardStreams() {}

void ShowPluginDiagnostics() { signal(SIGXFSZ, SIG_IGN); }

std::string ExecutableDirectory() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : exe.parent_path().string();
}

std::filesystem::file_status ScriptPathStatus(const std::string& path, std::error_code& ec) {
  return std::filesystem::status(path, ec);
}

}  // namespace xolmhost
