// Fuzz target for the two readers of device-independent bitmaps: the media library's, which
// makes a picture of a bitmap in a handle, and the host's, which reads a plug-in's bitmap into a
// host picture. What either accepts must have the size the header declares, within the host's
// bounds, and both must agree on what they accept and on its size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "qtlayer/core/handles.h"
#include "qtlayer/imaging/dib_conversion.h"
#include "qtlayer/imaging/pictures.h"
#include "xolmhost/classes/picture_dib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Handle dib = nullptr;
  if (qtl::PtrToHand(data, &dib, static_cast<int32_t>(size)) != noErr) return 0;
  PicHandle picture = nullptr;
  const OSErr err = qtl::NewPictureFromDIB(dib, &picture);
  qtl::DisposeHandle(dib);

  xolmhost::RgbImage image;
  const bool hostRead = xolmhost::ReadDib(data, size, image);
  // The host alone bounds the pixels in all, and either may lack the memory.
  if (hostRead && err != noErr && err != memFullErr) std::abort();
  if (err != noErr) {
    if (picture != nullptr) std::abort();
    return 0;
  }
  if (!hostRead) {
    qtl::KillPicture(picture);
    return 0;
  }
  qtl::PictureBitmap bitmap;
  if (!qtl::ReadPicture(picture, &bitmap) || bitmap.width != image.width ||
      bitmap.height != image.height || !xolmhost::PictureSizeAllowed(image.width, image.height) ||
      image.pixels.size() != size_t{static_cast<uint32_t>(image.width)} * image.height)
    std::abort();
  // Every pixel of both, so that the sanitizers see a read of anything not written.
  volatile uint32_t sum = 0;
  for (const uint32_t pixel : image.pixels) sum = sum + pixel;
  for (size_t i = 0; i < image.pixels.size() * 4; ++i) sum = sum + bitmap.pixels[i];
  qtl::KillPicture(picture);
  return 0;
}
