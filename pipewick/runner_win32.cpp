// The Win32 runner. On the NT family: SYSTEM\cmd.exe /A /C ""COMMAND > "PATH"" through the wide
// forms, the interpreter redirecting into a file this run created new. On the other family:
// "WINDOWS\command.com /C COMMAND" through the ANSI forms, with the open file handed over as its
// standard output. Either way the interpreter is named by its full path, so that no program of
// that name in the current folder runs instead, and its standard input and error are the null
// device. It runs in a job object, so that a time-out ends it together with everything it
// started, and the temporary file can then be deleted; where it cannot join a job, the tree is
// found through the process list instead.
#include "pipewick/runner_win32.h"

#include <tlhelp32.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <utility>
#include <vector>

#include "pipewick/temp_names.h"

namespace pipewick::win32 {
namespace {

// How long the processes of a terminated tree may take to leave before the file is deleted.
constexpr DWORD kTreeEndWaitMs = 5000;
// Output longer than a host string can hold is reported as unreadable.
constexpr LONGLONG kLongestOutput = 0x7FFFFFFF;

uint32_t SystemTickCount() { return GetTickCount(); }

// A handle closed when it goes; null and INVALID_HANDLE_VALUE both mean none.
class OwnedHandle {
 public:
  explicit OwnedHandle(HANDLE handle = nullptr) : handle_(handle) {}
  ~OwnedHandle() {
    if (valid()) CloseHandle(handle_);
  }
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;
  bool valid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

// The text in the ANSI code page, for the other family's forms.
std::string Narrowed(const std::wstring& text) {
  const int length = WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return std::string();
  std::string narrow(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, narrow.data(), length, nullptr, nullptr);
  narrow.resize(static_cast<size_t>(length - 1));
  return narrow;
}

std::wstring SystemFolders(bool ntFamily) {
  if (ntFamily) {
    wchar_t folder[MAX_PATH];
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    return length == 0 || length >= MAX_PATH ? std::wstring() : std::wstring(folder, length);
  }
  char folder[MAX_PATH];
  const UINT length = GetWindowsDirectoryA(folder, MAX_PATH);
  return length == 0 || length >= MAX_PATH ? std::wstring() : Widened(std::string(folder, length));
}

// Creates `path` only if nothing is there already.
HANDLE CreateNew(const std::wstring& path, bool wide, DWORD share, DWORD attributes, bool inheritable) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  SECURITY_ATTRIBUTES* security = inheritable ? &inherit : nullptr;
  if (wide) return CreateFileW(path.c_str(), GENERIC_WRITE, share, security, CREATE_NEW, attributes, nullptr);
  return CreateFileA(Narrowed(path).c_str(), GENERIC_WRITE, share, security, CREATE_NEW, attributes, nullptr);
}

// The null device, inheritable, as the child's standard input and error.
HANDLE OpenNullDevice(bool wide) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  const DWORD access = GENERIC_READ | GENERIC_WRITE;
  const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
  if (wide) return CreateFileW(L"NUL", access, share, &inherit, OPEN_EXISTING, 0, nullptr);
  return CreateFileA("NUL", access, share, &inherit, OPEN_EXISTING, 0, nullptr);
}

// The next numbered name for this run: drawn from the tick, and moved on past any number this
// run already tried, so that no name is tried twice.
std::wstring NextNumberedName(uint32_t tick, std::set<uint32_t>& tried) {
  uint32_t number = FirstDrawAfterSeeding(tick);
  while (!tried.insert(number).second) number = (number + 1) & 0x7FFFu;
  wchar_t name[16];
  std::swprintf(name, sizeof name / sizeof name[0], L"%lu.tmp", static_cast<unsigned long>(number));
  return name;
}

// Starts the interpreter suspended with the null device as its standard input and error (and
// output, where the interpreter redirects it itself), puts it in `job`, then lets it run.
// `inJob` tells whether it joined.
bool Start(const std::wstring& interpreter, const std::wstring& commandLine, bool ntFamily, HANDLE output, HANDLE job,
           PROCESS_INFORMATION& process, bool& inJob) {
  OwnedHandle nullDevice(OpenNullDevice(ntFamily));
  if (!nullDevice.valid()) return false;
  const DWORD flags = NORMAL_PRIORITY_CLASS | CREATE_SUSPENDED | CREATE_BREAKAWAY_FROM_JOB;
  BOOL started = FALSE;
  for (DWORD creation : {flags, flags & ~DWORD{CREATE_BREAKAWAY_FROM_JOB}}) {
    // A host already in a job that forbids breaking away still gets its command run.
    if (ntFamily) {
      STARTUPINFOW startup{};
      startup.cb = sizeof startup;
      startup.dwFlags = STARTF_USESHOWWINDOW | STARTF_USESTDHANDLES;
      startup.wShowWindow = SW_HIDE;
      startup.hStdInput = startup.hStdOutput = startup.hStdError = nullDevice.get();
      std::wstring line = commandLine;
      started = CreateProcessW(interpreter.c_str(), line.data(), nullptr, nullptr, TRUE, creation, nullptr, nullptr,
                               &startup, &process);
    } else {
      STARTUPINFOA startup{};
      startup.cb = sizeof startup;
      startup.dwFlags = STARTF_USESHOWWINDOW | STARTF_USESTDHANDLES;
      startup.wShowWindow = SW_HIDE;
      startup.hStdInput = startup.hStdError = nullDevice.get();
      startup.hStdOutput = output;
      std::string line = Narrowed(commandLine);
      started = CreateProcessA(Narrowed(interpreter).c_str(), line.data(), nullptr, nullptr, TRUE, creation, nullptr,
                               nullptr, &startup, &process);
    }
    if (started) break;
  }
  if (!started) return false;
  inJob = job != nullptr && assignToJob(job, process.hProcess);
  ResumeThread(process.hThread);
  CloseHandle(process.hThread);
  return true;
}

ULONGLONG CreationTime(HANDLE process) {
  FILETIME created{}, exited{}, kernel{}, user{};
  if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) return 0;
  return (ULONGLONG{created.dwHighDateTime} << 32) | created.dwLowDateTime;
}

// Ends every process descended from `root`, as the system's process list shows them: the tree
// of an interpreter that could not join a job. A process counts as a descendant only when it
// was made after the root, so that a recycled process id adopts nothing. Passes repeat while
// they find new processes, which a process may start while the tree is being ended.
void EndTreeByProcessList(HANDLE root, DWORD rootId, std::vector<HANDLE>& ended) {
  std::set<DWORD> tree{rootId};
  const ULONGLONG rootCreated = CreationTime(root);
  for (bool found = true; found;) {
    found = false;
    OwnedHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot.valid()) break;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot.get(), &entry); more; more = Process32NextW(snapshot.get(), &entry)) {
      if (tree.count(entry.th32ProcessID) != 0 || tree.count(entry.th32ParentProcessID) == 0) continue;
      HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE,
                                   entry.th32ProcessID);
      if (process == nullptr) continue;
      if (CreationTime(process) < rootCreated) {
        CloseHandle(process);
        continue;
      }
      tree.insert(entry.th32ProcessID);
      TerminateProcess(process, 0);
      ended.push_back(process);
      found = true;
    }
  }
}

// Ends every process of the tree and waits until they have left, so that none still holds the
// temporary file.
void EndAll(HANDLE job, bool inJob, const PROCESS_INFORMATION& process) {
  const DWORD start = GetTickCount();
  if (inJob) {
    TerminateJobObject(job, 0);
    JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting{};
    while (QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &accounting, sizeof accounting,
                                     nullptr) &&
           accounting.ActiveProcesses != 0 && GetTickCount() - start < kTreeEndWaitMs)
      Sleep(1);
  } else {
    // The interpreter is ended first, so that it starts nothing more; the handles held on it and
    // on each process ended keep their ids from being given to new processes meanwhile.
    std::vector<HANDLE> ended;
    TerminateProcess(process.hProcess, 0);
    EndTreeByProcessList(process.hProcess, process.dwProcessId, ended);
    for (HANDLE descendant : ended) {
      const DWORD spent = GetTickCount() - start;
      WaitForSingleObject(descendant, spent < kTreeEndWaitMs ? kTreeEndWaitMs - spent : 0);
      CloseHandle(descendant);
    }
  }
  const DWORD spent = GetTickCount() - start;
  WaitForSingleObject(process.hProcess, spent < kTreeEndWaitMs ? kTreeEndWaitMs - spent : 0);
}

// Reads the whole output file back by its path, in its wide form where it was made so.
bool ReadBack(const std::wstring& path, bool wide, std::string& output) {
  const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  OwnedHandle file(wide ? CreateFileW(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr)
                        : CreateFileA(Narrowed(path).c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!file.valid()) return false;
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file.get(), &size) || size.QuadPart < 0 || size.QuadPart >= kLongestOutput) return false;
  try {
    output.resize(static_cast<size_t>(size.QuadPart));
  } catch (...) {
    output.clear();
    return false;
  }
  // The size taken at the start bounds the read: a process the command left may still write.
  size_t done = 0;
  while (done < output.size()) {
    DWORD got = 0;
    const DWORD ask = static_cast<DWORD>(std::min<size_t>(output.size() - done, 1u << 20));
    if (!ReadFile(file.get(), output.data() + done, ask, &got, nullptr)) {
      output.clear();
      return false;
    }
    if (got == 0) break;
    done += got;
  }
  output.resize(done);
  return true;
}

RunStatus Run(const char* command, uint32_t timeoutMs, std::string& output) {
  const bool ntFamily = IsNtFamily();
  const std::wstring folder = interpreterFolder(ntFamily);
  if (folder.empty()) return RunStatus::kNoShell;
  const std::wstring interpreter = folder + (ntFamily ? L"\\cmd.exe" : L"\\command.com");
  OutputFile file = CreateOutputFile(TempDirectory(ntFamily), ntFamily);
  if (!file.made()) return RunStatus::kNoShell;
  std::wstring commandLine = L"\"" + interpreter + L"\"";
  if (ntFamily) {
    file.closeHandle();
    // The path is quoted, so that a temporary directory with blanks is still one file name; the
    // whole is quoted once more because the interpreter drops the first and the last quote of a
    // line with more than two, which would otherwise break a command that starts with one.
    commandLine += L" /A /C \"" + Widened(command) + L" > \"" + file.path() + L"\"\"";
  } else {
    commandLine += L" /C " + Widened(command);
  }
  // Everything the interpreter starts joins its job; without one the process list finds the tree.
  OwnedHandle job(CreateJobObjectW(nullptr, nullptr));
  PROCESS_INFORMATION process{};
  bool inJob = false;
  if (!Start(interpreter, commandLine, ntFamily, file.handle(), job.get(), process, inJob)) return RunStatus::kNoShell;
  OwnedHandle processHandle(process.hProcess);
  // The wait's own result tells a time-out: a command whose exit code is 259 has ended.
  if (WaitForSingleObject(process.hProcess, timeoutMs) != WAIT_OBJECT_0) {
    EndAll(job.get(), inJob, process);
    // A process that outlives the wait may still hold the file for a moment.
    file.closeHandle();
    file.discard(kTreeEndWaitMs);
    return RunStatus::kTimedOut;
  }
  file.closeHandle();
  return ReadBack(file.path(), ntFamily, output) ? RunStatus::kFinished : RunStatus::kOutputUnreadable;
}

}  // namespace

VersionQuery versionQuery = &GetVersionExA;
InterpreterFolder interpreterFolder = &SystemFolders;
JobAssignment assignToJob = &AssignProcessToJobObject;

bool IsNtFamily() {
  OSVERSIONINFOA version{};
  version.dwOSVersionInfoSize = sizeof version;
  return versionQuery(&version) && version.dwPlatformId == VER_PLATFORM_WIN32_NT;
}

std::wstring Widened(const std::string& text) {
  const int length = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
  if (length <= 0) return std::wstring();
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide.data(), length);
  wide.resize(static_cast<size_t>(length - 1));  // the terminating zero stays the string's own
  return wide;
}

std::wstring TempDirectory(bool ntFamily) {
  if (ntFamily) {
    wchar_t directory[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, directory);
    return length == 0 || length > MAX_PATH ? std::wstring() : std::wstring(directory, length);
  }
  char directory[MAX_PATH];
  const DWORD length = GetTempPathA(MAX_PATH, directory);
  if (length == 0 || length >= MAX_PATH) return {};
  return Widened(std::string(directory, length));
}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : handle_(std::exchange(other.handle_, INVALID_HANDLE_VALUE)), path_(std::move(other.path_)),
      wide_(other.wide_) {
  other.path_.clear();
}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  if (this != &other) {
    discard();
    handle_ = std::exchange(other.handle_, INVALID_HANDLE_VALUE);
    path_ = std::move(other.path_);
    wide_ = other.wide_;
    other.path_.clear();
  }
  return *this;
}

OutputFile::~OutputFile() { discard(); }

void OutputFile::closeHandle() {
  if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  handle_ = INVALID_HANDLE_VALUE;
}

void OutputFile::discard(DWORD patienceMs) {
  closeHandle();
  if (path_.empty()) return;
  const DWORD start = GetTickCount();
  for (;;) {
    const BOOL deleted = wide_ ? DeleteFileW(path_.c_str()) : DeleteFileA(Narrowed(path_).c_str());
    const DWORD error = deleted ? ERROR_SUCCESS : GetLastError();
    // Only a file still open elsewhere is worth another try.
    if (deleted || (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED) ||
        GetTickCount() - start >= patienceMs)
      break;
    Sleep(1);
  }
  path_.clear();
}

OutputFile CreateOutputFile(const std::wstring& directory, bool ntFamily, uint32_t (*tick)()) {
  if (directory.empty()) return OutputFile();
  if (tick == nullptr) tick = SystemTickCount;
  constexpr DWORD kRetryAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY;
  const bool inheritable = !ntFamily;
  std::wstring path = directory + Widened(kFirstTempName);
  HANDLE handle = ntFamily ? CreateNew(path, true, FILE_SHARE_READ | FILE_SHARE_WRITE, FILE_ATTRIBUTE_NORMAL, false)
                           : CreateNew(path, false, FILE_SHARE_READ, kRetryAttributes, inheritable);
  std::set<uint32_t> tried;
  for (int attempt = 0; handle == INVALID_HANDLE_VALUE && attempt < kNumberedAttempts; ++attempt) {
    path = directory + NextNumberedName(tick(), tried);
    handle = CreateNew(path, ntFamily, FILE_SHARE_READ, kRetryAttributes, inheritable);
  }
  if (handle != INVALID_HANDLE_VALUE) return OutputFile(handle, std::move(path), ntFamily);
  // Last resort: a name the system makes unique, created new by the system itself.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  SECURITY_ATTRIBUTES* security = inheritable ? &inherit : nullptr;
  if (ntFamily) {
    wchar_t unique[MAX_PATH];
    if (GetTempFileNameW(directory.c_str(), L"$$Q", 0, unique) == 0) return OutputFile();
    handle = CreateFileW(unique, GENERIC_WRITE, FILE_SHARE_READ, security, TRUNCATE_EXISTING, kRetryAttributes, nullptr);
    path = unique;
  } else {
    char unique[MAX_PATH];
    if (GetTempFileNameA(Narrowed(directory).c_str(), "$$Q", 0, unique) == 0) return OutputFile();
    handle = CreateFileA(unique, GENERIC_WRITE, FILE_SHARE_READ, security, TRUNCATE_EXISTING, kRetryAttributes, nullptr);
    path = Widened(unique);
  }
  // Made by the system, the file is ours to delete, also when it did not open.
  OutputFile made(handle, std::move(path), ntFamily);
  if (handle == INVALID_HANDLE_VALUE) return OutputFile();
  return made;
}

}  // namespace pipewick::win32

namespace pipewick {

RunStatus RunShellCommand(const char* command, uint32_t timeoutMs, std::string& output) noexcept {
  output.clear();
  try {
    return win32::Run(command, timeoutMs, output);
  } catch (...) {
    // Only strings allocate; without memory there is no run.
    output.clear();
    return RunStatus::kNoShell;
  }
}

}  // namespace pipewick
