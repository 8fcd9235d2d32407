// 100 frames of 1280 x 720 transitions rendered through the host (Frame, then Image, as a host
// program reads them): the cross dissolve, wipe 1 (a bar from the left) and wipe 119 (a circle),
// beside ffmpeg's xfade filter making the same 100 frames (fade, wipeleft, circleopen) to raw RGB
// in the same run. The ratios printed at the end are ffmpeg's time over ours: 1.0 or more means
// we keep up.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "bench/support/pairs.h"
#include "xolmhost/classes/picture.h"
#include "xolmhost/host.h"

namespace {

constexpr int kFrames = 100;
constexpr int kWidth = 1280, kHeight = 720;

xolmhost::Object Filled(xolmhost::Host& host, uint32_t rgb) {
  xolmhost::Object pic = xolmhost::NewPicture(host, kWidth, kHeight);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) xolmhost::SetPicturePixel(pic, x, y, rgb ^ static_cast<uint32_t>(x + y));
  return pic;
}

// Every frame of a transition of kFrames frames, the last one being the second picture.
void RenderThroughHost(benchmark::State& state, int wipe) {
  xolmhost::Host host;
  host.load(xolmhost::PluginPath(XOLM_PLUGIN_DIR, "kinetar"));
  const xolmhost::Object a = Filled(host, 0xFF0000), b = Filled(host, 0x0000FF);
  const xolmhost::Object effect =
      wipe == 0 ? host.call("GetQTCrossFadeEffect").obj() : host.call("GetQTSMPTEEffect", {wipe}).obj();
  const xolmhost::Object sequence = host.create("QTEffectSequence", {effect, a, b, kFrames - 1});
  bool complete = true;
  for (auto _ : state)
    for (int k = 0; k < kFrames; ++k) {
      host.set(sequence, "Frame", k);
      complete = complete && !host.get(sequence, "Image").obj().isNil();
    }
  state.SetItemsProcessed(int64_t(state.iterations()) * kFrames);
  if (!complete) state.SkipWithError("a frame had no picture");
}

void BM_DissolveThroughHost(benchmark::State& state) { RenderThroughHost(state, 0); }
void BM_Wipe1ThroughHost(benchmark::State& state) { RenderThroughHost(state, 1); }
void BM_Wipe119ThroughHost(benchmark::State& state) { RenderThroughHost(state, 119); }

void FfmpegXfade(benchmark::State& state, const char* transition) {
  const std::string size = std::to_string(kWidth) + "x" + std::to_string(kHeight);
  const std::string command =
      "ffmpeg -v error -f lavfi -i color=c=red:s=" + size + ":r=25:d=4 -f lavfi -i color=c=blue:s=" + size +
      ":r=25:d=4 -filter_complex '[0][1]xfade=transition=" + transition +
      ":duration=4:offset=0,format=rgb24' -frames:v " + std::to_string(kFrames) + " -f rawvideo -y /dev/null";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("ffmpeg failed");
  state.SetItemsProcessed(int64_t(state.iterations()) * kFrames);
}

void BM_FfmpegFade(benchmark::State& state) { FfmpegXfade(state, "fade"); }
void BM_FfmpegWipeLeft(benchmark::State& state) { FfmpegXfade(state, "wipeleft"); }
void BM_FfmpegCircleOpen(benchmark::State& state) { FfmpegXfade(state, "circleopen"); }

}  // namespace

BENCHMARK(BM_DissolveThroughHost)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_Wipe1ThroughHost)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_Wipe119ThroughHost)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_FfmpegFade)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_FfmpegWipeLeft)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_FfmpegCircleOpen)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

constexpr xolm::bench::Pair kPairs[] = {
    {"100 frames 1280x720 cross dissolve: Frame + Image vs ffmpeg xfade fade to raw RGB",
     "BM_DissolveThroughHost/min_time:3.000/real_time", "BM_FfmpegFade/min_time:3.000/real_time", 1.0},
    {"100 frames 1280x720 wipe 1: Frame + Image vs ffmpeg xfade wipeleft to raw RGB",
     "BM_Wipe1ThroughHost/min_time:3.000/real_time", "BM_FfmpegWipeLeft/min_time:3.000/real_time", 1.0},
    {"100 frames 1280x720 wipe 119: Frame + Image vs ffmpeg xfade circleopen to raw RGB",
     "BM_Wipe119ThroughHost/min_time:3.000/real_time", "BM_FfmpegCircleOpen/min_time:3.000/real_time", 1.0},
};
XOLM_BENCHMARK_MAIN(kPairs)
