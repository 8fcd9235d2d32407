#include "test_support/command.h"

namespace xolm::testing {
namespace {

std::string SingleQuoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') quoted += "'\\''";
    else quoted += c;
  }
  return quoted + "'";
}

}  // namespace

std::string ShellQuoted(const std::string& path) { return SingleQuoted(ShellPath(path)); }

// The first character quoted on its own: RunCommand then sees no drive letter and colon that
// start a Windows path, and leaves the text alone.
std::string ShellQuotedAsIs(const std::string& text) {
  if (text.empty()) return "''";
  return SingleQuoted(text.substr(0, 1)) + SingleQuoted(text.substr(1));
}

}  // namespace xolm::testing
