// Making the scratch folder: the process id, the clock and a counter give a name no other test
// has; CreateDirectory fails rather than reuse one that exists.
#include <windows.h>

#include <filesystem>

#include "test_support/scratch_directory.h"

namespace xolm::testing {

ScratchDirectory::ScratchDirectory(const std::string& prefix) {
  static unsigned counter = 0;
  std::error_code ec;
  const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
  if (ec) return;
  for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
    const std::filesystem::path dir = base / (prefix + "-" + std::to_string(GetCurrentProcessId()) + "-" +
                                              std::to_string(GetTickCount()) + "-" + std::to_string(++counter));
    if (CreateDirectoryA(dir.string().c_str(), nullptr)) path_ = dir.string();
  }
}

}  // namespace xolm::testing
