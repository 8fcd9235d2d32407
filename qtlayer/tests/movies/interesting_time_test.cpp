// GetTrackNextInterestingTime through the routine table: sample, step and key-frame walks,
// mapped through edit lists and between time scales, and the "no further time" answer.
#include <vector>

#include "qtlayer/tests/api_fixture.h"

namespace qtl::testing {
namespace {

constexpr int16_t kFirstSample = nextTimeMediaSample | nextTimeEdgeOK;
constexpr int16_t kFirstKeyFrame = nextTimeSyncSample | nextTimeEdgeOK;

class InterestingTimeTest : public ApiTest {
 protected:
  // Every time a walk visits: the first search from 0 with `first`, then `next` from each answer,
  // until a search writes nothing (the preset stays). Fails on an error or a stalled walk.
  std::vector<TimeValue> Walk(Track track, int16_t first, int16_t next) {
    std::vector<TimeValue> times;
    TimeValue at = 0;
    int16_t flags = first;
    for (;;) {
      const TimeValue preset = -12345;
      TimeValue answer = preset;
      qt.GetTrackNextInterestingTime(track, flags, at, 0x10000, &answer, nullptr);
      EXPECT_EQ(qt.GetMoviesError(), noErr);
      if (answer == preset) return times;
      if (!times.empty() && answer <= times.back()) {
        ADD_FAILURE() << "walk stalled at " << answer;
        return times;
      }
      times.push_back(answer);
      at = answer;
      flags = next;
    }
  }

  void TearDown() override {
    for (const MadeMovie& made : made_) SaveAndClose(made);
    ApiTest::TearDown();
  }

  MadeMovie Make(TimeScale mediaScale, const std::vector<TestSample>& samples) {
    made_.push_back(CreateVideoMovie("walk" + std::to_string(made_.size()) + ".mov", mediaScale, samples));
    return made_.back();
  }

 private:
  std::vector<MadeMovie> made_;
};

TEST_F(InterestingTimeTest, SampleAndKeyFrameWalksVisitEverySampleOnce) {
  const MadeMovie made = Make(600, {{10, true}, {20, false}, {30, false}, {15, true}, {25, false}});
  EXPECT_EQ(Walk(made.track, kFirstSample, nextTimeMediaSample), (std::vector<TimeValue>{0, 10, 30, 60, 75}));
  EXPECT_EQ(Walk(made.track, kFirstSample, nextTimeStep), (std::vector<TimeValue>{0, 10, 30, 60, 75}));
  EXPECT_EQ(Walk(made.track, kFirstKeyFrame, nextTimeSyncSample), (std::vector<TimeValue>{0, 60}));

  // Without nextTimeEdgeOK a sample that starts exactly at the time is not "next".
  TimeValue answer = -1, duration = -1;
  qt.GetTrackNextInterestingTime(made.track, nextTimeMediaSample, 0, 0x10000, &answer, &duration);
  EXPECT_EQ(answer, 10);
  EXPECT_EQ(duration, 20);
  // From inside a sample, the next one.
  qt.GetTrackNextInterestingTime(made.track, nextTimeMediaSample, 45, 0x10000, &answer, &duration);
  EXPECT_EQ(answer, 60);
  EXPECT_EQ(duration, 15);
  qt.GetTrackNextInterestingTime(made.track, nextTimeSyncSample, 61, 0x10000, &answer, nullptr);
  EXPECT_EQ(answer, 60);  // untouched: no key frame after 61
  EXPECT_EQ(qt.GetMoviesError(), noErr);
  // Before the track starts the first sample is next.
  qt.GetTrackNextInterestingTime(made.track, nextTimeMediaSample, -5, 0x10000, &answer, nullptr);
  EXPECT_EQ(answer, 0);
}

TEST_F(InterestingTimeTest, TimesAreMappedThroughTheEditList) {
  const MadeMovie made = Make(600, {{10}, {10}, {10}});
  qt.SetTrackOffset(made.track, 100);
  EXPECT_EQ(qt.GetTrackOffset(made.track), 100);
  EXPECT_EQ(qt.GetTrackDuration(made.track), 130);
  // Part of the media again at the end, then a gap of 20 before it.
  ASSERT_EQ(qt.InsertMediaIntoTrack(made.track, -1, 10, 20, 0x10000), noErr);
  ASSERT_EQ(qt.InsertEmptyTrackSegment(made.track, 130, 20), noErr);
  EXPECT_EQ(qt.GetTrackDuration(made.track), 170);
  EXPECT_EQ(qt.GetMovieDuration(made.movie), 170);
  EXPECT_EQ(Walk(made.track, kFirstSample, nextTimeMediaSample),
            (std::vector<TimeValue>{100, 110, 120, 150, 160}));
  EXPECT_EQ(qt.TrackTimeToMediaTime(115, made.track), 15);
  EXPECT_EQ(qt.TrackTimeToMediaTime(140, made.track), -1);  // in the gap
  EXPECT_EQ(qt.TrackTimeToMediaTime(155, made.track), 15);

  // Half speed: each sample shows twice as long.
  const MadeMovie slow = Make(600, {{10}, {10}});
  ASSERT_EQ(qt.DeleteTrackSegment(slow.track, 0, qt.GetTrackDuration(slow.track)), noErr);
  EXPECT_EQ(qt.GetTrackDuration(slow.track), 0);
  ASSERT_EQ(qt.InsertMediaIntoTrack(slow.track, 0, 0, 20, 0x8000), noErr);
  EXPECT_EQ(Walk(slow.track, kFirstSample, nextTimeMediaSample), (std::vector<TimeValue>{0, 20}));
}

TEST_F(InterestingTimeTest, FineMediaTimesNeverStallACoarseMovieWalk) {
  // 29.97 frames per second in a 600-unit movie: frame n starts at 20.02 n movie units.
  const MadeMovie made = Make(30000, std::vector<TestSample>(50, {1001}));
  const std::vector<TimeValue> times = Walk(made.track, kFirstSample, nextTimeMediaSample);
  ASSERT_EQ(times.size(), 50u);
  for (size_t n = 0; n < times.size(); ++n) {
    // The first movie time at which frame n shows.
    const int64_t start = static_cast<int64_t>(n) * 1001;
    EXPECT_EQ(times[n], (start * 600 + 29999) / 30000) << n;
  }
}

TEST_F(InterestingTimeTest, LongMoviesAreWalkedSampleBySample) {
  constexpr int kSamples = 100000;
  const MadeMovie made = Make(600, {});
  ASSERT_EQ(qt.BeginMediaEdits(made.media), noErr);
  // One call adds them all: equal samples of 1 byte, each 2 units long.
  Handle data = qt.NewHandleClear(kSamples);
  ImageDescriptionHandle desc = NewRawImageDescription(1, 1);
  ASSERT_EQ(qt.AddMediaSample(made.media, data, 0, kSamples, 2,
                              reinterpret_cast<SampleDescriptionHandle>(desc), kSamples, 0, nullptr),
            noErr);
  qt.DisposeHandle(data);
  qt.DisposeHandle(reinterpret_cast<Handle>(desc));
  ASSERT_EQ(qt.InsertMediaIntoTrack(made.track, 0, 0, qt.GetMediaDuration(made.media), 0x10000), noErr);
  const std::vector<TimeValue> times = Walk(made.track, kFirstSample, nextTimeMediaSample);
  ASSERT_EQ(times.size(), size_t{kSamples});
  EXPECT_EQ(times.back(), 2 * (kSamples - 1));
}

TEST_F(InterestingTimeTest, NothingIsWrittenWithoutMediaOrForUnknownFlags) {
  const MadeMovie made = Make(600, {{10}});
  Track empty = qt.NewMovieTrack(made.movie, 0, 0, 0);
  TimeValue answer = 7;
  qt.GetTrackNextInterestingTime(empty, kFirstSample, 0, 0x10000, &answer, nullptr);
  EXPECT_EQ(answer, 7);
  EXPECT_EQ(qt.GetMoviesError(), noErr);
  qt.GetTrackNextInterestingTime(made.track, nextTimeEdgeOK, 0, 0x10000, &answer, nullptr);
  EXPECT_EQ(answer, 7);
  // Searching backwards is not supported and says so.
  qt.GetTrackNextInterestingTime(made.track, nextTimeMediaSample, 5, -0x10000, &answer, nullptr);
  EXPECT_EQ(answer, 7);
  EXPECT_EQ(qt.GetMoviesError(), paramErr);
  qt.GetTrackNextInterestingTime(nullptr, nextTimeMediaSample, 0, 0x10000, &answer, nullptr);
  EXPECT_EQ(qt.GetMoviesError(), invalidTrack);
}

}  // namespace
}  // namespace qtl::testing
