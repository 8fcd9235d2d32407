// Pieces written with pwrite: a write past the end leaves a hole before it.
#include <fcntl.h>
#include <unistd.h>

#include "test_support/sparse_file.h"

namespace xolm::testing {

bool WriteSparseFile(const std::string& path, const std::vector<FilePiece>& pieces) {
  const int fd = open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = true;
  for (const FilePiece& piece : pieces)
    ok = ok && pwrite(fd, piece.bytes.data(), piece.bytes.size(), off_t(piece.offset)) == ssize_t(piece.bytes.size());
  return close(fd) == 0 && ok;
}

}  // namespace xolm::testing
