#include "test_support/platform.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>

namespace xolm::testing {

const char kTempDirectoryVariable[] = "TMPDIR";
const char kDeviceName[] = "/dev/zero";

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
  std::istringstream listing(RunCommand("nm -D --defined-only " + ShellQuoted(library)).output);
  std::vector<std::string> names;
  for (std::string line; std::getline(listing, line);) {
    // "address type name"; only code and data symbols are entry points.
    std::istringstream fields(line);
    std::string address, type, name;
    if (fields >> address >> type >> name && type.size() == 1 && std::strchr("TDBR", type[0]) != nullptr)
      names.push_back(name);
  }
  return names;
}

}  // namespace xolm::testing
