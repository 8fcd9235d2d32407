#include "testing/platform.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace xolm::testing {

const char kTempDirectoryVariable[] = "TMPDIR";

CommandResult RunCommand(const std::string& command) {
  CommandResult result;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return result;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
  int raw = pclose(pipe);
  if (raw != -1 && WIFEXITED(raw)) result.status = WEXITSTATUS(raw);
  return result;
}

std::string ShellPath(const std::string& path) { return path; }

std::string NewScratchDirectory(const std::string& stem) {
  std::string pattern = (std::filesystem::temp_directory_path() / (stem + "-XXXXXX")).string();
  return mkdtemp(pattern.data()) ? pattern : std::string();
}

int ProcessId() { return static_cast<int>(getpid()); }

void SetEnvironment(const std::string& name, const std::string& value) { setenv(name.c_str(), value.c_str(), 1); }
void UnsetEnvironment(const std::string& name) { unsetenv(name.c_str()); }

bool LibraryLoaded(const std::string& path) {
  void* loaded = dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
  if (loaded) dlclose(loaded);
  return loaded != nullptr;
}

void StartCapturingDebuggerOutput() { ::testing::internal::CaptureStderr(); }
std::string CapturedDebuggerOutput() { return ::testing::internal::GetCapturedStderr(); }

std::vector<std::string> ExportedNames(const std::string& library) {
  std::istringstream listing(
      RunCommand("nm -D --defined-only " + ShellQuoted(library) + " | awk '{print $3}'").output);
  std::vector<std::string> names;
  for (std::string name; std::getline(listing, name);)
    if (!name.empty()) names.push_back(name);
  return names;
}

}  // namespace xolm::testing
