#include "qtlayer/codecs/image_encoders.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>

#include <tiffio.h>

namespace qtl {
namespace {

// libtiff writes through these into memory; it seeks back to patch offsets, so the file is a
// growable buffer with a position.
struct TiffMemory {
  ImageBytes* bytes;
  toff_t position = 0;
};

tmsize_t ReadTiff(thandle_t h, void* data, tmsize_t size) {
  auto* file = static_cast<TiffMemory*>(h);
  if (size < 0 || file->position > file->bytes->size()) return 0;
  const size_t count = std::min<size_t>(static_cast<size_t>(size), file->bytes->size() - file->position);
  std::memcpy(data, file->bytes->data() + file->position, count);
  file->position += count;
  return static_cast<tmsize_t>(count);
}

// No exception may cross libtiff's frames: a failed growth is a failed write.
tmsize_t WriteTiff(thandle_t h, void* data, tmsize_t size) {
  auto* file = static_cast<TiffMemory*>(h);
  if (size < 0) return -1;
  try {
    const size_t end = file->position + static_cast<size_t>(size);
    if (end > file->bytes->size()) file->bytes->resize(end);
  } catch (...) {
    return -1;
  }
  std::memcpy(file->bytes->data() + file->position, data, static_cast<size_t>(size));
  file->position += static_cast<toff_t>(size);
  return size;
}

toff_t SeekTiff(thandle_t h, toff_t offset, int whence) {
  auto* file = static_cast<TiffMemory*>(h);
  switch (whence) {
    case SEEK_SET: file->position = offset; break;
    case SEEK_CUR: file->position += offset; break;
    case SEEK_END: file->position = file->bytes->size() + offset; break;
    default: return static_cast<toff_t>(-1);
  }
  return file->position;
}

int CloseTiff(thandle_t) { return 0; }
toff_t SizeOfTiff(thandle_t h) { return static_cast<TiffMemory*>(h)->bytes->size(); }
int MapNothing(thandle_t, void**, toff_t*) { return 0; }
void UnmapNothing(thandle_t, void*, toff_t) {}

bool WriteRows(TIFF* tiff, const ImageView& image) {
  const auto width = static_cast<uint32_t>(image.width);
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(image.height));
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
  TIFFSetField(tiff, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, 0));
  std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
  for (int32_t y = 0; y < image.height; ++y) {
    const uint8_t* argb = image.Row(y);
    for (uint32_t x = 0; x < width; ++x) std::memcpy(&row[3 * x], argb + 4 * x + 1, 3);
    if (TIFFWriteScanline(tiff, row.data(), static_cast<uint32_t>(y), 0) < 0) return false;
  }
  return TIFFWriteDirectory(tiff) != 0;
}

void IgnoreTiffMessage(const char*, const char*, va_list) {}

}  // namespace

bool EncodeTiff(const ImageView& image, ImageBytes& out) {
  out.clear();
  // libtiff reports through process-wide handlers; the library prints nothing.
  TIFFSetErrorHandler(IgnoreTiffMessage);
  TIFFSetWarningHandler(IgnoreTiffMessage);
  TiffMemory file{&out};
  TIFF* tiff = TIFFClientOpen("image", "w", &file, ReadTiff, WriteTiff, SeekTiff, CloseTiff, SizeOfTiff,
                              MapNothing, UnmapNothing);
  if (tiff == nullptr) return false;
  bool written = false;
  try {
    written = WriteRows(tiff, image);
  } catch (...) {
  }
  TIFFClose(tiff);
  return written;
}

}  // namespace qtl
