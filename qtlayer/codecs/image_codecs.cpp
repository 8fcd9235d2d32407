#include "qtlayer/codecs/image_codecs.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>
#include <png.h>

namespace qtl {

bool IsAcceptableImageSize(int64_t width, int64_t height) {
  return width >= 1 && height >= 1 && width <= kMaxImageSide && height <= kMaxImageSide &&
         width * height <= kMaxImagePixels;
}

namespace {

bool Allocate(PixelImage& image, int64_t width, int64_t height) {
  if (!IsAcceptableImageSize(width, height)) return false;
  image.width = static_cast<int32_t>(width);
  image.height = static_cast<int32_t>(height);
  image.pixels.resize(static_cast<size_t>(width * height) * PixelImage::kBytesPerPixel);
  return true;
}

// ---- raw ------------------------------------------------------------------------------------

void RawRow16(const uint8_t* in, uint8_t* out, int32_t width) {
  for (int32_t x = 0; x < width; ++x, in += 2, out += 4) {
    const unsigned v = (unsigned{in[0]} << 8) | in[1];
    const unsigned r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
    out[0] = 0xFF;
    out[1] = static_cast<uint8_t>((r << 3) | (r >> 2));
    out[2] = static_cast<uint8_t>((g << 3) | (g >> 2));
    out[3] = static_cast<uint8_t>((b << 3) | (b >> 2));
  }
}

void RawRow24(const uint8_t* in, uint8_t* out, int32_t width) {
  for (int32_t x = 0; x < width; ++x, in += 3, out += 4) {
    out[0] = 0xFF;
    out[1] = in[0];
    out[2] = in[1];
    out[3] = in[2];
  }
}

void RawRow32(const uint8_t* in, uint8_t* out, int32_t width) {
  std::memcpy(out, in, static_cast<size_t>(width) * 4);
}

// ---- PNG ------------------------------------------------------------------------------------

struct PngSource {
  const uint8_t* next;
  size_t left;
};

void ReadPngBytes(png_structp png, png_bytep out, png_size_t count) {
  auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
  if (count > source->left) png_error(png, "truncated");
  std::memcpy(out, source->next, count);
  source->next += count;
  source->left -= count;
}

void IgnorePngWarning(png_structp, png_const_charp) {}

// The libpng part: errors come back here through longjmp, so nothing in this frame has a
// destructor; `image` belongs to the caller.
bool ReadPng(png_structp png, png_infop info, PixelImage& image) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  const int colorType = png_get_color_type(png, info);
  const int bitDepth = png_get_bit_depth(png, info);
  if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
  const bool transparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  if (transparency) png_set_tRNS_to_alpha(png);
  if (bitDepth == 16) png_set_strip_16(png);
  if ((colorType & PNG_COLOR_MASK_COLOR) == 0) png_set_gray_to_rgb(png);
  if ((colorType & PNG_COLOR_MASK_ALPHA) != 0 || transparency) png_set_swap_alpha(png);
  else png_set_filler(png, 0xFF, PNG_FILLER_BEFORE);
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (!Allocate(image, width, height) || png_get_rowbytes(png, info) != image.RowBytes()) return false;
  for (int pass = 0; pass < passes; ++pass)
    for (int32_t y = 0; y < image.height; ++y) png_read_row(png, image.Row(y), nullptr);
  png_read_end(png, nullptr);
  return true;
}

// ---- JPEG -----------------------------------------------------------------------------------

struct JpegErrors {
  jpeg_error_mgr manager;
  std::jmp_buf exit;
  bool truncated;
};

void LeaveJpeg(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->exit, 1); }

void NoteJpegMessage(j_common_ptr info, int level) {
  auto* errors = reinterpret_cast<JpegErrors*>(info->err);
  if (level < 0 && errors->manager.msg_code == JWRN_JPEG_EOF) errors->truncated = true;
}

// The libjpeg part, as ReadPng: errors longjmp back here.
bool ReadJpeg(jpeg_decompress_struct& info, JpegErrors& errors, const uint8_t* bytes, size_t size,
              PixelImage& image) {
  if (setjmp(errors.exit)) return false;
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, bytes, static_cast<unsigned long>(size));
  jpeg_read_header(&info, TRUE);
  info.out_color_space = JCS_EXT_ARGB;
  jpeg_calc_output_dimensions(&info);
  if (!Allocate(image, info.output_width, info.output_height)) return false;
  jpeg_start_decompress(&info);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = image.Row(static_cast<int32_t>(info.output_scanline));
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  return !errors.truncated;
}

}  // namespace

bool DecodeRawPixels(const uint8_t* bytes, size_t size, int32_t width, int32_t height, int depth,
                     PixelImage& image) {
  void (*convert)(const uint8_t*, uint8_t*, int32_t) = nullptr;
  switch (depth) {
    case 16: convert = RawRow16; break;
    case 24: convert = RawRow24; break;
    case 32: convert = RawRow32; break;
    default: return false;
  }
  if (!IsAcceptableImageSize(width, height)) return false;
  const size_t packed = static_cast<size_t>(width) * static_cast<size_t>(depth / 8);
  size_t rowBytes = (packed + 1) & ~size_t{1};
  if (size % static_cast<size_t>(height) == 0 && size / static_cast<size_t>(height) >= packed)
    rowBytes = size / static_cast<size_t>(height);
  if (rowBytes * static_cast<size_t>(height - 1) + packed > size) return false;
  if (!Allocate(image, width, height)) return false;
  for (int32_t y = 0; y < height; ++y)
    convert(bytes + rowBytes * static_cast<size_t>(y), image.Row(y), width);
  return true;
}

bool DecodePng(const uint8_t* bytes, size_t size, PixelImage& image) {
  if (size < 8 || png_sig_cmp(bytes, 0, 8) != 0) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, IgnorePngWarning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  PngSource source{bytes, size};
  png_set_read_fn(png, &source, ReadPngBytes);
  const bool ok = info != nullptr && ReadPng(png, info, image);
  png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
  return ok;
}

bool DecodeJpeg(const uint8_t* bytes, size_t size, PixelImage& image) {
  if (size < 4) return false;
  jpeg_decompress_struct info{};
  JpegErrors errors{};
  info.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = LeaveJpeg;
  errors.manager.emit_message = NoteJpegMessage;
  const bool ok = ReadJpeg(info, errors, bytes, size, image);
  jpeg_destroy_decompress(&info);
  return ok;
}

}  // namespace qtl
