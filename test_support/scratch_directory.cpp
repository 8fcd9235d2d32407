/*
 * Reads, writes and lists the files of a test's folder, with bytes kept unchanged, and removes the
 * folder on destruction.
 */
#include "test_support/scratch_directory.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace xolm::testing {

namespace fs = std::filesystem;

ScratchDirectory::~ScratchDirectory() {
  // A failed removal is put here instead of thrown, since an exception leaving a destructor would
  // end the process.
  std::error_code ignored;
  if (!path_.empty()) fs::remove_all(path_, ignored);
}

std::set<std::string> ScratchDirectory::entries() const {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(path_)) names.insert(entry.path().filename().string());
  return names;
}

void ScratchDirectory::write(const std::string& name, const std::string& bytes) const {
  std::ofstream(file(name), std::ios::binary) << bytes;
}

std::string ScratchDirectory::read(const std::string& name) const {
  std::ifstream in(file(name), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace xolm::testing
