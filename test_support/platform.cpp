#include "test_support/platform.h"

#include <fstream>
#include <iterator>

namespace xolm::testing {

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace xolm::testing
