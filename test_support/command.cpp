#include "test_support/command.h"

namespace xolm::testing {

std::string ShellQuoted(const std::string& path) {
  std::string quoted = "'";
  for (char c : ShellPath(path)) {
    if (c == '\'') quoted += "'\\''";
    else quoted += c;
  }
  return quoted + "'";
}

}  // namespace xolm::testing
