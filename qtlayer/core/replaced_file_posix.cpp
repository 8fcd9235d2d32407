// Replacing files through POSIX descriptors and rename(2), which swaps the name atomically.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "qtlayer/core/replaced_file.h"

namespace qtl {
namespace {

constexpr uint32_t kAttempts = 64;

OSErr ErrorOf(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR: return dirNFErr;
    case EACCES:
    case EPERM:
    case EROFS: return wrPermErr;
    case ENOSPC:
    case EDQUOT: return dskFulErr;
    case EISDIR: return permErr;
    default: return ioErr;
  }
}

bool WriteAll(int fd, const uint8_t* bytes, size_t size) {
  while (size != 0) {
    const ssize_t put = ::write(fd, bytes, size);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    bytes += put;
    size -= static_cast<size_t>(put);
  }
  return true;
}

}  // namespace

OSErr ReplaceFileWith(const std::string& path, const uint8_t* bytes, size_t size) noexcept {
  try {
    struct stat64 target;
    const bool exists = ::stat64(path.c_str(), &target) == 0;
    if (exists && !S_ISREG(target.st_mode)) return permErr;
    std::string temporary;
    int fd = -1;
    for (uint32_t attempt = 0; fd < 0 && attempt < kAttempts; ++attempt) {
      temporary = TemporaryNameBeside(path, attempt);
      fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_LARGEFILE, 0666);
      if (fd < 0 && errno != EEXIST) return ErrorOf(errno);
    }
    if (fd < 0) return ioErr;
    if (exists) (void)::fchmod(fd, target.st_mode & 07777);
    bool written = WriteAll(fd, bytes, size) && ::fsync(fd) == 0;
    int error = written ? 0 : errno;
    if (::close(fd) != 0 && written) written = false, error = errno;
    if (written && ::rename(temporary.c_str(), path.c_str()) != 0) written = false, error = errno;
    if (written) return noErr;
    ::unlink(temporary.c_str());
    return ErrorOf(error);
  } catch (...) {
    return memFullErr;
  }
}

}  // namespace qtl
