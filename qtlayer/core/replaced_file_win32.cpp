// Replacing files through Win32 file handles and MoveFileEx, which replaces the target in one
// step.
#include <windows.h>

#include <algorithm>

#include "qtlayer/core/replaced_file.h"

namespace qtl {
namespace {

constexpr uint32_t kAttempts = 64;
constexpr size_t kLargestTransfer = size_t{1} << 30;

OSErr ErrorOf(DWORD error) {
  switch (error) {
    case ERROR_PATH_NOT_FOUND:
    case ERROR_FILE_NOT_FOUND:
    case ERROR_INVALID_NAME: return dirNFErr;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_SHARING_VIOLATION: return wrPermErr;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return dskFulErr;
    default: return ioErr;
  }
}

bool WriteAll(HANDLE file, const uint8_t* bytes, size_t size) {
  while (size != 0) {
    DWORD put = 0;
    if (!WriteFile(file, bytes, static_cast<DWORD>(std::min(size, kLargestTransfer)), &put, nullptr) || put == 0)
      return false;
    bytes += put;
    size -= put;
  }
  return true;
}

}  // namespace

OSErr ReplaceFileWith(const std::string& path, const uint8_t* bytes, size_t size) noexcept {
  try {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)))
      return permErr;
    std::string temporary;
    HANDLE file = INVALID_HANDLE_VALUE;
    for (uint32_t attempt = 0; file == INVALID_HANDLE_VALUE && attempt < kAttempts; ++attempt) {
      temporary = TemporaryNameBeside(path, attempt);
      file = CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) return ErrorOf(GetLastError());
    }
    if (file == INVALID_HANDLE_VALUE) return ioErr;
    bool written = WriteAll(file, bytes, size) && FlushFileBuffers(file);
    DWORD error = written ? 0 : GetLastError();
    CloseHandle(file);
    if (written && !MoveFileExA(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      written = false, error = GetLastError();
    if (written) return noErr;
    DeleteFileA(temporary.c_str());
    return ErrorOf(error);
  } catch (...) {
    return memFullErr;
  }
}

}  // namespace qtl
