// Random access to the bytes of a movie file, so that the movie reader and writer work the same
// on a file on disk and on bytes in memory (tests, the fuzz target).
#ifndef QTLAYER_MOVIE_FILE_IO_H
#define QTLAYER_MOVIE_FILE_IO_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qtl {

class MovieFileIO {
 public:
  virtual ~MovieFileIO() = default;
  // The current length of the file in bytes.
  virtual uint64_t Size() const = 0;
  // Reads exactly `count` bytes at `offset`; false when they are not all there or reading failed.
  virtual bool Read(uint64_t offset, void* out, size_t count) = 0;
  // Writes `count` bytes at `offset`, growing the file as needed; false on failure.
  virtual bool Write(uint64_t offset, const void* data, size_t count) = 0;
};

// A movie file held in memory.
class MemoryMovieFile final : public MovieFileIO {
 public:
  MemoryMovieFile() = default;
  explicit MemoryMovieFile(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  uint64_t Size() const override { return bytes_.size(); }
  bool Read(uint64_t offset, void* out, size_t count) override;
  bool Write(uint64_t offset, const void* data, size_t count) override;
  const std::vector<uint8_t>& Bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

enum class FileAccess { readOnly, readWrite, createReadWrite };

// Opens a file on disk. createReadWrite makes a new empty file, replacing one that exists.
// Returns nullptr when the file cannot be opened or created.
std::unique_ptr<MovieFileIO> OpenDiskMovieFile(const std::string& path, FileAccess access);

}  // namespace qtl

#endif  // QTLAYER_MOVIE_FILE_IO_H
