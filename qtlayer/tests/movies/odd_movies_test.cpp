// Whatever movie the reader accepts, the routines work on it without crashing or hanging:
// the seed files of the reader's fuzz target and damaged copies of one of our own movies are
// opened, walked, measured, read and saved back through the table.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "qtlayer/tests/api_fixture.h"

namespace qtl::testing {
namespace {

namespace fs = std::filesystem;

class OddMoviesTest : public ApiTest {
 protected:
  // Opens `path` and, when it holds a movie, uses every track the way kinetar does.
  void Exercise(const std::string& path) {
    FSSpec spec{};
    ASSERT_EQ(qt.NativePathNameToFSSpec(path.c_str(), &spec, 0), noErr);
    int16_t refNum = 0;
    ASSERT_EQ(qt.OpenMovieFile(&spec, &refNum, fsRdPerm), noErr);
    Movie movie = nullptr;
    if (qt.NewMovieFromFile(&movie, refNum, nullptr, nullptr, newMovieActive, nullptr) == noErr) {
      const TimeValue duration = qt.GetMovieDuration(movie);
      qt.GetMovieDataSize(movie, 0, duration);
      for (int32_t i = 1; i <= qt.GetMovieTrackCount(movie); ++i) Walk(qt.GetMovieIndTrack(movie, i));
      Handle h = qt.NewHandle(0);
      qt.GetUserData(qt.GetMovieUserData(movie), h, QTL_FOUR_CC(0xA9, 'n', 'a', 'm'), 1);
      qt.GetUserDataText(qt.GetMovieUserData(movie), h, QTL_FOUR_CC(0xA9, 'n', 'a', 'm'), 1, 0);
      qt.DisposeHandle(h);
      qt.UpdateMovieResource(movie, refNum, -1, nullptr);
      qt.DisposeMovie(movie);
    }
    EXPECT_EQ(qt.CloseMovieFile(refNum), noErr);
  }

  void Walk(Track track) {
    qt.GetTrackDuration(track);
    qt.GetTrackOffset(track);
    Media media = qt.GetTrackMedia(track);
    qt.GetMediaDuration(media);
    qt.GetMediaHandlerDescription(media, nullptr, nullptr, nullptr);
    for (const int16_t flags : {nextTimeMediaSample, nextTimeSyncSample}) {
      TimeValue at = 0;
      int16_t search = static_cast<int16_t>(flags | nextTimeEdgeOK);
      for (int steps = 0; steps < 20000; ++steps) {
        TimeValue next = at;
        qt.GetTrackNextInterestingTime(track, search, at, 0x10000, &next, nullptr);
        if (next == at && steps > 0) break;
        ASSERT_TRUE(steps == 0 || next > at) << "walk went back from " << at << " to " << next;
        qt.GetTrackDataSize(track, at, 1);
        TimeValue mediaTime = qt.TrackTimeToMediaTime(next, track);
        Handle h = qt.NewHandle(0);
        qt.GetMediaSample(media, h, 1 << 20, nullptr, mediaTime, nullptr, nullptr, nullptr,
                          nullptr, 1, nullptr, nullptr);
        qt.DisposeHandle(h);
        if (next == at) break;
        at = next;
        search = flags;
      }
    }
  }
};

TEST_F(OddMoviesTest, SeedFilesOfTheReader) {
  const fs::path corpus = fs::path(XOLM_SOURCE_DIR) / "qtlayer/fuzz/corpus";
  ASSERT_TRUE(fs::is_directory(corpus));
  for (const auto& entry : fs::directory_iterator(corpus)) {
    SCOPED_TRACE(entry.path().filename().string());
    const fs::path copy = dir / entry.path().filename();
    fs::copy_file(entry.path(), copy);
    Exercise(copy.string());
  }
}

TEST_F(OddMoviesTest, DamagedCopiesOfOurOwnMovie) {
  MadeMovie made = CreateVideoMovie("good.mov", 600, {{10, true, "aaaa"}, {20, false, "bbbbbb"},
                                                      {0, true, "c"}, {30, true, "dd"}});
  qt.SetTrackOffset(made.track, 5);
  ASSERT_EQ(qt.InsertMediaIntoTrack(made.track, -1, 10, 30, 0x8000), noErr);
  Handle title = HandleWith("odd");
  qt.AddUserDataText(qt.GetMovieUserData(made.movie), title, QTL_FOUR_CC(0xA9, 'n', 'a', 'm'), 1, 0);
  qt.DisposeHandle(title);
  SaveAndClose(made);
  Exercise(PathOf("good.mov"));

  std::ifstream in(PathOf("good.mov"), std::ios::binary);
  const std::string good(std::istreambuf_iterator<char>(in), {});
  std::mt19937 random(8);
  for (int round = 0; round < 1000; ++round) {
    std::string damaged = good;
    const int changes = 1 + static_cast<int>(random() % 4);
    for (int i = 0; i < changes; ++i) {
      const size_t at = random() % damaged.size();
      // Mostly bytes of the numbers that matter: set them to extremes or nudge them.
      const uint8_t values[] = {0x00, 0xFF, 0x7F, 0x80, 0x01};
      damaged[at] = static_cast<char>(random() % 2 ? values[random() % 5] : damaged[at] + 1);
    }
    const std::string path = PathOf("damaged.mov");
    { std::ofstream(path, std::ios::binary | std::ios::trunc) << damaged; }
    SCOPED_TRACE(round);
    Exercise(path);
  }
}

}  // namespace
}  // namespace qtl::testing
