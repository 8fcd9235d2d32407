#include "qtlayer/codecs/image_compressors.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>
#include <png.h>

#include "qtlayer/codecs/av_video_encoder.h"
#include "qtlayer/codecs/image_codecs.h"
#include "qtlayer/imaging/pixel_formats.h"

namespace qtl {
namespace {

constexpr OSType kRaw = QTL_FOUR_CC('r', 'a', 'w', ' ');
constexpr OSType kJpeg = QTL_FOUR_CC('j', 'p', 'e', 'g');
constexpr OSType kPng = QTL_FOUR_CC('p', 'n', 'g', ' ');

constexpr CompressorInfo kCompressors[] = {
    {kRaw, "None", true},
    {kJpeg, "JPEG", false},
    {kPng, "PNG", true},
    {kH264CodecType, "H.264", false},
    {kMpeg4CodecType, "MPEG-4 Video", false},
};

// The frame's rows in `format`, one at a time: the frame's own row when it already is in that
// format, else a conversion into `scratch` (sized once by the compressor).
class RowReader {
 public:
  RowReader(OSType format, int32_t width) : format_(format), width_(width) {
    argb_.resize(static_cast<size_t>(width) * 4);
    converted_.resize(static_cast<size_t>(width) * static_cast<size_t>(BytesPerPixel(format)));
  }
  const uint8_t* Row(const SourceFrame& frame, int32_t y) {
    const uint8_t* row = frame.base + static_cast<ptrdiff_t>(y) * frame.rowBytes;
    if (frame.format == format_) return row;
    RowToARGB(frame.format, row, argb_.data(), width_);
    RowFromARGB(format_, argb_.data(), converted_.data(), width_);
    return converted_.data();
  }

 private:
  OSType format_;
  int32_t width_;
  std::vector<uint8_t> argb_, converted_;
};

// ---- raw --------------------------------------------------------------------------------------

// Rows padded to an even length, as movie files of 'raw ' frames hold them.
size_t RawRowBytes(int32_t width, int16_t depth) {
  return (static_cast<size_t>(width) * static_cast<size_t>(depth / 8) + 1) & ~size_t{1};
}

class RawCompressor final : public ImageCompressor {
 public:
  RawCompressor(int32_t width, int16_t depth) : depth_(depth), rows_(FormatOfDepth(depth), width) {}
  OSErr Compress(const SourceFrame& frame, uint8_t* out, size_t capacity, size_t& size,
                 bool& keyFrame) override {
    const size_t rowBytes = RawRowBytes(frame.width, depth_);
    const size_t packed = static_cast<size_t>(frame.width) * static_cast<size_t>(depth_ / 8);
    if (rowBytes * static_cast<size_t>(frame.height) > capacity) return codecErr;
    for (int32_t y = 0; y < frame.height; ++y) {
      uint8_t* row = out + rowBytes * static_cast<size_t>(y);
      std::memcpy(row, rows_.Row(frame, y), packed);
      if (rowBytes != packed) row[packed] = 0;
    }
    size = rowBytes * static_cast<size_t>(frame.height);
    keyFrame = true;
    return noErr;
  }

 private:
  int16_t depth_;
  RowReader rows_;
};

// ---- PNG --------------------------------------------------------------------------------------

struct PngSink {
  uint8_t* next;
  size_t left;
};

void WritePngBytes(png_structp png, png_bytep data, png_size_t count) {
  auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
  if (count > sink->left) png_error(png, "frame does not fit");
  std::memcpy(sink->next, data, count);
  sink->next += count;
  sink->left -= count;
}
void FlushPng(png_structp) {}
void IgnorePngWarning(png_structp, png_const_charp) {}

// The libpng part: errors longjmp back here, so nothing in this frame has a destructor.
bool WritePng(png_structp png, png_infop info, const SourceFrame& frame, RowReader& rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_IHDR(png, info, static_cast<png_uint_32>(frame.width),
               static_cast<png_uint_32>(frame.height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // One cheap filter and a fast zlib level: pictures drawn by programs still compress well, at a
  // fraction of the time of the adaptive filter search and of zlib's default level.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
  png_set_compression_level(png, 3);
  png_write_info(png, info);
  for (int32_t y = 0; y < frame.height; ++y)
    png_write_row(png, const_cast<png_bytep>(rows.Row(frame, y)));
  png_write_end(png, nullptr);
  return true;
}

class PngCompressor final : public ImageCompressor {
 public:
  explicit PngCompressor(int32_t width) : rows_(k24RGBPixelFormat, width) {}
  OSErr Compress(const SourceFrame& frame, uint8_t* out, size_t capacity, size_t& size,
                 bool& keyFrame) override {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, IgnorePngWarning);
    if (png == nullptr) return memFullErr;
    png_infop info = png_create_info_struct(png);
    PngSink sink{out, capacity};
    png_set_write_fn(png, &sink, WritePngBytes, FlushPng);
    const bool ok = info != nullptr && WritePng(png, info, frame, rows_);
    png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
    if (!ok) return codecErr;
    size = capacity - sink.left;
    keyFrame = true;
    return noErr;
  }

 private:
  RowReader rows_;
};

// ---- JPEG -------------------------------------------------------------------------------------

struct JpegErrors {
  jpeg_error_mgr manager;
  std::jmp_buf exit;
};

void LeaveJpeg(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->exit, 1); }
void IgnoreJpegMessage(j_common_ptr, int) {}

// The destination is the caller's buffer; running out of it is an error, never a reallocation.
void StartJpegOutput(j_compress_ptr) {}
boolean JpegOutputFull(j_compress_ptr info) {
  ERREXIT(info, JERR_BUFFER_SIZE);
  return FALSE;
}
void EndJpegOutput(j_compress_ptr) {}

// Spatial quality 0...1023 onto libjpeg's 1...100, monotonically: 512 (normal) is libjpeg's
// usual 75, 1023 its 100.
int JpegQuality(uint32_t spatialQuality) {
  const uint32_t q = spatialQuality > 1023 ? 1023 : spatialQuality;
  if (q <= 512) return 5 + static_cast<int>(q * 70 / 512);
  return 75 + static_cast<int>((q - 512) * 25 / 511);
}

class JpegCompressor final : public ImageCompressor {
 public:
  JpegCompressor(int32_t width, uint32_t spatialQuality)
      : quality_(JpegQuality(spatialQuality)), rows_(k24RGBPixelFormat, width) {
    info_.err = jpeg_std_error(&errors_.manager);
    errors_.manager.error_exit = LeaveJpeg;
    errors_.manager.emit_message = IgnoreJpegMessage;
    destination_.init_destination = StartJpegOutput;
    destination_.empty_output_buffer = JpegOutputFull;
    destination_.term_destination = EndJpegOutput;
  }
  ~JpegCompressor() override {
    if (created_) jpeg_destroy_compress(&info_);
  }
  // Made on the first frame: libjpeg reports a failure to create only through its error exit.
  OSErr Compress(const SourceFrame& frame, uint8_t* out, size_t capacity, size_t& size,
                 bool& keyFrame) override {
    if (!Encode(frame, out, capacity)) {
      if (created_) jpeg_abort_compress(&info_);
      return codecErr;
    }
    size = capacity - destination_.free_in_buffer;
    keyFrame = true;
    return noErr;
  }

 private:
  bool Encode(const SourceFrame& frame, uint8_t* out, size_t capacity) {
    if (setjmp(errors_.exit)) return false;
    if (!created_) {
      jpeg_create_compress(&info_);
      created_ = true;
    }
    info_.dest = &destination_;
    destination_.next_output_byte = out;
    destination_.free_in_buffer = capacity;
    info_.image_width = static_cast<JDIMENSION>(frame.width);
    info_.image_height = static_cast<JDIMENSION>(frame.height);
    // A 32-bit frame goes in as it is (libjpeg-turbo skips the alpha byte); others as RGB rows.
    const bool argb = frame.format == k32ARGBPixelFormat;
    const bool direct = argb || frame.format == k24RGBPixelFormat;
    info_.in_color_space = argb ? JCS_EXT_XRGB : JCS_RGB;
    info_.input_components = argb ? 4 : 3;
    jpeg_set_defaults(&info_);
    jpeg_set_quality(&info_, quality_, TRUE);
    jpeg_start_compress(&info_, TRUE);
    while (info_.next_scanline < info_.image_height) {
      const auto y = static_cast<int32_t>(info_.next_scanline);
      JSAMPROW row = const_cast<JSAMPROW>(
          direct ? frame.base + static_cast<ptrdiff_t>(y) * frame.rowBytes : rows_.Row(frame, y));
      jpeg_write_scanlines(&info_, &row, 1);
    }
    jpeg_finish_compress(&info_);
    return true;
  }

  int quality_;
  RowReader rows_;
  jpeg_compress_struct info_{};
  JpegErrors errors_{};
  jpeg_destination_mgr destination_{};
  bool created_ = false;
};

}  // namespace

const CompressorInfo* FindCompressor(OSType codecType) noexcept {
  if (codecType == kH264CodecType && !HasH264Encoder()) return nullptr;
  for (const CompressorInfo& info : kCompressors)
    if (info.codecType == codecType) return &info;
  return nullptr;
}

bool CompressorTakesDepth(OSType codecType, int16_t depth) noexcept {
  if (FindCompressor(codecType) == nullptr) return false;
  if (codecType == kRaw) return depth == 16 || depth == 24 || depth == 32;
  if (codecType == kPng) return depth == 24 || depth == 32;
  return depth == 24;
}

int16_t DescriptionDepth(OSType codecType, int16_t depth) noexcept {
  return codecType == kRaw ? depth : int16_t{24};
}

size_t MaxCompressedSize(OSType codecType, int32_t width, int32_t height, int16_t depth) noexcept {
  if (FindCompressor(codecType) == nullptr || !IsAcceptableImageSize(width, height)) return 0;
  const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
  if (codecType == kRaw) return RawRowBytes(width, depth) * static_cast<size_t>(height);
  // PNG stores at worst the rows, a filter byte each and zlib's few bytes per block; JPEG at its
  // highest quality and the video codecs stay well inside four bytes a pixel.
  return pixels * 4 + static_cast<size_t>(height) + 65536;
}

OSErr NewImageCompressor(const CompressorSettings& settings, int32_t width, int32_t height,
                         std::unique_ptr<ImageCompressor>& compressor,
                         std::vector<uint8_t>& extensions) {
  extensions.clear();
  if (!CompressorTakesDepth(settings.codecType, settings.depth)) return noCodecErr;
  if (!IsAcceptableImageSize(width, height)) return paramErr;
  switch (settings.codecType) {
    case kRaw: compressor = std::make_unique<RawCompressor>(width, settings.depth); return noErr;
    case kPng: compressor = std::make_unique<PngCompressor>(width); return noErr;
    case kJpeg:
      compressor = std::make_unique<JpegCompressor>(width, settings.spatialQuality);
      return noErr;
    default: return NewAvCompressor(settings, width, height, compressor, extensions);
  }
}

}  // namespace qtl
