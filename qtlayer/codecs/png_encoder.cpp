#include "qtlayer/codecs/image_encoders.h"

#include <csetjmp>

#include <png.h>

namespace qtl {
namespace {

// No exception may cross libpng's frames: a failed append becomes libpng's own error.
void AppendPngBytes(png_structp png, png_bytep data, png_size_t count) {
  auto* out = static_cast<ImageBytes*>(png_get_io_ptr(png));
  bool appended = true;
  try {
    out->insert(out->end(), data, data + count);
  } catch (...) {
    appended = false;
  }
  if (!appended) png_error(png, "out of memory");
}

void FlushNothing(png_structp) {}
void IgnorePngWarning(png_structp, png_const_charp) {}

// The libpng part: errors come back here through longjmp, so nothing in this frame has a
// destructor; the caller destroys libpng's structures on every path.
bool WritePng(png_structp png, png_infop info, const ImageView& image, ImageBytes& out) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, &out, AppendPngBytes, FlushNothing);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_set_filler(png, 0, PNG_FILLER_BEFORE);  // the rows' A byte is dropped
  for (int32_t y = 0; y < image.height; ++y) png_write_row(png, image.Row(y));
  png_write_end(png, nullptr);
  return true;
}

}  // namespace

bool EncodePng(const ImageView& image, ImageBytes& out) {
  out.clear();
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, IgnorePngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  const bool written = info != nullptr && WritePng(png, info, image, out);
  png_destroy_write_struct(&png, &info);
  return written;
}

}  // namespace qtl
