// Host pictures and Windows device-independent bitmaps (BITMAPINFOHEADER, BI_RGB at 16 bits
// 5-5-5, 24 or 32 bits, rows padded to 4 bytes; bottom-up for a positive height, top-down for a
// negative one). The host reads a plug-in's bitmap itself, straight into the picture's pixels.
#pragma once

#include <cstddef>
#include <cstdint>

#include "xolmhost/classes/picture_files.h"

namespace xolmhost {

// The bitmap in the `size` bytes at `bytes` as 0x00RRGGBB pixels; false, and `image` unchanged,
// for a bitmap whose header lies or whose rows do not fit in `size` (never read past), one of
// another form, one without pixels or of a size PictureSizeAllowed refuses, and one there is no
// memory for. `image`'s pixel storage is
// reused when it is large enough and not more than twice as large as needed.
bool ReadDib(const uint8_t* bytes, std::size_t size, RgbImage& image);

// The size of a bottom-up 32-bit bitmap of the image, and the bitmap written into that many bytes.
std::size_t DibSize(const RgbImage& image);
void WriteDib(const RgbImage& image, uint8_t* bytes);

}  // namespace xolmhost
