// A POSIX process may exit while its threads start: nothing to wait for.
#include "test_support/thread_starts.h"

namespace xolm::testing {

long WaitForStartingThreads(unsigned) { return 0; }

}  // namespace xolm::testing
