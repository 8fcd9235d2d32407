// Shared pieces of the kinetar tests: a scratch folder, movies written through the media
// library's own routines (so that kinetar is tested on files it did not make itself), and the
// outside tools that read them back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "qtlayer/dispatch.h"
#include "test_support/scratch_directory.h"
#include "xolmhost/testing.h"

namespace kinetar::testing {

using xolm::testing::ScratchDirectory;

// One call of AddMediaSample: `count` samples of equal size sharing `size` bytes (sound adds
// many small samples at once), each `duration` media units long.
struct SampleSpec {
  uint32_t size;
  TimeValue duration;
  bool sync = true;
  int32_t count = 1;
};

// One track to add: its media and the samples it holds, in order. Sample bytes follow from the
// track's and the sample's number (SampleBytes), so that a test can recognise them in a file.
struct TrackSpec {
  OSType mediaType = VideoMediaType;
  TimeScale mediaScale = 600;
  std::vector<SampleSpec> samples;
  int16_t width = 4, height = 4;  // video: raw 24-bit pixels of this size
  uint8_t seed = 1;
};

// `count` key-frame samples of raw 4x4 24-bit pixels, each `duration` media units long.
TrackSpec VideoTrack(int count, TimeValue duration, TimeScale mediaScale = 600);
// `seconds` of 16-bit mono sound at `rate` samples per second, added one second at a time.
TrackSpec SoundTrack(int seconds, TimeScale rate);

// The bytes of the `index`-th (0-based) AddMediaSample call of a track made with `seed`.
std::vector<uint8_t> SampleBytes(uint8_t seed, uint32_t index, uint32_t size);

// Adds the track, its media and its samples to `movie`, the whole media inserted at the end of
// the track. Returns the track (null on failure, with a gtest failure recorded).
Track AddTrack(const QTDispatchTable& qt, Movie movie, const TrackSpec& spec);

// Writes a new movie file with these tracks.
void WriteMovie(const QTDispatchTable& qt, const std::string& path, TimeScale movieScale,
                const std::vector<TrackSpec>& tracks);

// Runs a command line; its standard output, or "" with a gtest failure when it exits non-zero.
std::string RunTool(const std::string& command);

// ffprobe's answer for `entries` (its -show_entries syntax) as "key=value" lines.
std::string Probe(const std::string& file, const std::string& entries,
                  const std::string& streams = "");

// The payload bytes of one stream of a movie file, as ffmpeg copies them out.
std::string StreamBytes(const std::string& file, int stream);

// A test with kinetar loaded into the reference host and the media library's table at hand.
class KinetarTest : public xolmhost::testing::HostTest {
 protected:
  void SetUp() override;
  // An EditableMovie through the FolderItem methods, as a host program makes one.
  xolmhost::Object createMovie(const std::string& path);
  xolmhost::Object openMovie(const std::string& path);
  // The media library's movie inside an EditableMovie, read through its Handle property.
  Movie movieOf(const xolmhost::Object& editableMovie);

  const QTDispatchTable* qt = nullptr;
  ScratchDirectory scratch;
};

}  // namespace kinetar::testing
