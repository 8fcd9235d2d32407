// QTTrack: track properties and the sample and key-frame walks over movies made here and by
// ffmpeg, as a host program calls them.
#include <algorithm>
#include <sstream>

#include "kinetar/tests/movie_fixture.h"
#include "test_support/command.h"

namespace kinetar::testing {
namespace {

using xolmhost::Object;
using xolmhost::Value;

class TrackTest : public KinetarTest {
 protected:
  // Movie times that FindFirst... then FindNext... visit until EOF (bounded, in case a walk
  // stops moving).
  std::vector<int32_t> walk(const Object& movie, const Object& track, const char* first,
                            const char* next) {
    std::vector<int32_t> times;
    host.invoke(track, first);
    for (int guard = 0; guard < 100000 && !host.get(movie, "EOF").b(); ++guard) {
      times.push_back(host.get(movie, "TimeValue").i());
      host.invoke(track, next);
    }
    EXPECT_EQ(host.get(movie, "TimeValue").i(), host.get(movie, "TimeDuration").i());
    return times;
  }
  std::vector<int32_t> samples(const Object& movie, const Object& track) {
    return walk(movie, track, "FindFirstSample", "FindNextSample");
  }
  std::vector<int32_t> keyFrames(const Object& movie, const Object& track) {
    return walk(movie, track, "FindFirstKeyFrame", "FindNextKeyFrame");
  }
};

TEST_F(TrackTest, TracksAreCountedFromOneAndEachCallMakesANewObject) {
  const std::string path = scratch.file("two.mov");
  WriteMovie(*qt, path, 600, {VideoTrack(3, 20), SoundTrack(1, 8000)});
  Object movie = openMovie(path);
  ASSERT_EQ(host.get(movie, "TrackCount").i(), 2);
  EXPECT_TRUE(host.invoke(movie, "Track", {0}).isNil());
  EXPECT_TRUE(host.invoke(movie, "Track", {3}).isNil());
  EXPECT_TRUE(host.invoke(movie, "Track", {-1}).isNil());
  Object video = host.invoke(movie, "Track", {1}).obj();
  Object sound = host.invoke(movie, "Track", {2}).obj();
  Object videoAgain = host.invoke(movie, "Track", {1}).obj();
  EXPECT_NE(video.get(), videoAgain.get());
  EXPECT_EQ(host.get(video, "TrackID").i(), 1);
  EXPECT_EQ(host.get(sound, "TrackID").i(), 2);
  EXPECT_EQ(host.get(video, "MediaType").bytes(), "vide");
  EXPECT_EQ(host.get(sound, "MediaType").bytes(), "soun");
  EXPECT_EQ(host.get(sound, "TimeScale").i(), 8000);
  EXPECT_EQ(host.get(sound, "TimeDuration").i(), 8000);
  EXPECT_EQ(host.invoke(video, "DataSize", {0, 60}).i(), 3 * 48);
  EXPECT_EQ(host.invoke(video, "DataSize", {20, 20}).i(), 48);
}

TEST_F(TrackTest, PropertiesReadAndWriteTheTrackAndItsMedia) {
  Object movie = createMovie(scratch.file("p.mov"));
  host.set(movie, "TimeScale", 60);
  AddTrack(*qt, movieOf(movie), VideoTrack(1, 180, 120));  // 1.5 s
  Object track = host.invoke(movie, "Track", {1}).obj();
  EXPECT_EQ(host.get(track, "Duration").d(), 1.5);  // fractional, unlike the movie's
  EXPECT_EQ(host.get(movie, "Duration").d(), 1.0);
  EXPECT_EQ(host.get(track, "TimeScale").i(), 120);
  EXPECT_EQ(host.get(track, "TimeDuration").i(), 180);

  EXPECT_TRUE(host.get(track, "Enabled").b());
  host.set(track, "Enabled", false);
  EXPECT_FALSE(host.get(track, "Enabled").b());
  // A Boolean argument is a 32-bit word: any nonzero word is true, even one whose low byte is 0.
  using Setter = void (*)(xolmhost::ObjectValue*, int32_t, int32_t);
  auto setter = reinterpret_cast<Setter>(
      const_cast<void*>(host.findProperty(track.get()->cls, "Enabled")->setter));
  setter(track.get(), 0, 256);
  EXPECT_TRUE(host.get(track, "Enabled").b());

  host.set(track, "TrackOffset", 30);
  EXPECT_EQ(host.get(track, "TrackOffset").i(), 30);
  host.set(track, "TimeScale", 240);
  EXPECT_EQ(host.get(track, "TimeScale").i(), 240);
}

TEST_F(TrackTest, WalksVisitEverySampleAndKeyFrameThenReachTheEnd) {
  TrackSpec spec = VideoTrack(5, 10);
  const TimeValue durations[] = {10, 20, 30, 5, 35};
  const bool sync[] = {true, false, true, false, false};
  for (int i = 0; i < 5; ++i) spec.samples[i].duration = durations[i], spec.samples[i].sync = sync[i];
  const std::string path = scratch.file("walk.mov");
  WriteMovie(*qt, path, 600, {spec});
  Object movie = openMovie(path);
  Object track = host.invoke(movie, "Track", {1}).obj();
  EXPECT_EQ(samples(movie, track), (std::vector<int32_t>{0, 10, 30, 60, 65}));
  EXPECT_EQ(keyFrames(movie, track), (std::vector<int32_t>{0, 30}));

  // The searches start where the movie's position is, whoever moved it.
  host.set(movie, "TimeValue", 15);
  host.invoke(track, "FindNextSample");
  EXPECT_EQ(host.get(movie, "TimeValue").i(), 30);
  host.set(movie, "Position", 0.05);  // 30 units
  host.invoke(track, "FindNextKeyFrame");
  EXPECT_TRUE(host.get(movie, "EOF").b());

  // Two objects of one track share that one position.
  Object other = host.invoke(movie, "Track", {1}).obj();
  host.invoke(track, "FindFirstSample");
  host.invoke(other, "FindNextSample");
  host.invoke(track, "FindNextSample");
  EXPECT_EQ(host.get(movie, "TimeValue").i(), 30);
}

TEST_F(TrackTest, TrackKeepsItsMovieAliveUntilTheLastTrackObjectGoes) {
  const std::string path = scratch.file("alive.mov");
  Object track;
  {
    Object movie = createMovie(path);
    AddTrack(*qt, movieOf(movie), VideoTrack(4, 15));
    track = host.invoke(movie, "Track", {1}).obj();
  }
  // The program dropped its movie reference: the movie still answers through the track and
  // has not been saved yet.
  EXPECT_EQ(host.get(track, "TimeDuration").i(), 60);
  host.invoke(track, "FindFirstSample");
  host.invoke(track, "FindNextSample");
  EXPECT_NE(xolm::testing::RunCommand("ffprobe -v quiet '" + path + "'").status, 0);
  track = Object{};
  EXPECT_EQ(Probe(path, "stream=nb_frames"), "nb_frames=4\n");
}

TEST_F(TrackTest, TrackTheHostMadeItselfDoesNothing) {
  Object track = host.newObject("QTTrack");
  host.invoke(track, "FindFirstSample");
  host.invoke(track, "FindNextKeyFrame");
  EXPECT_EQ(host.get(track, "TrackID").i(), 0);
  EXPECT_EQ(host.get(track, "Duration").d(), 0.0);  // no movie time scale to divide by
}

// Packet times of one stream in movie units: ffprobe's times in the stream's time base, scaled to
// the movie's (the tests use rates at which every frame time converts exactly).
std::vector<int32_t> PacketTimes(const std::string& file, const std::string& stream, bool keyOnly,
                                 int64_t movieScale) {
  const std::string base = Probe(file, "stream=time_base", stream);  // "time_base=1/N"
  const int64_t mediaScale = std::stoll(base.substr(base.find('/') + 1));
  std::istringstream lines(RunTool("ffprobe -v error -select_streams " + stream +
                                   " -show_entries packet=pts,flags -of csv=p=0 '" + file + "'"));
  std::vector<int32_t> times;
  for (std::string line; std::getline(lines, line);) {
    const size_t comma = line.find(',');
    if (keyOnly && line.find('K', comma) == std::string::npos) continue;
    times.push_back(static_cast<int32_t>(std::stoll(line.substr(0, comma)) * movieScale / mediaScale));
  }
  std::sort(times.begin(), times.end());
  return times;
}

struct FfmpegCase {
  const char* name;
  const char* options;  // video codec and time scales
  bool keyFramesOnly;
  int32_t movieScale, videoScale;
};
void PrintTo(const FfmpegCase& c, std::ostream* out) { *out << "ffmpeg " << c.options; }

class FfmpegMovies : public TrackTest, public ::testing::WithParamInterface<FfmpegCase> {};

// Two video tracks (the second at another rate), a sound track and metadata, written by ffmpeg.
TEST_P(FfmpegMovies, OpenWithTheirTracksAndWalkEveryPacketTime) {
  const FfmpegCase& c = GetParam();
  const std::string path = scratch.file(std::string(c.name) + ".mov");
  RunTool(std::string("ffmpeg -v error -y -f lavfi -i testsrc=size=64x48:rate=10:duration=3 ") +
          "-f lavfi -i testsrc=size=32x24:rate=5:duration=2 " +
          "-f lavfi -i sine=frequency=440:sample_rate=8000:duration=3 " +
          "-map 0:v -map 1:v -map 2:a " + c.options + " -c:a pcm_s16be " +
          "-metadata title=Probe '" + path + "'");
  Object movie = openMovie(path);
  ASSERT_FALSE(movie.isNil());
  EXPECT_EQ(host.get(movie, "TrackCount").i(), 3);
  EXPECT_EQ(host.get(movie, "TimeScale").i(), c.movieScale);
  EXPECT_EQ(host.get(movie, "TimeDuration").i(), 3 * c.movieScale);
  EXPECT_EQ(host.get(movie, "Duration").d(), 3.0);
  Object first = host.invoke(movie, "Track", {1}).obj();
  Object second = host.invoke(movie, "Track", {2}).obj();
  Object sound = host.invoke(movie, "Track", {3}).obj();
  EXPECT_EQ(host.get(first, "MediaType").bytes(), "vide");
  EXPECT_EQ(host.get(second, "MediaType").bytes(), "vide");
  EXPECT_EQ(host.get(sound, "MediaType").bytes(), "soun");
  EXPECT_EQ(host.get(first, "TimeScale").i(), c.videoScale);
  EXPECT_EQ(host.get(first, "TimeDuration").i(), 3 * c.videoScale);
  EXPECT_EQ(host.get(sound, "TimeScale").i(), 8000);
  EXPECT_EQ(host.get(second, "Duration").d(), 2.0);
  Object userData = host.get(movie, "UserData").obj();
  EXPECT_EQ(host.invoke(userData, "UserDataCount", {"\xA9nam"}).i(), 1);
  Value title;  // ffmpeg tags its text with the packed language code of "und"
  EXPECT_TRUE(host.invoke(userData, "GetUserDataText", {"\xA9nam", 1, xolmhost::ByRef(title), 0x55C4}).b());
  EXPECT_EQ(title.bytes(), "Probe");

  const std::vector<int32_t> firstTimes = PacketTimes(path, "v:0", false, c.movieScale);
  ASSERT_EQ(firstTimes.size(), 30u);
  EXPECT_EQ(samples(movie, first), firstTimes);
  EXPECT_EQ(samples(movie, second), PacketTimes(path, "v:1", false, c.movieScale));
  const std::vector<int32_t> keys = PacketTimes(path, "v:0", true, c.movieScale);
  if (c.keyFramesOnly) {
    EXPECT_EQ(keys, firstTimes);
  }
  EXPECT_EQ(keyFrames(movie, first), keys);
}

// ffmpeg's own time scales (1000 for the movie, 10240 for 10 frames a second) need the media
// times converted; the others keep movie and media on one scale.
INSTANTIATE_TEST_SUITE_P(
    Codecs, FfmpegMovies,
    ::testing::Values(
        FfmpegCase{"png", "-c:v png", true, 1000, 10240},
        FfmpegCase{"mjpeg", "-c:v mjpeg -movie_timescale 600 -video_track_timescale 600", true, 600, 600},
        FfmpegCase{"rawvideo", "-c:v rawvideo -pix_fmt rgb24 -movie_timescale 600 -video_track_timescale 600",
                   true, 600, 600},
        FfmpegCase{"mpeg4", "-c:v mpeg4 -g 4 -bf 0 -movie_timescale 600 -video_track_timescale 600",
                   false, 600, 600}),
    [](const auto& info) { return std::string(info.param.name); });

// ffmpeg's default H.264 has B-frames, so frames are shown in another order than they are decoded
// (composition offsets), behind an edit list that starts at the composition delay. A track shows
// each frame at its display time: walks and searches land there, and a search from a time between
// two frames goes to the next frame shown after that time, whatever was decoded first.
TEST_F(TrackTest, FramesAreFoundWherePlayersShowThem) {
  const std::string path = scratch.file("h264.mp4");
  RunTool("ffmpeg -v error -y -f lavfi -i testsrc=size=64x48:rate=25:duration=2 -c:v libx264 -g 12 "
          "'" + path + "'");
  Object movie = openMovie(path);
  ASSERT_FALSE(movie.isNil());
  Object track = host.invoke(movie, "Track", {1}).obj();
  const int32_t scale = host.get(movie, "TimeScale").i();
  const std::vector<int32_t> frames = PacketTimes(path, "v:0", false, scale);
  const std::vector<int32_t> keys = PacketTimes(path, "v:0", true, scale);
  ASSERT_EQ(frames.size(), 50u);
  ASSERT_GT(keys.size(), 1u);
  ASSERT_NE(Probe(path, "stream=has_b_frames", "v:0"), "has_b_frames=0\n");
  EXPECT_EQ(samples(movie, track), frames);
  EXPECT_EQ(keyFrames(movie, track), keys);
  host.invoke(track, "FindFirstKeyFrame");
  EXPECT_EQ(host.get(movie, "TimeValue").i(), 0);

  // From between two frames, the next frame shown; from just after a key frame, the next key frame.
  host.set(movie, "TimeValue", frames[7] + 1);
  host.invoke(track, "FindNextSample");
  EXPECT_EQ(host.get(movie, "TimeValue").i(), frames[8]);
  host.set(movie, "TimeValue", keys[0] + 1);
  host.invoke(track, "FindNextKeyFrame");
  EXPECT_EQ(host.get(movie, "TimeValue").i(), keys[1]);

  int64_t bytes = 0;
  std::istringstream sizes(RunTool("ffprobe -v error -select_streams v:0 -show_entries packet=size "
                                   "-of csv=p=0 '" + path + "'"));
  for (std::string line; std::getline(sizes, line);) bytes += std::stoll(line);
  const int32_t duration = host.get(movie, "TimeDuration").i();
  EXPECT_EQ(host.invoke(movie, "DataSize", {0, duration}).i(), bytes);
  EXPECT_EQ(host.invoke(track, "DataSize", {0, duration}).i(), bytes);
}

}  // namespace
}  // namespace kinetar::testing
