// The Shell class: runs one command line, waits for it with a time-out, and keeps the status
// and the command's standard output for the program to read.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/records.h"
#include "host/values.h"

namespace pipewick {

using xolm::ObjectRef;
using xolm::StringRef;

// Instance data; the host reads and writes all three fields itself.
struct ShellData {
  int32_t errorCode;  // status of the last Execute, a RunStatus value
  int32_t timeOut;    // longest wait in milliseconds, taken as unsigned (-1: no limit)
  StringRef result;   // output or message of the last Execute; owned by the object
};

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(ShellData) == 12);
static_assert(offsetof(ShellData, errorCode) == 0 && offsetof(ShellData, timeOut) == 4 &&
              offsetof(ShellData, result) == 8);
#endif

// Registered by registration.cpp; the host writes its instance data offset.
extern xolm::ClassRecord kShellClass;

void Construct(ObjectRef self) noexcept;
void Destruct(ObjectRef self) noexcept;
void Execute(ObjectRef self, StringRef command) noexcept;

}  // namespace pipewick
