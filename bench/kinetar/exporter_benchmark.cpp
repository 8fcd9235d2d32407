// A 1920 x 1080 picture saved as PNG (default compression) and as JPEG (normal quality) through
// the host's QTGraphicsExporter.SavePicture, beside ImageMagick's convert writing the same pixels
// from raw RGB and beside libpng and libjpeg-turbo called directly with the same settings and the
// same 32-bit rows, each writing its file. The picture is offered as the host's own offscreen
// world (kind 4). The exporter writes each file new beside the target, flushes it to the disk and
// renames it into place; the libraries' runs that its goals are set against write their files
// the same way, so that the pair compares the calls themselves. Their plain writes over one file
// are measured too, without a goal: the difference is what the flush and rename cost.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>

#include "bench/support/pairs.h"
#include "xolmhost/classes/picture.h"
#include "xolmhost/host.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 1920, kHeight = 1080;
constexpr int kJpegNormalQuality = 75;  // what the exporter's normal quality (512) gives libjpeg

const fs::path& Folder() {
  static const fs::path folder = [] {
    std::string pattern = (fs::temp_directory_path() / "kinetar-export-XXXXXX").string();
    return mkdtemp(pattern.data()) ? fs::path(pattern) : fs::temp_directory_path();
  }();
  return folder;
}

// Smooth colour fields with grain, as a photograph has them: 0x00RRGGBB, rows top to bottom.
const std::vector<uint32_t>& Pixels() {
  static const std::vector<uint32_t> pixels = [] {
    std::vector<uint32_t> px(size_t(kWidth) * kHeight);
    uint32_t noise = 1;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        noise = noise * 1103515245u + 12345u;
        const uint32_t grain = (noise >> 16) & 7;
        const uint32_t r = (x * 255 / kWidth + grain) & 0xFF, g = (y * 255 / kHeight + grain) & 0xFF;
        const uint32_t b = ((x + y) / 16 % 2 ? 200 : 60) + grain;
        px[size_t(y) * kWidth + x] = r << 16 | g << 8 | b;
      }
    return px;
  }();
  return pixels;
}

// The same pixels as the world holds them: A, R, G, B bytes, A unused.
const std::vector<uint8_t>& Argb() {
  static const std::vector<uint8_t> argb = [] {
    std::vector<uint8_t> bytes;
    bytes.reserve(Pixels().size() * 4);
    for (uint32_t p : Pixels()) bytes.insert(bytes.end(), {0, uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)});
    return bytes;
  }();
  return argb;
}

const std::vector<uint8_t>& Rgb() {
  static const std::vector<uint8_t> rgb = [] {
    std::vector<uint8_t> bytes;
    bytes.reserve(Pixels().size() * 3);
    for (uint32_t p : Pixels()) bytes.insert(bytes.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)});
    return bytes;
  }();
  return rgb;
}

const std::string& RawFile() {
  static const std::string path = [] {
    const std::string file = (Folder() / "picture.rgb").string();
    std::FILE* f = std::fopen(file.c_str(), "wb");
    if (f) {
      std::fwrite(Rgb().data(), 1, Rgb().size(), f);
      std::fclose(f);
    }
    return file;
  }();
  return path;
}

void SaveThroughHost(benchmark::State& state, const char* format, const char* name) {
  xolmhost::Host host;
  host.load(xolmhost::PluginPath(XOLM_PLUGIN_DIR, "kinetar"));
  xolmhost::Object picture = xolmhost::NewPicture(host, kWidth, kHeight);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) xolmhost::SetPicturePixel(picture, x, y, Pixels()[size_t(y) * kWidth + x]);
  host.set(picture, "Kind", 4);
  xolmhost::Object exporter = host.call("GetQTGraphicsExporter", {format}).obj();
  xolmhost::Object file = host.folderItem((Folder() / name).string());
  bool saved = true;
  for (auto _ : state) saved = saved && host.invoke(exporter, "SavePicture", {file, picture}).b();
  if (!saved) state.SkipWithError("SavePicture failed");
}

void BM_SavePngThroughHost(benchmark::State& state) { SaveThroughHost(state, "PNGf", "host.png"); }
void BM_SaveJpegThroughHost(benchmark::State& state) { SaveThroughHost(state, "JPEG", "host.jpg"); }

void Convert(benchmark::State& state, const std::string& output) {
  const std::string command = "convert -size " + std::to_string(kWidth) + "x" + std::to_string(kHeight) +
                              " -depth 8 rgb:'" + RawFile() + "' " + output;
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("convert failed");
}

void BM_ConvertPng(benchmark::State& state) { Convert(state, "'" + (Folder() / "magick.png").string() + "'"); }
void BM_ConvertJpeg(benchmark::State& state) {
  Convert(state, "-quality " + std::to_string(kJpegNormalQuality) + " '" + (Folder() / "magick.jpg").string() + "'");
}

// Where a library's run writes: the file itself, or when `durable` a new file beside it that
// Close flushes and renames over it, as the exporter writes.
std::string WritePath(const std::string& path, bool durable) { return durable ? path + ".new" : path; }
bool Close(std::FILE* f, const std::string& path, bool durable) {
  const bool flushed = !durable || (std::fflush(f) == 0 && ::fsync(fileno(f)) == 0);
  const bool closed = std::fclose(f) == 0 && flushed;
  return closed && (!durable || std::rename(WritePath(path, durable).c_str(), path.c_str()) == 0);
}

// libpng as the exporter calls it: 8-bit RGB from the 32-bit rows, default compression and filters.
bool WritePngFile(const std::string& path, bool durable) {
  std::FILE* f = std::fopen(WritePath(path, durable).c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  bool written = false;
  if (!setjmp(png_jmpbuf(png))) {
    png_init_io(png, f);
    png_set_IHDR(png, info, kWidth, kHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_set_filler(png, 0, PNG_FILLER_BEFORE);
    for (int y = 0; y < kHeight; ++y) png_write_row(png, Argb().data() + size_t(y) * kWidth * 4);
    png_write_end(png, nullptr);
    written = true;
  }
  png_destroy_write_struct(&png, &info);
  return Close(f, path, durable) && written;
}

// libjpeg-turbo as the exporter calls it at normal quality, from the 32-bit rows.
bool WriteJpegFile(const std::string& path, bool durable) {
  std::FILE* f = std::fopen(WritePath(path, durable).c_str(), "wb");
  if (!f) return false;
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, f);
  info.image_width = kWidth;
  info.image_height = kHeight;
  info.input_components = 4;
  info.in_color_space = JCS_EXT_ARGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, kJpegNormalQuality, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row[1] = {const_cast<JSAMPROW>(Argb().data() + size_t(info.next_scanline) * kWidth * 4)};
    jpeg_write_scanlines(&info, row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return Close(f, path, durable);
}

void LibpngDirect(benchmark::State& state, bool durable) {
  for (auto _ : state)
    if (!WritePngFile((Folder() / "direct.png").string(), durable)) state.SkipWithError("libpng failed");
}
void LibjpegDirect(benchmark::State& state, bool durable) {
  for (auto _ : state)
    if (!WriteJpegFile((Folder() / "direct.jpg").string(), durable)) state.SkipWithError("libjpeg failed");
}
void BM_LibpngDirect(benchmark::State& state) { LibpngDirect(state, false); }
void BM_LibpngReplacingFile(benchmark::State& state) { LibpngDirect(state, true); }
void BM_LibjpegDirect(benchmark::State& state) { LibjpegDirect(state, false); }
void BM_LibjpegReplacingFile(benchmark::State& state) { LibjpegDirect(state, true); }

}  // namespace

BENCHMARK(BM_SavePngThroughHost)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_ConvertPng)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_LibpngDirect)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_LibpngReplacingFile)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_SaveJpegThroughHost)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_ConvertJpeg)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_LibjpegDirect)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_LibjpegReplacingFile)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

constexpr xolm::bench::Pair kPairs[] = {
    {"1920x1080 PNG: SavePicture vs ImageMagick's convert", "BM_SavePngThroughHost/min_time:2.000/real_time",
     "BM_ConvertPng/min_time:2.000/real_time", 1.0},
    {"1920x1080 PNG: SavePicture vs libpng called directly, its file replaced as the exporter does",
     "BM_SavePngThroughHost/min_time:2.000/real_time", "BM_LibpngReplacingFile/min_time:2.000/real_time", 0.9},
    {"1920x1080 PNG: SavePicture vs libpng writing over one file (no flush, no rename)",
     "BM_SavePngThroughHost/min_time:2.000/real_time", "BM_LibpngDirect/min_time:2.000/real_time", 0},
    {"1920x1080 JPEG: SavePicture vs ImageMagick's convert", "BM_SaveJpegThroughHost/min_time:2.000/real_time",
     "BM_ConvertJpeg/min_time:2.000/real_time", 1.0},
    {"1920x1080 JPEG: SavePicture vs libjpeg-turbo called directly, its file replaced as the exporter does",
     "BM_SaveJpegThroughHost/min_time:2.000/real_time", "BM_LibjpegReplacingFile/min_time:2.000/real_time", 0.9},
    {"1920x1080 JPEG: SavePicture vs libjpeg-turbo writing over one file (no flush, no rename)",
     "BM_SaveJpegThroughHost/min_time:2.000/real_time", "BM_LibjpegDirect/min_time:2.000/real_time", 0},
};
XOLM_BENCHMARK_MAIN(kPairs)
