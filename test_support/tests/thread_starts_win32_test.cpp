#include "test_support/thread_starts.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace xolm::testing {
namespace {

DWORD WINAPI ReturnAtOnce(LPVOID) { return 0; }

// A thread created suspended has not started; once resumed, the wait sees it start. Several at
// once, so that a count that is off by one either way shows.
TEST(ThreadStarts, SuspendedThreadsAreWaitedForUntilTheyStart) {
  HANDLE threads[3];
  for (HANDLE& thread : threads) {
    thread = CreateThread(nullptr, 0, ReturnAtOnce, nullptr, CREATE_SUSPENDED, nullptr);
    ASSERT_NE(thread, nullptr);
  }
  EXPECT_EQ(WaitForStartingThreads(20), 3);
  for (HANDLE thread : threads) ResumeThread(thread);
  EXPECT_EQ(WaitForStartingThreads(kThreadStartWaitMs), 0);
  for (HANDLE thread : threads) {
    EXPECT_EQ(WaitForSingleObject(thread, kThreadStartWaitMs), WAIT_OBJECT_0);
    CloseHandle(thread);
  }
  EXPECT_EQ(WaitForStartingThreads(kThreadStartWaitMs), 0);
}

}  // namespace
}  // namespace xolm::testing
