// The figures of /proc/self/status (VmRSS, VmHWM); the high-water mark restarts through
// /proc/self/clear_refs.
#include <fstream>
#include <string>

#include "test_support/peak_memory.h"

namespace xolm::testing {
namespace {

int64_t StatusKiB(const char* key) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind(key, 0) == 0) return std::stoll(line.substr(line.find(':') + 1));
  return -1;
}

}  // namespace

void RestartPeakResident() { std::ofstream("/proc/self/clear_refs") << "5"; }

int64_t ResidentKiB() { return StatusKiB("VmRSS:"); }

int64_t PeakResidentKiB() { return StatusKiB("VmHWM:"); }

}  // namespace xolm::testing
