// Pieces of the Win32 runner, exposed so that its tests can drive them one by one.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "pipewick/runner.h"

namespace pipewick::win32 {

// The version query, asked afresh at each use. Tests replace it to take the other family's
// path (command.com, ANSI forms, the file handed over as standard output).
using VersionQuery = BOOL(WINAPI*)(LPOSVERSIONINFOA);
extern VersionQuery versionQuery;

// True on the NT family (platform identifier 2).
bool IsNtFamily();

// The text in the wide form, converted from the ANSI code page with its terminating zero.
std::wstring Widened(const std::string& text);

// GetTempPathA; ends with a path separator; "" when the system gives none.
std::string TempDirectory();

// A temporary file this run created, open for writing until closeHandle. Deleted by its path
// (wide or ANSI form, as it was made) when it goes.
class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(HANDLE handle, std::string path, bool wide) : handle_(handle), path_(std::move(path)), wide_(wide) {}
  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&& other) noexcept;
  ~OutputFile();

  bool made() const { return !path_.empty(); }
  HANDLE handle() const { return handle_; }
  const std::string& path() const { return path_; }
  void closeHandle();

 private:
  void discard();
  HANDLE handle_ = INVALID_HANDLE_VALUE;
  std::string path_;
  bool wide_ = false;
};

// Creates a new file in `directory` that nothing held before: "$$QXExec.tmp" first, then the
// numbered names, each drawn from `tick` just before the attempt and never one already tried,
// then a unique name the system makes. `ntFamily` picks the wide forms and the first attempt's
// sharing; on the other family the handle is inheritable, to become the child's output.
OutputFile CreateOutputFile(const std::string& directory, bool ntFamily, uint32_t (*tick)() = nullptr);

}  // namespace pipewick::win32
