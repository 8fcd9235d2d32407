#include "xolmhost/classes/picture_files.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <system_error>

#include <jpeglib.h>
#include <png.h>

#include "xolmhost/classes/exif_orientation.h"

namespace xolmhost {
namespace {

bool ReadPng(const std::string& path, RgbImage* image) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) return false;
  if (!PictureSizeAllowed(png.width, png.height)) {
    png_image_free(&png);
    return false;
  }
  png.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb;
  try {
    rgb.resize(PNG_IMAGE_SIZE(png));
    image->pixels.resize(size_t{png.width} * png.height);
  } catch (const std::bad_alloc&) {
    png_image_free(&png);
    image->pixels = {};
    return false;
  }
  const png_color white = {0xFF, 0xFF, 0xFF};
  if (!png_image_finish_read(&png, &white, rgb.data(), 0, nullptr)) return false;
  image->width = static_cast<int32_t>(png.width);
  image->height = static_cast<int32_t>(png.height);
  for (size_t i = 0; i < image->pixels.size(); ++i)
    image->pixels[i] = uint32_t{rgb[3 * i]} << 16 | uint32_t{rgb[3 * i + 1]} << 8 | rgb[3 * i + 2];
  return true;
}

struct JpegErrors {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

void JpegFailed(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1); }
void JpegQuiet(j_common_ptr, int) {}

// libjpeg reports errors by a jump back here; nothing with a destructor is made between the
// setjmp and the jump, so none is skipped. The size is checked before libjpeg allocates for it.
bool ReadJpeg(std::FILE* file, RgbImage* image) {
  jpeg_decompress_struct info;
  JpegErrors errors;
  info.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = JpegFailed;
  errors.manager.emit_message = JpegQuiet;
  std::vector<uint8_t> row;
  image->pixels.clear();
  if (setjmp(errors.jump)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, file);
  jpeg_save_markers(&info, JPEG_APP0 + 1, 0xFFFF);  // EXIF
  jpeg_read_header(&info, TRUE);
  int orientation = 1;
  for (jpeg_saved_marker_ptr m = info.marker_list; m != nullptr && orientation == 1; m = m->next)
    orientation = ExifOrientation(m->data, m->data_length);
  // CMYK (and its YCCK form) has no faithful RGB without the file's colour profile: refused.
  if (!PictureSizeAllowed(info.image_width, info.image_height) ||
      info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  try {
    row.resize(size_t{info.image_width} * 3);
    image->pixels.resize(size_t{info.image_width} * info.image_height);
  } catch (const std::bad_alloc&) {
    jpeg_destroy_decompress(&info);
    image->pixels = {};
    return false;
  }
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  if (info.output_width != info.image_width || info.output_height != info.image_height ||
      info.output_components != 3) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  image->width = static_cast<int32_t>(info.output_width);
  image->height = static_cast<int32_t>(info.output_height);
  while (info.output_scanline < info.output_height) {
    const size_t y = info.output_scanline;
    JSAMPROW rows[1] = {row.data()};
    jpeg_read_scanlines(&info, rows, 1);
    for (size_t x = 0; x < info.output_width; ++x)
      image->pixels[y * info.output_width + x] =
          uint32_t{row[3 * x]} << 16 | uint32_t{row[3 * x + 1]} << 8 | row[3 * x + 2];
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return ApplyOrientation(*image, orientation);
}

}  // namespace

bool ReadImageFile(const std::string& path, RgbImage* image) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  uint8_t signature[8] = {};
  const size_t got = std::fread(signature, 1, sizeof signature, file);
  bool ok = false;
  if (got == sizeof signature && png_sig_cmp(signature, 0, sizeof signature) == 0) {
    std::fclose(file);
    return ReadPng(path, image);
  }
  if (got >= 3 && signature[0] == 0xFF && signature[1] == 0xD8 && signature[2] == 0xFF) {
    std::rewind(file);
    ok = ReadJpeg(file, image);
  }
  std::fclose(file);
  return ok;
}

bool WritePngFile(const std::string& path, const RgbImage& image) {
  std::vector<uint8_t> rgb(image.pixels.size() * 3);
  for (size_t i = 0; i < image.pixels.size(); ++i) {
    rgb[3 * i] = static_cast<uint8_t>(image.pixels[i] >> 16);
    rgb[3 * i + 1] = static_cast<uint8_t>(image.pixels[i] >> 8);
    rgb[3 * i + 2] = static_cast<uint8_t>(image.pixels[i]);
  }
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = PNG_FORMAT_RGB;
  const std::string temporary = path + ".saving";
  if (!png_image_write_to_file(&png, temporary.c_str(), 0, rgb.data(), 0, nullptr)) {
    std::remove(temporary.c_str());
    return false;
  }
  std::error_code ec;
  std::filesystem::rename(temporary, path, ec);
  if (ec) std::remove(temporary.c_str());
  return !ec;
}

}  // namespace xolmhost
