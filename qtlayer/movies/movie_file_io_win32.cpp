// Movie files on disk through Win32 file handles, with 64-bit offsets.
#include "qtlayer/movies/movie_file_io.h"

#include <windows.h>

#include <algorithm>

namespace qtl {
namespace {

// Largest piece handed to one ReadFile or WriteFile call.
constexpr size_t kLargestTransfer = size_t{1} << 30;

OVERLAPPED At(uint64_t offset) {
  OVERLAPPED position{};
  position.Offset = static_cast<DWORD>(offset);
  position.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return position;
}

// Identity and size of an open file; all zero when it cannot be asked. No modification time:
// Windows does not fully update a file's last write time until every handle that wrote to it is
// closed, so the time seen after a write of ours may still change under the handle we keep.
FileStamp StampOf(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file, &info)) return {};
  const auto join = [](DWORD high, DWORD low) { return (uint64_t(high) << 32) | low; };
  return {info.dwVolumeSerialNumber, join(info.nFileIndexHigh, info.nFileIndexLow),
          join(info.nFileSizeHigh, info.nFileSizeLow), 0};
}

class DiskMovieFile final : public MovieFileIO {
 public:
  explicit DiskMovieFile(HANDLE file) : file_(file) {}
  ~DiskMovieFile() override { CloseHandle(file_); }
  DiskMovieFile(const DiskMovieFile&) = delete;
  DiskMovieFile& operator=(const DiskMovieFile&) = delete;

  uint64_t Size() const override {
    LARGE_INTEGER size{};
    return GetFileSizeEx(file_, &size) ? uint64_t(size.QuadPart) : 0;
  }

  bool Flush() override { return FlushFileBuffers(file_) != 0; }

  bool Truncate(uint64_t size) override {
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = LONGLONG(size);
    return SetFileInformationByHandle(file_, FileEndOfFileInfo, &end, sizeof end) != 0;
  }

  FileStamp Stamp() const override { return StampOf(file_); }

  bool Read(uint64_t offset, void* out, size_t count) override {
    auto* at = static_cast<unsigned char*>(out);
    while (count != 0) {
      OVERLAPPED position = At(offset);
      DWORD got = 0;
      if (!ReadFile(file_, at, static_cast<DWORD>(std::min(count, kLargestTransfer)), &got, &position) ||
          got == 0)
        return false;
      at += got;
      offset += got;
      count -= got;
    }
    return true;
  }

  bool Write(uint64_t offset, const void* data, size_t count) override {
    auto* at = static_cast<const unsigned char*>(data);
    while (count != 0) {
      OVERLAPPED position = At(offset);
      DWORD put = 0;
      if (!WriteFile(file_, at, static_cast<DWORD>(std::min(count, kLargestTransfer)), &put, &position) ||
          put == 0)
        return false;
      at += put;
      offset += put;
      count -= put;
    }
    return true;
  }

 private:
  HANDLE file_;
};

}  // namespace

std::unique_ptr<MovieFileIO> OpenDiskMovieFile(const std::string& path, FileAccess access) {
  DWORD rights = GENERIC_READ;
  DWORD disposition = OPEN_EXISTING;
  switch (access) {
    case FileAccess::readOnly: break;
    case FileAccess::readWrite: rights |= GENERIC_WRITE; break;
    case FileAccess::createReadWrite:
      rights |= GENERIC_WRITE;
      disposition = CREATE_ALWAYS;
      break;
  }
  // Shared as POSIX descriptors are: other readers and writers, renames and deletion.
  const HANDLE file = CreateFileA(path.c_str(), rights, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  if (GetFileType(file) != FILE_TYPE_DISK) {
    CloseHandle(file);
    return nullptr;
  }
  return std::make_unique<DiskMovieFile>(file);
}

bool StampOfPath(const std::string& path, FileStamp& stamp) {
  // Attributes only: opens whatever the file's sharing, and reads nothing.
  const HANDLE file = CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  stamp = StampOf(file);
  CloseHandle(file);
  return stamp.file != 0 || stamp.device != 0;
}

}  // namespace qtl
