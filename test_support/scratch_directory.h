// A folder of its own for one test under the system's temporary directory, removed with all it
// holds when the object goes away.
#pragma once

#include <filesystem>
#include <set>
#include <string>

namespace xolm::testing {

class ScratchDirectory {
 public:
  // The folder's name starts with `prefix`; path() is empty when it cannot be made.
  explicit ScratchDirectory(const std::string& prefix = "xolm-test");
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::string& path() const { return path_; }
  std::string slashed() const { return path_ + char(std::filesystem::path::preferred_separator); }
  std::string file(const std::string& name) const { return slashed() + name; }
  std::string operator/(const std::string& name) const { return file(name); }

  // Names of everything in the folder, links included.
  std::set<std::string> entries() const;
  void write(const std::string& name, const std::string& bytes) const;
  std::string read(const std::string& name) const;

 private:
  std::string path_;
};

}  // namespace xolm::testing
