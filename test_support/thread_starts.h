// Lets the threads of a test program that are still starting finish their start before the
// program exits. Under Wine a process that ends while one of its threads is still being set up
// dies of a segmentation fault of its own (the thread is stopped before its registers are
// ready), after every test has passed; GoogleTest starts such a thread the first time a thread
// of the program records a trace or a failure, often just before the end.
#pragma once

namespace xolm::testing {

// Waits until every thread of the process has begun running its own code, for at most
// `limitMs`; returns how many had not (0 once all have).
long WaitForStartingThreads(unsigned limitMs);

// How long a test program waits at its end.
inline constexpr unsigned kThreadStartWaitMs = 20000;

}  // namespace xolm::testing
