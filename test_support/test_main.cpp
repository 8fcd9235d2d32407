// The main of every test program: GoogleTest's, then a wait for threads still starting, so that
// the program does not end while one is half set up (see thread_starts.h).
#include <gtest/gtest.h>

#include <cstdio>

#include "test_support/thread_starts.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  if (const long waiting = xolm::testing::WaitForStartingThreads(xolm::testing::kThreadStartWaitMs))
    std::fprintf(stderr, "%ld threads of this program had not started after %u ms; exiting anyway\n", waiting,
                 xolm::testing::kThreadStartWaitMs);
  return result;
}
