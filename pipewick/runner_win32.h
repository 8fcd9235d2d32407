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

// The folder the interpreter is started from: the system folder for cmd.exe, the Windows folder
// for command.com (where that family keeps it). Tests point it at a folder of their own.
using InterpreterFolder = std::wstring (*)(bool ntFamily);
extern InterpreterFolder interpreterFolder;

// Puts the interpreter into the run's job. Tests make it fail, as it does where jobs cannot nest.
using JobAssignment = BOOL(WINAPI*)(HANDLE job, HANDLE process);
extern JobAssignment assignToJob;

// True on the NT family (platform identifier 2).
bool IsNtFamily();

// The text in the wide form, converted from the ANSI code page.
std::wstring Widened(const std::string& text);

// The temporary folder (GetTempPathW; GetTempPathA on the other family), ending with a path
// separator; "" when the system gives none.
std::wstring TempDirectory(bool ntFamily);

// A temporary file this run created, open for writing until closeHandle. Deleted by its path
// (wide or ANSI form, as it was made) when it goes.
class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(HANDLE handle, std::wstring path, bool wide) : handle_(handle), path_(std::move(path)), wide_(wide) {}
  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&& other) noexcept;
  ~OutputFile();

  bool made() const { return !path_.empty(); }
  HANDLE handle() const { return handle_; }
  const std::wstring& path() const { return path_; }
  void closeHandle();
  // Deletes the file, trying again for up to `patienceMs` while a process still holds it open.
  void discard(DWORD patienceMs = 0);

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
  std::wstring path_;
  bool wide_ = false;
};

// Creates a new file in `directory` that nothing held before: "$$QXExec.tmp" first, then the
// numbered names, each drawn from `tick` just before the attempt and never one already tried,
// then a unique name the system makes. `ntFamily` picks the wide forms and the first attempt's
// sharing; on the other family the handle is inheritable, to become the child's output.
OutputFile CreateOutputFile(const std::wstring& directory, bool ntFamily, uint32_t (*tick)() = nullptr);

}  // namespace pipewick::win32
