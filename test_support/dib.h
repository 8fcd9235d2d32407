// Windows device-independent bitmaps written by the tests themselves, and bitmaps that lie about
// their sizes, for the media library's and the host's bitmap readers alike.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace xolm::testing {

// A bitmap of `px` (0x..RRGGBB per pixel, rows top to bottom): 40-byte header, then rows padded
// to 4 bytes, bottom-up unless `topDown`. 16-bit pixels keep only their top 5 bits per component;
// the unused byte of 32-bit pixels is 0.
std::string MakeDib(const std::vector<uint32_t>& px, int32_t width, int32_t height, int depth, bool topDown);

// Bitmaps whose header lies or whose rows do not fit their bytes (each exactly as long as the
// string, so that a reader going past it shows under the sanitizer), and forms no reader takes.
struct HostileDib {
  const char* what;
  std::string bytes;
};
std::vector<HostileDib> HostileDibs();

}  // namespace xolm::testing
