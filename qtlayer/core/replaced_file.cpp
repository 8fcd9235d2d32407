#include "qtlayer/core/replaced_file.h"

#include <chrono>
#include <cstdio>

namespace qtl {

std::string TemporaryNameBeside(const std::string& path, uint32_t attempt) {
  const size_t slash = path.find_last_of("/\\");
  const size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
  // Different for each attempt and unlikely to meet another process's choice.
  const auto ticks = static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  char suffix[16];
  std::snprintf(suffix, sizeof suffix, ".%08X.tmp", static_cast<unsigned>(ticks * 2654435761u + attempt));
  return path.substr(0, nameAt) + "." + path.substr(nameAt) + suffix;
}

}  // namespace qtl
