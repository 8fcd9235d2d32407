#include "qtlayer/movies/movie_file_io.h"

#include <cstring>
#include <limits>

namespace qtl {

bool MemoryMovieFile::Read(uint64_t offset, void* out, size_t count) {
  if (offset > bytes_.size() || count > bytes_.size() - offset) return false;
  if (count != 0) std::memcpy(out, bytes_.data() + offset, count);
  return true;
}

bool MemoryMovieFile::Write(uint64_t offset, const void* data, size_t count) {
  const uint64_t end = offset + count;
  if (end < offset || end > std::numeric_limits<size_t>::max()) return false;
  if (end > bytes_.size()) bytes_.resize(size_t(end));
  if (count != 0) std::memcpy(bytes_.data() + offset, data, count);
  ++changes_;
  return true;
}

bool MemoryMovieFile::Truncate(uint64_t size) {
  if (size > bytes_.size()) return false;
  bytes_.resize(size_t(size));
  ++changes_;
  return true;
}

}  // namespace qtl
