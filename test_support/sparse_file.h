// Writing a large file of which only a few pieces hold data: the gaps between the pieces are
// left as holes where the file system has them, so a file of gigabytes costs a few blocks.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace xolm::testing {

struct FilePiece {
  uint64_t offset;
  std::span<const uint8_t> bytes;
};

// Creates (or empties) `path` and writes each piece at its offset; false when any step fails.
bool WriteSparseFile(const std::string& path, const std::vector<FilePiece>& pieces);

}  // namespace xolm::testing
