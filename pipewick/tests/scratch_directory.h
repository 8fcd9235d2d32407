// A directory of its own for one test, removed with all it holds when the test ends, and a
// scoped temporary-directory variable (TMPDIR, TMP on Windows) that points the runner at it.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>

#include "testing/platform.h"

namespace pipewick::testing {

class ScratchDirectory {
 public:
  ScratchDirectory() : path_(xolm::testing::NewScratchDirectory("pipewick")) {}
  ~ScratchDirectory() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::string& path() const { return path_; }
  std::string slashed() const { return path_ + char(std::filesystem::path::preferred_separator); }
  std::string operator/(const std::string& name) const { return slashed() + name; }

  // Names of everything in the directory, links included.
  std::set<std::string> entries() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_))
      names.insert(entry.path().filename().string());
    return names;
  }

  void write(const std::string& name, const std::string& bytes) const {
    std::ofstream(*this / name, std::ios::binary) << bytes;
  }
  std::string read(const std::string& name) const {
    std::ifstream in(*this / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  std::string path_;
};

// Sets the temporary-directory variable for the life of the object and restores what was
// there before.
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
