// The pictures of 300 successive frames of 640 x 480 and 1920 x 1080 H.264 movies (ffmpeg's, with
// B-frames), taken one by one through the host and straight from the media library, beside ffmpeg
// decoding the same 300 frames to raw RGB in the same run. The ratios printed at the end are
// ffmpeg's time over ours: 1.0 or more means we keep up. Each timed walk asks for frames 0 to 299
// in turn: the first restarts the decoder at the movie's first sync sample, the others go on from
// there. The same frames walked backward, from 299 to 0, beside the forward walk: a ratio of 0.5
// or more means a step back costs at most twice a step forward.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/support/pairs.h"
#include "qtlayer/dispatch.h"
#include "xolmhost/host.h"

extern "C" const QTDispatchTable* theQuickTimeDispatcher();

namespace {

namespace fs = std::filesystem;

constexpr int kFrames = 300;
constexpr int kRate = 25;

// ffmpeg's movie of 300 frames at `size`, made once per run.
std::string MakeMovie(const std::string& size) {
  std::string pattern = (fs::temp_directory_path() / "kinetar-frames-XXXXXX").string();
  const fs::path dir = mkdtemp(pattern.data()) ? pattern : fs::temp_directory_path().string();
  const std::string movie = (dir / ("h264-" + size + ".mov")).string();
  const std::string command = "ffmpeg -v error -y -f lavfi -i testsrc2=size=" + size + ":rate=25 -frames:v " +
                              std::to_string(kFrames) + " -c:v libx264 -pix_fmt yuv420p '" + movie + "'";
  if (std::system(command.c_str()) != 0) std::fprintf(stderr, "ffmpeg could not make %s\n", movie.c_str());
  return movie;
}

const std::string& MoviePath() {
  static const std::string path = MakeMovie("640x480");
  return path;
}
const std::string& HdMoviePath() {
  static const std::string path = MakeMovie("1920x1080");
  return path;
}

void CountFrames(benchmark::State& state) { state.SetItemsProcessed(int64_t(state.iterations()) * kFrames); }

// EditableMovie.Picture at each frame in turn, forward or backward, as a host program reads it.
void WalkThroughHost(benchmark::State& state, const std::string& path, bool backward) {
  xolmhost::Host host;
  host.load(xolmhost::PluginPath(XOLM_PLUGIN_DIR, "kinetar"));
  xolmhost::Object movie = host.invoke(host.folderItem(path), "OpenEditableMovie").obj();
  bool complete = true;
  for (auto _ : state) {
    for (int i = 0; i < kFrames; ++i) {
      const int k = backward ? kFrames - 1 - i : i;
      host.set(movie, "Position", (k + 0.5) / kRate);
      complete = complete && !host.get(movie, "Picture").obj().isNil();
    }
  }
  CountFrames(state);
  if (!complete) state.SkipWithError("a frame had no picture");
}

void BM_PictureWalkThroughHost(benchmark::State& state) { WalkThroughHost(state, MoviePath(), false); }
void BM_PictureWalkBackward(benchmark::State& state) { WalkThroughHost(state, MoviePath(), true); }
void BM_PictureWalk1080p(benchmark::State& state) { WalkThroughHost(state, HdMoviePath(), false); }

// The media library's GetMoviePict alone, without the host picture around it.
void BM_GetMoviePictWalk(benchmark::State& state) {
  const QTDispatchTable& qt = *theQuickTimeDispatcher();
  FSSpec spec;
  qt.NativePathNameToFSSpec(MoviePath().c_str(), &spec, 0);
  int16_t file = 0, resourceId = 0;
  Movie movie = nullptr;
  qt.OpenMovieFile(&spec, &file, fsRdPerm);
  qt.NewMovieFromFile(&movie, file, &resourceId, nullptr, newMovieActive, nullptr);
  const int64_t scale = qt.GetMovieTimeScale(movie);
  bool complete = true;
  for (auto _ : state) {
    for (int k = 0; k < kFrames; ++k) {
      const auto time = static_cast<TimeValue>((2 * k + 1) * scale / (2 * kRate));
      PicHandle picture = qt.GetMoviePict(movie, time);
      complete = complete && picture != nullptr;
      qt.KillPicture(picture);
    }
  }
  CountFrames(state);
  if (!complete) state.SkipWithError("a frame had no picture");
  qt.DisposeMovie(movie);
  qt.CloseMovieFile(file);
}

void FfmpegRawDecode(benchmark::State& state, const std::string& path) {
  const std::string command = "ffmpeg -v error -i '" + path + "' -frames:v " + std::to_string(kFrames) +
                              " -f rawvideo -pix_fmt rgb24 -y /dev/null";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("ffmpeg failed");
  CountFrames(state);
}

void BM_FfmpegRawDecode(benchmark::State& state) { FfmpegRawDecode(state, MoviePath()); }
void BM_FfmpegRawDecode1080p(benchmark::State& state) { FfmpegRawDecode(state, HdMoviePath()); }

}  // namespace

BENCHMARK(BM_PictureWalkThroughHost)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_GetMoviePictWalk)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_FfmpegRawDecode)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_PictureWalkBackward)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_PictureWalk1080p)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_FfmpegRawDecode1080p)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

constexpr xolm::bench::Pair kPairs[] = {
    {"300 frames 640x480 H.264: EditableMovie.Picture vs ffmpeg to raw RGB",
     "BM_PictureWalkThroughHost/min_time:3.000/real_time", "BM_FfmpegRawDecode/min_time:3.000/real_time", 1.0},
    {"300 frames 640x480 H.264: GetMoviePict vs ffmpeg to raw RGB",
     "BM_GetMoviePictWalk/min_time:3.000/real_time", "BM_FfmpegRawDecode/min_time:3.000/real_time", 1.0},
    {"300 frames 640x480 H.264: EditableMovie.Picture backward vs forward",
     "BM_PictureWalkBackward/min_time:3.000/real_time", "BM_PictureWalkThroughHost/min_time:3.000/real_time", 0.5},
    {"300 frames 1920x1080 H.264: EditableMovie.Picture vs ffmpeg to raw RGB",
     "BM_PictureWalk1080p/min_time:3.000/real_time", "BM_FfmpegRawDecode1080p/min_time:3.000/real_time", 1.0},
};
XOLM_BENCHMARK_MAIN(kPairs)
