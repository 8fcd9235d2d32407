// The pictures of 300 successive frames of a 640 x 480 H.264 movie (ffmpeg's, with B-frames),
// taken one by one through the host and straight from the media library, beside ffmpeg decoding
// the same 300 frames to raw RGB in the same run. The ratios printed at the end are ffmpeg's time
// over ours: 1.0 or more means we keep up.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "qtlayer/dispatch.h"
#include "xolmhost/host.h"

extern "C" const QTDispatchTable* theQuickTimeDispatcher();

namespace {

namespace fs = std::filesystem;

constexpr int kFrames = 300;
constexpr int kRate = 25;

const std::string& MoviePath() {
  static const std::string path = [] {
    std::string pattern = (fs::temp_directory_path() / "kinetar-frames-XXXXXX").string();
    const fs::path dir = mkdtemp(pattern.data()) ? pattern : fs::temp_directory_path().string();
    const std::string movie = (dir / "h264-640x480.mov").string();
    const std::string command = "ffmpeg -v error -y -f lavfi -i testsrc2=size=640x480:rate=25 -frames:v " +
                                std::to_string(kFrames) + " -c:v libx264 -pix_fmt yuv420p '" + movie + "'";
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "ffmpeg could not make %s\n", movie.c_str());
    return movie;
  }();
  return path;
}

// Seconds per iteration of each side, for the ratios.
double hostSeconds = 0, directSeconds = 0, ffmpegSeconds = 0;

template <typename Body>
void Timed(benchmark::State& state, double& seconds, Body body) {
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) body();
  seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
            static_cast<double>(state.iterations());
  state.SetItemsProcessed(int64_t(state.iterations()) * kFrames);
}

// EditableMovie.Picture at each frame in turn, as a host program reads it.
void BM_PictureWalkThroughHost(benchmark::State& state) {
  xolmhost::Host host;
  host.load(xolmhost::PluginPath(XOLM_PLUGIN_DIR, "kinetar"));
  xolmhost::Object movie = host.invoke(host.folderItem(MoviePath()), "OpenEditableMovie").obj();
  bool complete = true;
  Timed(state, hostSeconds, [&] {
    for (int k = 0; k < kFrames; ++k) {
      host.set(movie, "Position", (k + 0.5) / kRate);
      complete = complete && !host.get(movie, "Picture").obj().isNil();
    }
  });
  if (!complete) state.SkipWithError("a frame had no picture");
}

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
  Timed(state, directSeconds, [&] {
    for (int k = 0; k < kFrames; ++k) {
      PicHandle picture = qt.GetMoviePict(movie, static_cast<TimeValue>((2 * k + 1) * scale / (2 * kRate)));
      complete = complete && picture != nullptr;
      qt.KillPicture(picture);
    }
  });
  if (!complete) state.SkipWithError("a frame had no picture");
  qt.DisposeMovie(movie);
  qt.CloseMovieFile(file);
}

void BM_FfmpegRawDecode(benchmark::State& state) {
  const std::string command = "ffmpeg -v error -i '" + MoviePath() + "' -frames:v " +
                              std::to_string(kFrames) +
                              " -f rawvideo -pix_fmt rgb24 -y /dev/null";
  Timed(state, ffmpegSeconds, [&] {
    if (std::system(command.c_str()) != 0) state.SkipWithError("ffmpeg failed");
  });
}

}  // namespace

BENCHMARK(BM_PictureWalkThroughHost)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_GetMoviePictWalk)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_FfmpegRawDecode)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  if (ffmpegSeconds > 0 && hostSeconds > 0)
    std::printf("300 frames 640x480 H.264: ffmpeg / EditableMovie.Picture = %.2f\n",
                ffmpegSeconds / hostSeconds);
  if (ffmpegSeconds > 0 && directSeconds > 0)
    std::printf("300 frames 640x480 H.264: ffmpeg / GetMoviePict = %.2f\n", ffmpegSeconds / directSeconds);
  benchmark::Shutdown();
}
