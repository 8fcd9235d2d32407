// The Win32 runner. On the NT family: cmd.exe /A /C ""COMMAND > "PATH"" through the wide forms,
// the interpreter redirecting into a file this run created new. On the other family:
// "command.com /C COMMAND" through the ANSI forms, with the open file handed over as its
// standard output. The interpreter runs in a job object, so that a time-out ends it together
// with everything it started, and the temporary file can then be deleted.
#include "pipewick/runner_win32.h"

#include <cstdio>
#include <set>
#include <utility>
#include <vector>

#include "pipewick/temp_names.h"

namespace pipewick::win32 {
namespace {

constexpr DWORD kStillActive = 259;
// How long the processes of a terminated job may take to leave before the file is deleted.
constexpr DWORD kJobEndWaitMs = 5000;
// Output longer than a host string can hold is reported as unreadable.
constexpr long kLongestOutput = 0x7FFFFFFF;

uint32_t SystemTickCount() { return GetTickCount(); }

// Creates `path` only if nothing is there already.
HANDLE CreateNew(const std::string& path, bool wide, DWORD share, DWORD attributes, bool inheritable) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  SECURITY_ATTRIBUTES* security = inheritable ? &inherit : nullptr;
  if (wide)
    return CreateFileW(Widened(path).c_str(), GENERIC_WRITE, share, security, CREATE_NEW, attributes, nullptr);
  return CreateFileA(path.c_str(), GENERIC_WRITE, share, security, CREATE_NEW, attributes, nullptr);
}

// The next numbered name for this run: drawn from the tick, and moved on past any number this
// run already tried, so that no name is tried twice.
std::string NextNumberedName(uint32_t tick, std::set<uint32_t>& tried) {
  uint32_t number = FirstDrawAfterSeeding(tick);
  while (!tried.insert(number).second) number = (number + 1) & 0x7FFFu;
  char name[16];
  std::snprintf(name, sizeof name, "%-lu.tmp", static_cast<unsigned long>(number));
  return name;
}

// Starts the command line suspended, puts it in `job`, then lets it run.
bool Start(const std::string& commandLine, bool ntFamily, HANDLE output, HANDLE job, PROCESS_INFORMATION& process) {
  const DWORD flags = NORMAL_PRIORITY_CLASS | CREATE_SUSPENDED | CREATE_BREAKAWAY_FROM_JOB;
  BOOL started = FALSE;
  for (DWORD creation : {flags, flags & ~DWORD{CREATE_BREAKAWAY_FROM_JOB}}) {
    // A host already in a job that forbids breaking away still gets its command run.
    if (ntFamily) {
      STARTUPINFOW startup{};
      startup.cb = sizeof startup;
      startup.dwFlags = STARTF_USESHOWWINDOW;
      startup.wShowWindow = SW_HIDE;
      std::wstring line = Widened(commandLine);
      started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, creation, nullptr, nullptr,
                               &startup, &process);
    } else {
      STARTUPINFOA startup{};
      startup.cb = sizeof startup;
      startup.dwFlags = STARTF_USESHOWWINDOW | STARTF_USESTDHANDLES;
      startup.wShowWindow = SW_HIDE;
      startup.hStdOutput = output;
      std::string line = commandLine;
      started = CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, creation, nullptr, nullptr,
                               &startup, &process);
    }
    if (started) break;
  }
  if (!started) return false;
  if (job != nullptr) AssignProcessToJobObject(job, process.hProcess);
  ResumeThread(process.hThread);
  CloseHandle(process.hThread);
  return true;
}

// Ends every process of the job, or the interpreter alone without one, and waits until they
// have left, so that none still holds the temporary file.
void EndAll(HANDLE job, HANDLE process) {
  if (job != nullptr) {
    TerminateJobObject(job, 0);
  } else {
    TerminateProcess(process, 0);
  }
  WaitForSingleObject(process, kJobEndWaitMs);
  if (job == nullptr) return;
  const DWORD start = GetTickCount();
  JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting{};
  while (QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &accounting, sizeof accounting,
                                   nullptr) &&
         accounting.ActiveProcesses != 0 && GetTickCount() - start < kJobEndWaitMs)
    Sleep(1);
}

// Reads the whole output file back by its ANSI path, in binary mode.
bool ReadBack(const std::string& path, std::string& output) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  bool ok = std::fseek(file, 0, SEEK_END) == 0;
  const long size = ok ? std::ftell(file) : -1;
  ok = ok && size >= 0 && size < kLongestOutput && std::fseek(file, 0, SEEK_SET) == 0;
  if (ok) {
    try {
      output.resize(static_cast<size_t>(size));
    } catch (...) {
      ok = false;
    }
  }
  // The size taken at the start bounds the read: a process the command left may still write.
  if (ok) output.resize(std::fread(output.data(), 1, output.size(), file));
  std::fclose(file);
  if (!ok) output.clear();
  return ok;
}

RunStatus Run(const char* command, uint32_t timeoutMs, std::string& output) {
  const bool ntFamily = IsNtFamily();
  OutputFile file = CreateOutputFile(TempDirectory(), ntFamily);
  if (!file.made()) return RunStatus::kNoShell;
  std::string commandLine;
  if (ntFamily) {
    file.closeHandle();
    // The path is quoted, so that a temporary directory with blanks is still one file name; the
    // whole is quoted once more because the interpreter drops the first and the last quote of a
    // line with more than two, which would otherwise break a command that starts with one.
    commandLine = std::string("cmd.exe /A /C \"") + command + " > \"" + file.path() + "\"\"";
  } else {
    commandLine = std::string("command.com /C ") + command;
  }
  // Everything the interpreter starts joins its job; without a job only the interpreter ends.
  HANDLE job = CreateJobObjectA(nullptr, nullptr);
  PROCESS_INFORMATION process{};
  if (!Start(commandLine, ntFamily, file.handle(), job, process)) {
    if (job != nullptr) CloseHandle(job);
    return RunStatus::kNoShell;
  }
  // The wait's own result tells a time-out: a command whose exit code is 259 has ended.
  const DWORD waited = WaitForSingleObject(process.hProcess, timeoutMs);
  RunStatus status;
  if (waited != WAIT_OBJECT_0) {
    EndAll(job, process.hProcess);
    status = RunStatus::kTimedOut;
  } else {
    file.closeHandle();
    status = ReadBack(file.path(), output) ? RunStatus::kFinished : RunStatus::kOutputUnreadable;
  }
  CloseHandle(process.hProcess);
  if (job != nullptr) CloseHandle(job);
  return status;
}

}  // namespace

VersionQuery versionQuery = &GetVersionExA;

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

std::string TempDirectory() {
  char directory[MAX_PATH];
  const DWORD length = GetTempPathA(MAX_PATH, directory);
  if (length == 0 || length >= MAX_PATH) return {};
  return std::string(directory, length);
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

void OutputFile::discard() {
  closeHandle();
  if (path_.empty()) return;
  if (wide_) DeleteFileW(Widened(path_).c_str());
  else DeleteFileA(path_.c_str());
  path_.clear();
}

OutputFile CreateOutputFile(const std::string& directory, bool ntFamily, uint32_t (*tick)()) {
  if (directory.empty()) return OutputFile();
  if (tick == nullptr) tick = SystemTickCount;
  constexpr DWORD kRetryAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY;
  const bool inheritable = !ntFamily;
  std::string path = directory + kFirstTempName;
  HANDLE handle = ntFamily ? CreateNew(path, true, FILE_SHARE_READ | FILE_SHARE_WRITE, FILE_ATTRIBUTE_NORMAL, false)
                           : CreateNew(path, false, FILE_SHARE_READ, kRetryAttributes, inheritable);
  std::set<uint32_t> tried;
  for (int attempt = 0; handle == INVALID_HANDLE_VALUE && attempt < kNumberedAttempts; ++attempt) {
    path = directory + NextNumberedName(tick(), tried);
    handle = CreateNew(path, ntFamily, FILE_SHARE_READ, kRetryAttributes, inheritable);
  }
  if (handle == INVALID_HANDLE_VALUE) {
    // Last resort: a name the system makes unique, created new by the system itself.
    char unique[MAX_PATH];
    if (GetTempFileNameA(directory.c_str(), "$$Q", 0, unique) == 0) return OutputFile();
    path = unique;
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    handle = CreateFileA(unique, GENERIC_WRITE, FILE_SHARE_READ, inheritable ? &inherit : nullptr,
                         TRUNCATE_EXISTING, kRetryAttributes, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      DeleteFileA(unique);
      return OutputFile();
    }
    return OutputFile(handle, std::move(path), false);
  }
  return OutputFile(handle, std::move(path), ntFamily);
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
