// A scoped TMPDIR that points the runner at a test's scratch folder.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace pipewick::testing {

// Sets TMPDIR for the life of the object and restores what was there before.
class ScopedTmpDir {
 public:
  explicit ScopedTmpDir(const std::string& value) {
    if (const char* old = std::getenv("TMPDIR")) previous_ = old;
    setenv("TMPDIR", value.c_str(), 1);
  }
  ~ScopedTmpDir() {
    if (previous_) setenv("TMPDIR", previous_->c_str(), 1);
    else unsetenv("TMPDIR");
  }
  ScopedTmpDir(const ScopedTmpDir&) = delete;
  ScopedTmpDir& operator=(const ScopedTmpDir&) = delete;

 private:
  std::optional<std::string> previous_;
};

}  // namespace pipewick::testing
