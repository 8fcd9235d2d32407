// QTVideoTrack.AppendPicture of 60 frames of 640 x 480 through the host, into a new movie that is
// then saved, beside ffmpeg encoding the same frames from raw RGB with the same codec into a .mov
// in the same run (-f rawvideo -pix_fmt rgb24 -i - -c:v ...). The ratios printed at the end are
// ffmpeg's time over ours: 1.0 or more means we keep up.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/support/pairs.h"
#include "xolmhost/classes/dialog_responder.h"
#include "xolmhost/classes/picture.h"
#include "xolmhost/host.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 640, kHeight = 480, kFrames = 60, kRate = 30;

// Frame k: a gradient with two boxes that move, as a program drawing a picture per frame makes.
uint32_t Scene(int k, int x, int y) {
  if (x >= 40 + 8 * k && x < 200 + 8 * k && y >= 80 && y < 240) return 0xE02010;
  if (x >= 400 - 4 * k && x < 560 - 4 * k && y >= 260 && y < 420) return 0x20C040;
  return (uint32_t(x * 255 / kWidth) << 16) | (uint32_t(y * 255 / kHeight) << 8) | uint32_t(128 + x % 64);
}

const fs::path& Folder() {
  static const fs::path folder = [] {
    std::string pattern = (fs::temp_directory_path() / "kinetar-video-XXXXXX").string();
    return mkdtemp(pattern.data()) ? fs::path(pattern) : fs::temp_directory_path();
  }();
  return folder;
}

// The frames as raw RGB, the input ffmpeg reads.
const std::string& RawFrames() {
  static const std::string path = [] {
    const std::string file = (Folder() / "frames.rgb").string();
    std::ofstream out(file, std::ios::binary);
    std::string row(size_t(kWidth) * 3, '\0');
    for (int k = 0; k < kFrames; ++k)
      for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
          const uint32_t c = Scene(k, x, y);
          row[size_t(x) * 3] = char(c >> 16), row[size_t(x) * 3 + 1] = char(c >> 8), row[size_t(x) * 3 + 2] = char(c);
        }
        out.write(row.data(), std::streamsize(row.size()));
      }
    return file;
  }();
  return path;
}

void CountFrames(benchmark::State& state) { state.SetItemsProcessed(int64_t(state.iterations()) * kFrames); }

// A new movie per iteration with one video track of the codec the dialog is answered with; the
// pictures are made once, before the timed loop.
void AppendPictures(benchmark::State& state, const char* settings) {
  xolmhost::Host host;
  host.load(xolmhost::PluginPath(XOLM_PLUGIN_DIR, "kinetar"));
  std::vector<xolmhost::Object> pictures;
  for (int k = 0; k < kFrames; ++k) {
    pictures.push_back(xolmhost::NewPicture(host, kWidth, kHeight));
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) xolmhost::SetPicturePixel(pictures.back(), x, y, Scene(k, x, y));
  }
  xolmhost::SetDialogResponse(host, true, settings);
  const std::string path = (Folder() / "ours.mov").string();
  bool complete = true;
  for (auto _ : state) {
    xolmhost::Object movie = host.invoke(host.folderItem(path), "CreateMovie").obj();
    xolmhost::Object track = host.invoke(movie, "NewVideoTrack", {kWidth, kHeight, kRate}).obj();
    complete = complete && host.invoke(track, "SelectCompressionSettings").b();
    for (const xolmhost::Object& picture : pictures) host.invoke(track, "AppendPicture", {picture});
    complete = complete && host.get(track, "TimeDuration").i() == kFrames;
  }
  CountFrames(state);
  if (!complete) state.SkipWithError("a frame was not added");
}

void FfmpegEncode(benchmark::State& state, const char* codec) {
  const std::string command = "ffmpeg -v error -y -f rawvideo -pix_fmt rgb24 -s 640x480 -r 30 -i - " +
                              std::string(codec) + " '" + (Folder() / "ffmpeg.mov").string() +
                              "' < '" + RawFrames() + "'";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("ffmpeg failed");
  CountFrames(state);
}

}  // namespace

BENCHMARK_CAPTURE(AppendPictures, raw24, "codec=raw depth=24")->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK_CAPTURE(FfmpegEncode, raw24, "-c:v rawvideo -pix_fmt rgb24")->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK_CAPTURE(AppendPictures, jpeg, "codec=jpeg depth=24 quality=512")->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK_CAPTURE(FfmpegEncode, jpeg, "-c:v mjpeg -q:v 4")->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK_CAPTURE(AppendPictures, png, "codec=png depth=24")->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK_CAPTURE(FfmpegEncode, png, "-c:v png -pix_fmt rgb24")->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK_CAPTURE(AppendPictures, avc1, "codec=avc1 depth=24 quality=512 keyframes=30")->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK_CAPTURE(FfmpegEncode, avc1, "-c:v libx264 -pix_fmt yuv420p -g 30")->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

constexpr xolm::bench::Pair kPairs[] = {
    {"60 frames 640x480 raw 24-bit: AppendPicture vs ffmpeg from raw RGB",
     "AppendPictures/raw24/min_time:2.000/real_time", "FfmpegEncode/raw24/min_time:2.000/real_time", 1.0},
    {"60 frames 640x480 JPEG, normal quality: AppendPicture vs ffmpeg from raw RGB",
     "AppendPictures/jpeg/min_time:2.000/real_time", "FfmpegEncode/jpeg/min_time:2.000/real_time", 1.0},
    {"60 frames 640x480 PNG: AppendPicture vs ffmpeg from raw RGB",
     "AppendPictures/png/min_time:2.000/real_time", "FfmpegEncode/png/min_time:2.000/real_time", 1.0},
    {"60 frames 640x480 H.264: AppendPicture vs ffmpeg from raw RGB",
     "AppendPictures/avc1/min_time:2.000/real_time", "FfmpegEncode/avc1/min_time:2.000/real_time", 1.0},
};
XOLM_BENCHMARK_MAIN(kPairs)
