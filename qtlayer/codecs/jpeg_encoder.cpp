#include "qtlayer/codecs/image_encoders.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace qtl {
namespace {

// From this quality on the colour planes keep their full resolution.
constexpr int kFullChromaQuality = 90;

struct JpegErrors {
  jpeg_error_mgr manager;
  std::jmp_buf exit;
};

void LeaveJpeg(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->exit, 1); }
void IgnoreJpegMessage(j_common_ptr, int) {}

// The libjpeg part: errors longjmp back here, so nothing in this frame has a destructor. The
// buffer that jpeg_mem_dest grows is the caller's to free, on every path.
bool WriteJpeg(jpeg_compress_struct& info, JpegErrors& errors, const ImageView& image, int quality,
               unsigned char** buffer, unsigned long* size) {
  if (setjmp(errors.exit)) return false;
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, buffer, size);
  info.image_width = static_cast<JDIMENSION>(image.width);
  info.image_height = static_cast<JDIMENSION>(image.height);
  info.input_components = 4;
  info.in_color_space = JCS_EXT_ARGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  if (quality >= kFullChromaQuality) {
    info.comp_info[0].h_samp_factor = 1;
    info.comp_info[0].v_samp_factor = 1;
  }
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row[1] = {const_cast<JSAMPROW>(image.Row(static_cast<int32_t>(info.next_scanline)))};
    jpeg_write_scanlines(&info, row, 1);
  }
  jpeg_finish_compress(&info);
  return true;
}

}  // namespace

bool EncodeJpeg(const ImageView& image, int quality, ImageBytes& out) {
  out.clear();
  jpeg_compress_struct info;
  JpegErrors errors;
  info.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = LeaveJpeg;
  errors.manager.emit_message = IgnoreJpegMessage;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  const bool written = WriteJpeg(info, errors, image, quality, &buffer, &size);
  jpeg_destroy_compress(&info);
  struct FreeBuffer {
    unsigned char* p;
    ~FreeBuffer() { std::free(p); }
  } owned{buffer};
  if (written) out.assign(buffer, buffer + size);
  return written;
}

}  // namespace qtl
