/*
 * Builds movies of known content through the media library's dispatch table and runs ffmpeg and
 * ffprobe to read files back. VideoTrack and SoundTrack describe a track, AddTrack turns that
 * description into library calls, and WriteMovie puts file creation, saving and closing around it.
 * A failed command or library call is recorded as a gtest failure.
 */
#include "kinetar/tests/movie_fixture.h"

#include <cstring>

#include "test_support/command.h"

namespace kinetar::testing {
namespace fs = std::filesystem;

TrackSpec VideoTrack(int count, TimeValue duration, TimeScale mediaScale) {
  TrackSpec spec;
  spec.mediaScale = mediaScale;
  // The size is 4 * 4 * 3 = 48 bytes, which matches TrackSpec's default width and height; a test
  // that changes those must change the sample size too.
  spec.samples.assign(static_cast<size_t>(count), SampleSpec{4 * 4 * 3, duration});
  return spec;
}

TrackSpec SoundTrack(int seconds, TimeScale rate) {
  TrackSpec spec;
  spec.mediaType = SoundMediaType;
  spec.mediaScale = rate;
  // One entry is one second: at rate 8000 it holds 8000 samples of one media unit each, in 16000
  // bytes.
  spec.samples.assign(static_cast<size_t>(seconds),
                      SampleSpec{static_cast<uint32_t>(2 * rate), 1, true, rate});
  // Differs from the default seed of 1, so sound bytes do not start like those of a video track.
  spec.seed = 2;
  return spec;
}

std::vector<uint8_t> SampleBytes(uint8_t seed, uint32_t index, uint32_t size) {
  std::vector<uint8_t> bytes(size);
  // The sum wraps at 256. Seed 1 starts its first sample at 31 and its second at 38; seed 2 starts
  // at 62.
  for (uint32_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(seed * 31 + index * 7 + i);
  return bytes;
}

namespace {

// A sample description handle for the track's media, in the library's native form.
SampleDescriptionHandle NewDescription(const QTDispatchTable& qt, const TrackSpec& spec) {
  if (spec.mediaType == SoundMediaType) {
    SoundDescription sound{};
    sound.descSize = sizeof sound;
    sound.dataFormat = QTL_FOUR_CC('t', 'w', 'o', 's');
    sound.dataRefIndex = 1;
    sound.numChannels = 1;
    sound.sampleSize = 16;
    // The rate is 16.16 fixed point. It is shifted as unsigned because 44100 << 16 is beyond the
    // signed 32-bit range.
    sound.sampleRate = static_cast<Fixed>(static_cast<uint32_t>(spec.mediaScale) << 16);
    Handle h = nullptr;
    // PtrToHand copies the struct into a new handle, which the caller must dispose of.
    qt.PtrToHand(&sound, &h, sizeof sound);
    return reinterpret_cast<SampleDescriptionHandle>(h);
  }
  ImageDescription image{};
  image.idSize = sizeof image;
  image.cType = QTL_FOUR_CC('r', 'a', 'w', ' ');
  image.dataRefIndex = 1;
  image.width = spec.width;
  image.height = spec.height;
  image.hRes = image.vRes = 72 << 16;
  image.frameCount = 1;
  image.depth = 24;
  image.clutID = -1;
  Handle h = nullptr;
  qt.PtrToHand(&image, &h, sizeof image);
  return reinterpret_cast<SampleDescriptionHandle>(h);
}

}  // namespace

Track AddTrack(const QTDispatchTable& qt, Movie movie, const TrackSpec& spec) {
  const bool video = spec.mediaType == VideoMediaType;
  // Dimensions are 16.16 fixed point and the volume is 8.8, so 0x100 is full volume. Sound has no
  // dimensions and video no volume.
  Track track = qt.NewMovieTrack(movie, video ? spec.width << 16 : 0, video ? spec.height << 16 : 0,
                                 video ? 0 : 0x100);
  if (track == nullptr) {
    ADD_FAILURE() << "NewMovieTrack failed: " << qt.GetMoviesError();
    return nullptr;
  }
  Media media = qt.NewTrackMedia(track, spec.mediaType, spec.mediaScale, nullptr, 0);
  if (media == nullptr) {
    ADD_FAILURE() << "NewTrackMedia failed: " << qt.GetMoviesError();
    return nullptr;
  }
  EXPECT_EQ(qt.BeginMediaEdits(media), noErr);
  SampleDescriptionHandle description = NewDescription(qt, spec);
  for (uint32_t i = 0; i < spec.samples.size(); ++i) {
    const SampleSpec& sample = spec.samples[i];
    std::vector<uint8_t> bytes = SampleBytes(spec.seed, i, sample.size);
    Handle data = nullptr;
    qt.PtrToHand(bytes.data(), &data, static_cast<int32_t>(bytes.size()));
    TimeValue at = 0;
    // The size covers the whole call, while the duration is that of one of its `count` samples.
    EXPECT_EQ(qt.AddMediaSample(media, data, 0, sample.size, sample.duration, description,
                                sample.count, sample.sync ? 0 : mediaSampleNotSync, &at),
              noErr);
    qt.DisposeHandle(data);
  }
  qt.DisposeHandle(reinterpret_cast<Handle>(description));
  EXPECT_EQ(qt.EndMediaEdits(media), noErr);
  // Runs after the edits end, when the media's duration covers the samples just added. The rate
  // 0x10000 is 1.0 in fixed point, normal speed.
  EXPECT_EQ(qt.InsertMediaIntoTrack(track, -1, 0, qt.GetMediaDuration(media), 0x10000), noErr);
  return track;
}

void WriteMovie(const QTDispatchTable& qt, const std::string& path, TimeScale movieScale,
                const std::vector<TrackSpec>& tracks) {
  FSSpec spec;
  ASSERT_EQ(qt.NativePathNameToFSSpec(path.c_str(), &spec, 0), noErr);
  int16_t file = 0;
  Movie movie = nullptr;
  ASSERT_EQ(qt.CreateMovieFile(&spec, QTL_FOUR_CC('T', 'V', 'O', 'D'), 0,
                               createMovieFileDeleteCurFile | newMovieActive, &file, &movie),
            noErr);
  qt.SetMovieTimeScale(movie, movieScale);
  for (const TrackSpec& track : tracks) AddTrack(qt, movie, track);
  int16_t resourceId = 0;
  // Stores the movie's description in the file, so it must come before the movie is disposed of
  // and the file closed.
  EXPECT_EQ(qt.AddMovieResource(movie, file, &resourceId, nullptr), noErr);
  qt.DisposeMovie(movie);
  EXPECT_EQ(qt.CloseMovieFile(file), noErr);
}

std::string RunTool(const std::string& command) {
  xolm::testing::CommandResult result = xolm::testing::RunCommand(command);
  EXPECT_EQ(result.status, 0) << command;
  return result.output;
}

std::string Probe(const std::string& file, const std::string& entries, const std::string& streams) {
  std::string command = "ffprobe -v error -of default=noprint_wrappers=1";
  // Without a selection ffprobe reports on every stream.
  if (!streams.empty()) command += " -select_streams " + streams;
  return RunTool(command + " -show_entries '" + entries + "' '" + file + "'");
}

std::string StreamBytes(const std::string& file, int stream) {
  // Copying into the `data` format writes the packets undecoded and without any container around
  // them.
  return RunTool("ffmpeg -v error -i '" + file + "' -map 0:" + std::to_string(stream) +
             " -c copy -f data -");
}

}  // namespace kinetar::testing
