// A scoped temporary-directory variable (TMPDIR, TMP on Windows) that points the runner at a
// test's scratch folder.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

#include "test_support/platform.h"

namespace pipewick::testing {

// Sets the variable for the life of the object and restores what was there before.
class ScopedTmpDir {
 public:
  explicit ScopedTmpDir(const std::string& value) {
    if (const char* old = std::getenv(kVariable)) previous_ = old;
    xolm::testing::SetEnvironment(kVariable, value);
  }
  ~ScopedTmpDir() {
    if (previous_) xolm::testing::SetEnvironment(kVariable, *previous_);
    else xolm::testing::UnsetEnvironment(kVariable);
  }
  ScopedTmpDir(const ScopedTmpDir&) = delete;
  ScopedTmpDir& operator=(const ScopedTmpDir&) = delete;

 private:
  static constexpr const char* kVariable = xolm::testing::kTempDirectoryVariable;
  std::optional<std::string> previous_;
};

}  // namespace pipewick::testing
