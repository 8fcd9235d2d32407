// Runs a command line for tests and captures its standard output and exit status.
#pragma once

#include "testing/platform.h"

namespace xolmhost::testing {

using xolm::testing::CommandResult;
using xolm::testing::RunCommand;

}  // namespace xolmhost::testing
