// A walk over every sample of a movie with FindNextSample, called through the reference host,
// beside two ways of counting the same file's samples from outside: a plain read of the whole
// file, and ffprobe -count_packets. Walks of 10,000 and 100,000 samples show the cost per step;
// the same walk made directly through the media library shows what the host's calls add.
// Opening a movie and releasing it unchanged (which writes nothing), and opening it, changing it
// and saving it, stand beside the same plain read of the file.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/support/pairs.h"
#include "qtlayer/dispatch.h"
#include "xolmhost/host.h"
#include "xolmhost/classes/movie_player.h"

extern "C" const QTDispatchTable* theQuickTimeDispatcher();

namespace {

namespace fs = std::filesystem;

// One movie file per sample count, written once through the media library's routines: a video
// track of `count` 48-byte key frames, 20 units each.
std::string MovieWith(int count) {
  static const fs::path dir = [] {
    std::string pattern = (fs::temp_directory_path() / "kinetar-bench-XXXXXX").string();
    return fs::path(mkdtemp(pattern.data()) ? pattern : fs::temp_directory_path().string());
  }();
  const std::string path = (dir / ("walk" + std::to_string(count) + ".mov")).string();
  if (fs::exists(path)) return path;
  const QTDispatchTable& qt = *theQuickTimeDispatcher();
  FSSpec spec;
  qt.NativePathNameToFSSpec(path.c_str(), &spec, 0);
  int16_t file = 0;
  Movie movie = nullptr;
  qt.CreateMovieFile(&spec, 0, 0, createMovieFileDeleteCurFile | newMovieActive, &file, &movie);
  Track track = qt.NewMovieTrack(movie, 4 << 16, 4 << 16, 0);
  Media media = qt.NewTrackMedia(track, VideoMediaType, 600, nullptr, 0);
  qt.BeginMediaEdits(media);
  ImageDescription image{};
  image.idSize = sizeof image;
  image.cType = QTL_FOUR_CC('r', 'a', 'w', ' ');
  image.dataRefIndex = 1;
  image.width = image.height = 4;
  image.frameCount = 1;
  image.depth = 24;
  image.clutID = -1;
  Handle description = nullptr;
  qt.PtrToHand(&image, &description, sizeof image);
  const uint32_t bytes = 48u * static_cast<uint32_t>(count);
  Handle data = qt.NewHandleClear(static_cast<Size>(bytes));
  qt.AddMediaSample(media, data, 0, bytes, 20, reinterpret_cast<SampleDescriptionHandle>(description),
                    count, 0, nullptr);
  qt.DisposeHandle(data);
  qt.DisposeHandle(description);
  qt.EndMediaEdits(media);
  qt.InsertMediaIntoTrack(track, -1, 0, qt.GetMediaDuration(media), 0x10000);
  int16_t resourceId = 0;
  qt.AddMovieResource(movie, file, &resourceId, nullptr);
  qt.DisposeMovie(movie);
  qt.CloseMovieFile(file);
  return path;
}

void BM_FindNextSampleWalk(benchmark::State& state) {
  const std::string path = MovieWith(static_cast<int>(state.range(0)));
  xolmhost::Host host;
  host.load(xolmhost::PluginPath(XOLM_PLUGIN_DIR, "kinetar"));
  xolmhost::Object movie = host.invoke(host.folderItem(path), "OpenEditableMovie").obj();
  xolmhost::Object track = host.invoke(movie, "Track", {1}).obj();
  int64_t steps = 0;
  for (auto _ : state) {
    host.invoke(track, "FindFirstSample");
    while (!host.get(movie, "EOF").b()) {
      host.invoke(track, "FindNextSample");
      ++steps;
    }
  }
  if (steps != int64_t(state.iterations()) * state.range(0))
    state.SkipWithError("the walk did not visit every sample");
  state.SetItemsProcessed(steps);
}

// The same walk straight through the media library, without the host's calls around each step.
void BM_NextInterestingTimeDirect(benchmark::State& state) {
  const std::string path = MovieWith(static_cast<int>(state.range(0)));
  const QTDispatchTable& qt = *theQuickTimeDispatcher();
  FSSpec spec;
  qt.NativePathNameToFSSpec(path.c_str(), &spec, 0);
  int16_t file = 0, resourceId = 0;
  Movie movie = nullptr;
  qt.OpenMovieFile(&spec, &file, fsRdPerm);
  qt.NewMovieFromFile(&movie, file, &resourceId, nullptr, newMovieActive, nullptr);
  Track track = qt.GetMovieIndTrack(movie, 1);
  const TimeValue end = qt.GetMovieDuration(movie);
  int64_t steps = 0;
  for (auto _ : state) {
    for (TimeValue time = 0; time < end; ++steps) {
      TimeValue next = end;
      qt.GetTrackNextInterestingTime(track, nextTimeStep, time, 0x10000, &next, nullptr);
      time = next;
    }
  }
  qt.DisposeMovie(movie);
  qt.CloseMovieFile(file);
  state.SetItemsProcessed(steps);
}

// Opens the movie file, reads its movie, lets `change` act on it, saves it and closes the file.
template <typename Change>
void OpenSaveAndClose(const std::string& path, Change&& change) {
  const QTDispatchTable& qt = *theQuickTimeDispatcher();
  FSSpec spec;
  qt.NativePathNameToFSSpec(path.c_str(), &spec, 0);
  int16_t file = 0, resourceId = 0;
  Movie movie = nullptr;
  qt.OpenMovieFile(&spec, &file, fsRdPerm);
  qt.NewMovieFromFile(&movie, file, &resourceId, nullptr, newMovieActive, nullptr);
  change(qt, movie);
  qt.UpdateMovieResource(movie, file, resourceId, nullptr);
  qt.DisposeMovie(movie);
  qt.CloseMovieFile(file);
}

void BM_OpenAndReleaseUnchanged(benchmark::State& state) {
  const std::string path = MovieWith(static_cast<int>(state.range(0)));
  for (auto _ : state) OpenSaveAndClose(path, [](const QTDispatchTable&, Movie) {});
  state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_OpenChangeAndSave(benchmark::State& state) {
  const std::string path = MovieWith(static_cast<int>(state.range(0)));
  TimeValue poster = 0;
  for (auto _ : state) {
    poster = 20 - poster;  // a change every time, of the same size
    OpenSaveAndClose(path, [&](const QTDispatchTable& qt, Movie movie) {
      qt.SetMoviePosterTime(movie, poster);
    });
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_PlainFileRead(benchmark::State& state) {
  const std::string path = MovieWith(static_cast<int>(state.range(0)));
  std::vector<char> buffer(1 << 16);
  for (auto _ : state) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    size_t total = 0, n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), f)) > 0) total += n;
    std::fclose(f);
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_FfprobeCountPackets(benchmark::State& state) {
  const std::string path = MovieWith(static_cast<int>(state.range(0)));
  const std::string command =
      "ffprobe -v error -count_packets -select_streams v:0 -show_entries stream=nb_read_packets "
      "-of csv=p=0 '" + path + "'";
  for (auto _ : state) {
    std::FILE* pipe = popen(command.c_str(), "r");
    char answer[64] = {};
    const size_t n = std::fread(answer, 1, sizeof answer - 1, pipe);
    pclose(pipe);
    if (std::strtol(answer, nullptr, 10) != state.range(0) || n == 0)
      state.SkipWithError("ffprobe miscounted");
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

}  // namespace

BENCHMARK(BM_FindNextSampleWalk)->ArgName("samples")->Arg(10000)->Arg(100000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NextInterestingTimeDirect)->ArgName("samples")->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenAndReleaseUnchanged)->ArgName("samples")->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenChangeAndSave)->ArgName("samples")->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainFileRead)->ArgName("samples")->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FfprobeCountPackets)->ArgName("samples")->Arg(100000)->Unit(benchmark::kMillisecond)
    ->UseRealTime();

constexpr xolm::bench::Pair kPairs[] = {
    {"walk 100,000 samples vs ffprobe -count_packets", "BM_FindNextSampleWalk/samples:100000",
     "BM_FfprobeCountPackets/samples:100000/real_time", 0},
    {"walk 100,000 samples: host vs direct", "BM_FindNextSampleWalk/samples:100000",
     "BM_NextInterestingTimeDirect/samples:100000", 0},
    {"open and release unchanged vs a plain read of the file",
     "BM_OpenAndReleaseUnchanged/samples:100000", "BM_PlainFileRead/samples:100000", 0},
    {"open, change and save vs a plain read of the file", "BM_OpenChangeAndSave/samples:100000",
     "BM_PlainFileRead/samples:100000", 0},
};
XOLM_BENCHMARK_MAIN(kPairs)
