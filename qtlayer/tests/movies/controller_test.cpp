// The host's movie start, version query and movie controllers through the routine table.
#include "qtlayer/tests/api_fixture.h"

namespace qtl::testing {
namespace {

using ControllerTest = ApiTest;

TEST_F(ControllerTest, StartAndVersion) {
  EXPECT_EQ(qt.EnterMovies(), noErr);
  int32_t version = 0;
  ASSERT_EQ(qt.Gestalt(gestaltQuickTime, &version), noErr);
  EXPECT_GE(static_cast<uint32_t>(version), 0x03000000u);
  int32_t untouched = 42;
  EXPECT_EQ(qt.Gestalt(QTL_FOUR_CC('n', 'o', 'p', 'e'), &untouched), gestaltUndefSelectorErr);
  EXPECT_EQ(untouched, 42);
}

TEST_F(ControllerTest, AControllerOnAFileMovesWithinItsMovie) {
  SaveAndClose(CreateVideoMovie("player.mov", 600, {{300}, {300}}));
  MovieController mc = nullptr;
  ASSERT_EQ(qt.OpenMovieController(PathOf("player.mov").c_str(), &mc), noErr);
  Movie movie = qt.MCGetIndMovie(mc, 0);
  ASSERT_NE(movie, nullptr);
  EXPECT_EQ(qt.MCGetIndMovie(mc, 1), nullptr);
  EXPECT_EQ(qt.GetMovieDuration(movie), 600);
  TimeScale scale = 1000;
  EXPECT_EQ(qt.MCGetCurrentTime(mc, &scale), 0);
  EXPECT_EQ(scale, 600);

  struct Case {
    int64_t value;
    TimeScale scale;
    TimeValue expected;  // movie units
  };
  const Case cases[] = {{250, 600, 250}, {1, 2, 300}, {5000000000LL, 600, 600}, {-7, 600, 0}};
  for (const Case& c : cases) {
    TimeRecord record{};
    record.value.lo = static_cast<uint32_t>(c.value);
    record.value.hi = static_cast<int32_t>(c.value >> 32);
    record.scale = c.scale;
    record.base = qt.GetMovieTimeBase(movie);
    EXPECT_EQ(qt.MCDoAction(mc, mcActionGoToTime, &record), noErr);
    EXPECT_EQ(qt.MCGetCurrentTime(mc, &scale), c.expected) << c.value << "/" << c.scale;
  }
  EXPECT_EQ(qt.MCDoAction(mc, mcActionGoToTime, nullptr), paramErr);
  // Playing records the rate; no clock moves the time.
  EXPECT_EQ(qt.MCDoAction(mc, mcActionPlay, reinterpret_cast<void*>(intptr_t{0x20000})), noErr);
  Fixed rate = 0;
  EXPECT_EQ(qt.MCDoAction(mc, mcActionGetPlayRate, &rate), noErr);
  EXPECT_EQ(rate, 0x20000);
  EXPECT_EQ(qt.GetTimeBaseRate(qt.GetMovieTimeBase(movie)), 0x20000);
  EXPECT_EQ(qt.MCDoAction(mc, 999, nullptr), badComponentSelector);
  qt.DisposeMovieController(mc);  // disposes of the movie and closes the file
  EXPECT_EQ(qt.GetMovieDuration(movie), 0);
  EXPECT_EQ(qt.GetMoviesError(), invalidMovie);

  EXPECT_EQ(qt.OpenMovieController(PathOf("absent.mov").c_str(), &mc), fnfErr);
  EXPECT_EQ(mc, nullptr);
}

TEST_F(ControllerTest, AControllerOnAMovieDoesNotOwnIt) {
  MadeMovie made = CreateVideoMovie("own.mov", 600, {{60}});
  MovieController mc = qt.NewMovieController(made.movie, nullptr, 0);
  ASSERT_NE(mc, nullptr);
  EXPECT_EQ(qt.MCGetIndMovie(mc, 0), made.movie);
  qt.DisposeMovieController(mc);
  EXPECT_EQ(qt.GetMovieDuration(made.movie), 60);
  mc = qt.NewMovieController(made.movie, nullptr, 0);
  SaveAndClose(made);
  // Its movie gone, the controller has none and reports time 0.
  EXPECT_EQ(qt.MCGetIndMovie(mc, 0), nullptr);
  TimeScale scale = 1000;
  EXPECT_EQ(qt.MCGetCurrentTime(mc, &scale), 0);
  EXPECT_EQ(scale, 1000);
  qt.DisposeMovieController(mc);
  EXPECT_EQ(qt.MCGetCurrentTime(nullptr, &scale), 0);
}

}  // namespace
}  // namespace qtl::testing
