// Movies, tracks and media through the routine table: the timeline that edits make, data sizes,
// time scales, references that stay valid, and references that are refused.
#include "qtlayer/tests/api_fixture.h"

namespace qtl::testing {
namespace {

class MoviesTracksTest : public ApiTest {
 protected:
  void TearDown() override {
    if (made.movie != nullptr) SaveAndClose(made);
    ApiTest::TearDown();
  }
  MadeMovie made;
};

TEST_F(MoviesTracksTest, DurationAndDataSizeFollowTheEdits) {
  made = CreateVideoMovie("sizes.mov", 600, {{10, true, "1"}, {10, true, "22"}, {10, true, "333"}});
  EXPECT_EQ(qt.GetTrackDataSize(made.track, 0, 30), 6);
  EXPECT_EQ(qt.GetTrackDataSize(made.track, 5, 10), 3);   // samples 1 and 2 overlap
  EXPECT_EQ(qt.GetTrackDataSize(made.track, 30, 100), 0);
  EXPECT_EQ(qt.GetMediaDataSize(made.media, 10, 20), 5);
  // The media again at the end: the track is longer and shows the bytes twice.
  ASSERT_EQ(qt.InsertMediaIntoTrack(made.track, -1, 0, 30, 0x10000), noErr);
  EXPECT_EQ(qt.GetTrackDuration(made.track), 60);
  EXPECT_EQ(qt.GetMovieDataSize(made.movie, 0, 60), 12);
  // A longer second track makes the movie longer.
  Track second = qt.NewMovieTrack(made.movie, 0, 0, 0);
  Media media = qt.NewTrackMedia(second, VideoMediaType, 60, nullptr, 0);
  ASSERT_EQ(qt.BeginMediaEdits(media), noErr);
  AddSamples(media, {{9, true, "abcd"}});
  ASSERT_EQ(qt.InsertMediaIntoTrack(second, 0, 0, 9, 0x10000), noErr);
  EXPECT_EQ(qt.GetTrackDuration(second), 90);
  EXPECT_EQ(qt.GetMovieDuration(made.movie), 90);
  EXPECT_EQ(qt.GetMovieDataSize(made.movie, 0, 90), 16);
  // Deleting a span shortens the track and closes the gap.
  ASSERT_EQ(qt.DeleteTrackSegment(made.track, 10, 30), noErr);
  EXPECT_EQ(qt.GetTrackDuration(made.track), 30);
  // Left: media 0..10, then what followed the span, media 10..30 of the second copy.
  EXPECT_EQ(qt.TrackTimeToMediaTime(15, made.track), 15);
}

TEST_F(MoviesTracksTest, MovieTimeScaleChangesKeepRealTime) {
  made = CreateVideoMovie("scale.mov", 600, {{300}, {300}});
  qt.SetMoviePosterTime(made.movie, 300);
  qt.SetMovieTimeScale(made.movie, 60);
  EXPECT_EQ(qt.GetMovieTimeScale(made.movie), 60);
  EXPECT_EQ(qt.GetMovieDuration(made.movie), 60);
  EXPECT_EQ(qt.GetMoviePosterTime(made.movie), 30);
  TimeValue answer = 0;
  qt.GetTrackNextInterestingTime(made.track, nextTimeMediaSample, 0, 0x10000, &answer, nullptr);
  EXPECT_EQ(answer, 30);
  // The media's own scale changes how long its samples last.
  qt.SetMediaTimeScale(made.media, 1200);
  EXPECT_EQ(qt.GetMediaTimeScale(made.media), 1200);
  EXPECT_EQ(qt.GetMediaDuration(made.media), 600);
  qt.SetMovieTimeScale(made.movie, 0);
  EXPECT_EQ(qt.GetMoviesError(), paramErr);
  EXPECT_EQ(qt.GetMovieTimeScale(made.movie), 60);
}

TEST_F(MoviesTracksTest, TrackReferencesStayValidAsTracksComeAndGo) {
  made = CreateVideoMovie("tracks.mov", 600, {{10}});
  Track first = made.track;
  std::vector<Track> added;
  for (int i = 0; i < 20; ++i) added.push_back(qt.NewMovieTrack(made.movie, i << 16, 0, 0));
  EXPECT_EQ(qt.GetMovieTrackCount(made.movie), 21);
  EXPECT_EQ(qt.GetTrackID(first), 1);
  EXPECT_EQ(qt.GetTrackID(added.back()), 21);
  EXPECT_EQ(qt.GetTrackMovie(first), made.movie);
  EXPECT_EQ(qt.GetMediaTrack(made.media), first);
  qt.DisposeMovieTrack(added[0]);
  EXPECT_EQ(qt.GetMovieTrackCount(made.movie), 20);
  EXPECT_EQ(qt.GetMovieIndTrack(made.movie, 2), added[1]);
  EXPECT_EQ(qt.GetMovieTrack(made.movie, 21), added.back());
  Fixed width = 0;
  qt.GetTrackDimensions(added.back(), &width, nullptr);
  EXPECT_EQ(width, 19 << 16);
  // A disposed track is refused, not followed.
  EXPECT_EQ(qt.GetTrackID(added[0]), 0);
  EXPECT_EQ(qt.GetMoviesError(), invalidTrack);
  EXPECT_EQ(qt.GetTrackMedia(added[1]), nullptr);  // no media yet
  EXPECT_EQ(qt.GetMoviesError(), invalidMedia);
}

TEST_F(MoviesTracksTest, TrackHeaderFieldsAndTimeBase) {
  made = CreateVideoMovie("header.mov", 600, {{100}, {100}});
  qt.SetTrackEnabled(made.track, 7);
  EXPECT_EQ(qt.GetTrackEnabled(made.track), 1);
  qt.SetTrackVolume(made.track, 0x80);
  EXPECT_EQ(qt.GetTrackVolume(made.track), 0x80);
  qt.SetTrackOffset(made.track, 50);
  EXPECT_EQ(qt.GetTrackOffset(made.track), 50);
  qt.SetTrackOffset(made.track, 0);
  EXPECT_EQ(qt.GetTrackOffset(made.track), 0);
  EXPECT_EQ(qt.GetTrackDuration(made.track), 200);

  TimeBase base = qt.GetMovieTimeBase(made.movie);
  ASSERT_NE(base, nullptr);
  qt.SetMovieTimeValue(made.movie, 120);
  TimeRecord record{};
  EXPECT_EQ(qt.GetMovieTime(made.movie, &record), 120);
  EXPECT_EQ(record.scale, 600);
  EXPECT_EQ(record.base, base);
  EXPECT_EQ(qt.GetTimeBaseTime(base, 1200, nullptr), 240);
  qt.SetTimeBaseValue(base, 3, 10);  // 0.3 s
  EXPECT_EQ(qt.GetMovieTime(made.movie, nullptr), 180);
}

TEST_F(MoviesTracksTest, SamplesNeedMediaEditsAndSaneArguments) {
  made = CreateVideoMovie("edits.mov", 600, {{10}});
  Handle data = HandleWith("abcdef");
  ImageDescriptionHandle desc = NewRawImageDescription(1, 1);
  auto sampleDesc = reinterpret_cast<SampleDescriptionHandle>(desc);
  EXPECT_EQ(qt.AddMediaSample(made.media, data, 0, 6, 10, sampleDesc, 1, 0, nullptr), invalidEditState);
  ASSERT_EQ(qt.BeginMediaEdits(made.media), noErr);
  EXPECT_EQ(qt.AddMediaSample(made.media, data, 4, 6, 10, sampleDesc, 1, 0, nullptr), paramErr);  // past the end
  EXPECT_EQ(qt.AddMediaSample(made.media, data, 0, 6, 10, sampleDesc, 4, 0, nullptr), paramErr);  // 6 / 4
  TimeValue at = -1;
  // Three samples of two bytes with a new description, then one with the previous description.
  EXPECT_EQ(qt.AddMediaSample(made.media, data, 0, 6, 5, sampleDesc, 3, mediaSampleNotSync, &at), noErr);
  EXPECT_EQ(at, 10);
  EXPECT_EQ(qt.AddMediaSample(made.media, data, 0, 1, 5, nullptr, 1, 0, &at), noErr);
  EXPECT_EQ(at, 25);
  EXPECT_EQ(qt.GetMediaSampleCount(made.media), 5);
  EXPECT_EQ(qt.GetMediaSampleDescriptionCount(made.media), 2);  // 2x2 from the fixture, then 1x1
  int32_t number = 0;
  TimeValue sampleTime = 0, duration = 0;
  qt.MediaTimeToSampleNum(made.media, 21, &number, &sampleTime, &duration);
  EXPECT_EQ(number, 4);
  EXPECT_EQ(sampleTime, 20);
  EXPECT_EQ(duration, 5);
  qt.SampleNumToMediaTime(made.media, 5, &sampleTime, &duration);
  EXPECT_EQ(sampleTime, 25);
  qt.SampleNumToMediaTime(made.media, 6, &sampleTime, &duration);
  EXPECT_EQ(qt.GetMoviesError(), invalidSampleNum);
  TimeValue next = 0;
  qt.GetMediaNextInterestingTime(made.media, nextTimeSyncSample, 0, 0x10000, &next, nullptr);
  EXPECT_EQ(next, 25);  // the three in between are not key frames
  qt.GetMediaNextInterestingTime(made.media, nextTimeSyncSample, 25, 0x10000, &next, nullptr);
  EXPECT_EQ(qt.GetMoviesError(), noErr);
  EXPECT_EQ(next, 25);  // none after: untouched
  Handle got = qt.NewHandle(0);
  EXPECT_EQ(qt.GetMediaSample(made.media, got, 0, nullptr, 22, nullptr, nullptr, nullptr, nullptr, 1, nullptr, nullptr), noErr);
  EXPECT_EQ(BytesOf(got), "ef");
  auto descOut = reinterpret_cast<SampleDescriptionHandle>(qt.NewHandle(0));
  qt.GetMediaSampleDescription(made.media, 2, descOut);
  EXPECT_EQ(reinterpret_cast<ImageDescription*>(*descOut)->width, 1);
  qt.GetMediaSampleDescription(made.media, 3, descOut);
  EXPECT_EQ(qt.GetMoviesError(), invalidSampleDescIndex);
  EXPECT_EQ(qt.NewTrackMedia(made.track, VideoMediaType, 600, nullptr, 0), nullptr);  // has one
  for (Handle h : {data, got, reinterpret_cast<Handle>(desc), reinterpret_cast<Handle>(descOut)}) qt.DisposeHandle(h);
}

TEST_F(MoviesTracksTest, MovieWideSearchesTakeTheEarliestTrackOfTheWantedTypes) {
  made = CreateVideoMovie("both.mov", 600, {{30}, {30}});
  Track sound = qt.NewMovieTrack(made.movie, 0, 0, 0x100);
  Media soundMedia = qt.NewTrackMedia(sound, SoundMediaType, 600, nullptr, 0);
  ASSERT_EQ(qt.BeginMediaEdits(soundMedia), noErr);
  AddSamples(soundMedia, {{10}, {10}, {10}});
  ASSERT_EQ(qt.InsertMediaIntoTrack(sound, 0, 0, 30, 0x10000), noErr);
  const OSType video = VideoMediaType;
  TimeValue next = -1, duration = -1;
  qt.GetMovieNextInterestingTime(made.movie, nextTimeMediaSample, 0, nullptr, 0, 0x10000, &next, &duration);
  EXPECT_EQ(next, 10);  // the sound track's second sample
  EXPECT_EQ(duration, 10);
  qt.GetMovieNextInterestingTime(made.movie, nextTimeMediaSample, 1, &video, 0, 0x10000, &next, nullptr);
  EXPECT_EQ(next, 30);
  qt.SetTrackEnabled(made.track, 0);
  next = -1;
  qt.GetMovieNextInterestingTime(made.movie, nextTimeMediaSample, 1, &video, 0, 0x10000, &next, nullptr);
  EXPECT_EQ(next, -1);  // only disabled tracks of that type: nothing written
  // Without its media the sound track adds nothing and has no data.
  qt.DisposeTrackMedia(soundMedia);
  EXPECT_EQ(qt.GetTrackMedia(sound), nullptr);
  EXPECT_EQ(qt.GetTrackDuration(sound), 0);
  EXPECT_EQ(qt.GetMovieDataSize(made.movie, 0, 60), 10);
}

TEST_F(MoviesTracksTest, ReferencesThatAreNotLiveAreRefused) {
  int junk = 0;
  auto* fake = reinterpret_cast<Movie>(&junk);
  EXPECT_EQ(qt.GetMovieDuration(fake), 0);
  EXPECT_EQ(qt.GetMoviesError(), invalidMovie);
  EXPECT_EQ(qt.GetMovieIndTrack(nullptr, 1), nullptr);
  EXPECT_EQ(qt.GetMoviesError(), invalidMovie);
  qt.DisposeMovie(fake);
  EXPECT_EQ(qt.GetMediaTimeScale(reinterpret_cast<Media>(&junk)), 0);
  EXPECT_EQ(qt.GetMoviesError(), invalidMedia);
  EXPECT_EQ(qt.InsertMediaIntoTrack(nullptr, 0, 0, 1, 0x10000), invalidTrack);
}

}  // namespace
}  // namespace qtl::testing
