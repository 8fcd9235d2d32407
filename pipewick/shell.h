// The Shell class: runs one command line, waits for it with a time-out, and keeps the status
// and the command's standard output for the program to read.
#pragma once

#include "host/records.h"

namespace pipewick {
// Registered by registration.cpp; the host writes its instance data offset.
extern xolm::ClassRecord kShellClass;
}  // namespace pipewick
