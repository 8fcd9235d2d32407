// Fuzz target for the EXIF orientation of the host's JPEG reader: any bytes as an APP1 payload.
// The answer is always one of the eight orientations.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "xolmhost/classes/exif_orientation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int orientation = xolmhost::ExifOrientation(data, size);
  if (orientation < 1 || orientation > 8) std::abort();
  return 0;
}
