// How much memory this process holds resident, and the most it has held, so that a test can
// bound what one piece of work needed at its peak.
#pragma once

#include <cstdint>

namespace xolm::testing {

// Starts a new peak: from here on the peak counts from the present resident size. Where the
// system keeps one peak for the life of the process (Windows), nothing changes; the peak read
// afterwards is then at least the true one, so a bound on it still holds.
void RestartPeakResident();

// The resident size now and the peak since the last restart (or since the process began), in
// KiB; -1 when the system does not tell.
int64_t ResidentKiB();
int64_t PeakResidentKiB();

}  // namespace xolm::testing
