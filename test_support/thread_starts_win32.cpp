// A thread has started once the loader has run the program's thread callback for it: it then
// runs code of the program and may be stopped safely. The callback counts the threads that
// started and ended; the system's thread list says how many the process has, starting or not.
#include <windows.h>
#include <tlhelp32.h>

#include "test_support/thread_starts.h"

namespace xolm::testing {
namespace {

volatile LONG g_started = 0;
volatile LONG g_ended = 0;

void NTAPI OnThreadEvent(PVOID, DWORD reason, PVOID) {
  if (reason == DLL_THREAD_ATTACH) InterlockedIncrement(&g_started);
  if (reason == DLL_THREAD_DETACH) InterlockedIncrement(&g_ended);
}

// The number of threads of this process in the system's list, or -1 when it cannot be read.
long ThreadsOfThisProcess() {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return -1;
  const DWORD self = GetCurrentProcessId();
  long count = 0;
  THREADENTRY32 entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
    if (entry.th32OwnerProcessID == self) ++count;
  CloseHandle(snapshot);
  return count;
}

// Threads listed beyond the calling one that have not started yet (a thread that has just
// ended may still be listed for a moment and counts here too).
long ThreadsNotStarted() {
  const long listed = ThreadsOfThisProcess();
  if (listed < 0) return 0;
  return listed - 1 - (InterlockedCompareExchange(&g_started, 0, 0) - InterlockedCompareExchange(&g_ended, 0, 0));
}

}  // namespace

// The loader calls every pointer in the .CRT$XL* sections for each thread that starts or ends.
extern "C" __attribute__((used, section(".CRT$XLX"))) const PIMAGE_TLS_CALLBACK xolm_thread_event = OnThreadEvent;

long WaitForStartingThreads(unsigned limitMs) {
  long waiting = ThreadsNotStarted();
  for (unsigned waited = 0; waiting > 0 && waited < limitMs; ++waited) {
    Sleep(1);
    waiting = ThreadsNotStarted();
  }
  return waiting;
}

}  // namespace xolm::testing
