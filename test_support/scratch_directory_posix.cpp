// Making the scratch folder: mkdtemp gives a fresh name that no other test can take.
#include <stdlib.h>

#include <filesystem>

#include "test_support/scratch_directory.h"

namespace xolm::testing {

ScratchDirectory::ScratchDirectory(const std::string& prefix) {
  std::error_code ec;
  std::string pattern = (std::filesystem::temp_directory_path(ec) / (prefix + "-XXXXXX")).string();
  if (!ec && mkdtemp(pattern.data()) != nullptr) path_ = pattern;
}

}  // namespace xolm::testing
