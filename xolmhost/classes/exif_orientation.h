// The orientation that a JPEG's EXIF data gives its picture, applied as viewers and browsers
// apply it: the stored pixels turned and mirrored so that the picture stands as it was taken.
#pragma once

#include <cstddef>
#include <cstdint>

#include "xolmhost/classes/picture_files.h"

namespace xolmhost {

// The orientation (1 to 8, TIFF's tag 0x0112) in the payload of an APP1 segment; 1, as stored,
// for a segment that is not EXIF, has no such tag, or does not hold together.
int ExifOrientation(const uint8_t* app1, std::size_t size);

// The image turned and mirrored as `orientation` says (its sides swap for 5 to 8); false, and the
// image unchanged, when there is no memory for the turned copy.
bool ApplyOrientation(RgbImage& image, int orientation);

}  // namespace xolmhost
