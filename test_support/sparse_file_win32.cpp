// Pieces written at their offsets through the file API. The file is marked sparse where the
// file system supports it (NTFS), so that the gaps are holes; under Wine on a POSIX file system
// a write past the end leaves a hole by itself.
#include <windows.h>
#include <winioctl.h>

#include "test_support/sparse_file.h"

namespace xolm::testing {

bool WriteSparseFile(const std::string& path, const std::vector<FilePiece>& pieces) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD returned = 0;
  // Without sparse support the gaps are written as zeros: slower, the same bytes.
  DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
  bool ok = true;
  for (const FilePiece& piece : pieces) {
    OVERLAPPED at{};
    at.Offset = DWORD(piece.offset);
    at.OffsetHigh = DWORD(piece.offset >> 32);
    DWORD written = 0;
    ok = ok && WriteFile(file, piece.bytes.data(), DWORD(piece.bytes.size()), &written, &at) &&
         written == piece.bytes.size();
  }
  return CloseHandle(file) && ok;
}

}  // namespace xolm::testing
