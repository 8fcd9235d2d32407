// Loads the built libqtlayer.so from the plug-in directory, as kinetar does, and hands tests its
// routine table. Also a temporary directory per test for movie files.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "qtlayer/dispatch.h"
#include "test_support/scratch_directory.h"

namespace qtl::testing {

std::string LibraryPath();
// The table of the loaded library (loaded once per process).
const QTDispatchTable& Table();

// One sample of a test movie: its duration in media units, whether it is a key frame, its bytes.
struct TestSample {
  TimeValue duration;
  bool sync = true;
  std::string bytes = "frame";
};

// A new handle holding `bytes` (the caller disposes of it).
Handle HandleWith(const std::string& bytes);
std::string BytesOf(Handle h);
// A native-order image description of a 'raw ' 24-bit picture.
ImageDescriptionHandle NewRawImageDescription(int16_t width, int16_t height);

class ApiTest : public ::testing::Test {
 protected:
  void SetUp() override;
  const QTDispatchTable& qt = Table();
  xolm::testing::ScratchDirectory scratch{"qtlayer"};
  std::filesystem::path dir = scratch.path();  // a fresh directory for this test's files
  std::string PathOf(const std::string& name) const { return (dir / name).string(); }
  FSSpec SpecOf(const std::string& name) const;

  // Creates the movie file `name` with one video track holding `samples` at media time scale
  // `mediaScale`, the whole media inserted into the track. The movie's file stays open.
  struct MadeMovie {
    Movie movie = nullptr;
    int16_t refNum = 0;
    Track track = nullptr;
    Media media = nullptr;
  };
  MadeMovie CreateVideoMovie(const std::string& name, TimeScale mediaScale,
                             const std::vector<TestSample>& samples);
  // Adds the samples to a media being edited.
  void AddSamples(Media media, const std::vector<TestSample>& samples);
  // Saves a created movie into its file, disposes of it and closes the file.
  void SaveAndClose(const MadeMovie& made);
  // Opens a movie file and reads its movie.
  MadeMovie Open(const std::string& name, SignedByte permission = fsRdPerm);
};

}  // namespace qtl::testing
