// Movie files on disk through POSIX descriptors, with 64-bit offsets on 32-bit builds.
#include "qtlayer/movies/movie_file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace qtl {
namespace {

FileStamp StampOf(const struct stat64& info) {
  return {uint64_t(info.st_dev), uint64_t(info.st_ino), uint64_t(info.st_size),
          int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

class DiskMovieFile final : public MovieFileIO {
 public:
  explicit DiskMovieFile(int fd) : fd_(fd) {}
  ~DiskMovieFile() override { ::close(fd_); }
  DiskMovieFile(const DiskMovieFile&) = delete;
  DiskMovieFile& operator=(const DiskMovieFile&) = delete;

  uint64_t Size() const override {
    struct stat64 info;
    return ::fstat64(fd_, &info) == 0 ? uint64_t(info.st_size) : 0;
  }

  bool Flush() override { return ::fsync(fd_) == 0; }

  bool Truncate(uint64_t size) override { return ::ftruncate64(fd_, off64_t(size)) == 0; }

  FileStamp Stamp() const override {
    struct stat64 info;
    return ::fstat64(fd_, &info) == 0 ? StampOf(info) : FileStamp{};
  }

  bool Read(uint64_t offset, void* out, size_t count) override {
    auto* at = static_cast<unsigned char*>(out);
    while (count != 0) {
      const ssize_t got = ::pread64(fd_, at, count, off64_t(offset));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return false;
      at += got;
      offset += uint64_t(got);
      count -= size_t(got);
    }
    return true;
  }

  bool Write(uint64_t offset, const void* data, size_t count) override {
    auto* at = static_cast<const unsigned char*>(data);
    while (count != 0) {
      const ssize_t put = ::pwrite64(fd_, at, count, off64_t(offset));
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) return false;
      at += put;
      offset += uint64_t(put);
      count -= size_t(put);
    }
    return true;
  }

 private:
  int fd_;
};

}  // namespace

std::unique_ptr<MovieFileIO> OpenDiskMovieFile(const std::string& path, FileAccess access) {
  int flags = O_CLOEXEC | O_LARGEFILE;
  switch (access) {
    case FileAccess::readOnly: flags |= O_RDONLY; break;
    case FileAccess::readWrite: flags |= O_RDWR; break;
    case FileAccess::createReadWrite: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
  }
  const int fd = ::open(path.c_str(), flags, 0644);
  if (fd < 0) return nullptr;
  struct stat64 info;
  if (::fstat64(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  return std::make_unique<DiskMovieFile>(fd);
}

bool StampOfPath(const std::string& path, FileStamp& stamp) {
  struct stat64 info;
  if (::stat64(path.c_str(), &info) != 0) return false;
  stamp = StampOf(info);
  return true;
}

}  // namespace qtl
