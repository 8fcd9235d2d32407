// The working set and its peak from GetProcessMemoryInfo: the resident pages, as VmRSS and
// VmHWM are on Linux (Wine fills them from those very figures). The system offers no way to
// restart the peak.
#include <windows.h>
#include <psapi.h>

#include "test_support/peak_memory.h"

namespace xolm::testing {
namespace {

int64_t KiB(SIZE_T PROCESS_MEMORY_COUNTERS::*figure) {
  PROCESS_MEMORY_COUNTERS counters{};
  if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return -1;
  return int64_t(counters.*figure / 1024);
}

}  // namespace

void RestartPeakResident() {}

int64_t ResidentKiB() { return KiB(&PROCESS_MEMORY_COUNTERS::WorkingSetSize); }

int64_t PeakResidentKiB() { return KiB(&PROCESS_MEMORY_COUNTERS::PeakWorkingSetSize); }

}  // namespace xolm::testing
