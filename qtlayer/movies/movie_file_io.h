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

// What tells one file from another and one version of it from the next: the file's identity on
// its volume (device and inode, or volume serial and file index), its size and its last
// modification time (nanoseconds; 0 on Windows, whose write times lag behind open handles).
struct FileStamp {
  uint64_t device = 0;
  uint64_t file = 0;
  uint64_t size = 0;
  int64_t modified = 0;
  bool SameFile(const FileStamp& other) const { return device == other.device && file == other.file; }
  bool operator==(const FileStamp&) const = default;
};

class MovieFileIO {
 public:
  virtual ~MovieFileIO() = default;
  // The current length of the file in bytes.
  virtual uint64_t Size() const = 0;
  // Reads exactly `count` bytes at `offset`; false when they are not all there or reading failed.
  virtual bool Read(uint64_t offset, void* out, size_t count) = 0;
  // Writes `count` bytes at `offset`, growing the file as needed; false on failure.
  virtual bool Write(uint64_t offset, const void* data, size_t count) = 0;
  // Makes what was written so far durable (on disk, not only in the system's cache).
  virtual bool Flush() = 0;
  // Cuts the file back to `size` bytes, which is not more than its length.
  virtual bool Truncate(uint64_t size) = 0;
  // The file's identity, size and modification time as they are now.
  virtual FileStamp Stamp() const = 0;
};

// A movie file held in memory.
class MemoryMovieFile final : public MovieFileIO {
 public:
  MemoryMovieFile() = default;
  explicit MemoryMovieFile(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  uint64_t Size() const override { return bytes_.size(); }
  bool Read(uint64_t offset, void* out, size_t count) override;
  bool Write(uint64_t offset, const void* data, size_t count) override;
  bool Flush() override { return true; }
  bool Truncate(uint64_t size) override;
  // No identity; every change counts as a new modification time.
  FileStamp Stamp() const override { return {0, 0, bytes_.size(), changes_}; }
  const std::vector<uint8_t>& Bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
  int64_t changes_ = 0;
};

enum class FileAccess { readOnly, readWrite, createReadWrite };

// Opens a file on disk. createReadWrite makes a new empty file, replacing one that exists.
// Returns nullptr when the file cannot be opened or created.
std::unique_ptr<MovieFileIO> OpenDiskMovieFile(const std::string& path, FileAccess access);

// The stamp of the file that `path` names now; false when there is none.
bool StampOfPath(const std::string& path, FileStamp& stamp);

}  // namespace qtl

#endif  // QTLAYER_MOVIE_FILE_IO_H
