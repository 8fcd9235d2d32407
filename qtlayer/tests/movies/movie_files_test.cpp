// Movie files through the routine table: file specifications, creating, opening, saving and
// updating movie files, and what the files hold afterwards.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "qtlayer/tests/api_fixture.h"
#include "test_support/command.h"

namespace qtl::testing {
namespace {

namespace fs = std::filesystem;

using MovieFilesTest = ApiTest;

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(MovieFilesTest, FileSpecNeedsAnExistingDirectoryButNotTheFile) {
  FSSpec spec{};
  EXPECT_EQ(qt.NativePathNameToFSSpec(PathOf("new.mov").c_str(), &spec, 0), noErr);
  EXPECT_EQ(std::string(spec.path), PathOf("new.mov"));
  EXPECT_EQ(qt.NativePathNameToFSSpec(PathOf("missing/new.mov").c_str(), &spec, 0), dirNFErr);
  EXPECT_EQ(qt.NativePathNameToFSSpec(nullptr, &spec, 0), paramErr);
  EXPECT_EQ(qt.NativePathNameToFSSpec("", &spec, 0), paramErr);
  const std::string tooLong = dir.string() + "/" + std::string(QTL_MAX_PATH, 'a');
  EXPECT_NE(qt.NativePathNameToFSSpec(tooLong.c_str(), &spec, 0), noErr);
}

TEST_F(MovieFilesTest, CreateMovieFileReplacesAnExistingFileOnlyWhenAsked) {
  { std::ofstream(PathOf("old.mov")) << "not a movie at all"; }
  const FSSpec spec = SpecOf("old.mov");
  int16_t refNum = 0;
  Movie movie = nullptr;
  EXPECT_EQ(qt.CreateMovieFile(&spec, 0, 0, newMovieActive, &refNum, &movie), dupFNErr);
  EXPECT_EQ(movie, nullptr);
  ASSERT_EQ(qt.CreateMovieFile(&spec, QTL_FOUR_CC('T', 'V', 'O', 'D'), 0,
                               createMovieFileDeleteCurFile | newMovieActive, &refNum, &movie),
            noErr);
  EXPECT_GT(refNum, 0);
  ASSERT_NE(movie, nullptr);
  EXPECT_EQ(FileBytes(PathOf("old.mov")).substr(4, 4), "ftyp");
  EXPECT_EQ(qt.GetMovieTimeScale(movie), 600);
  EXPECT_EQ(qt.GetMovieTrackCount(movie), 0);
  EXPECT_EQ(qt.GetMovieDuration(movie), 0);
  qt.DisposeMovie(movie);
  EXPECT_EQ(qt.CloseMovieFile(refNum), noErr);
  EXPECT_EQ(qt.CloseMovieFile(refNum), fnOpnErr);
  EXPECT_EQ(qt.DeleteMovieFile(&spec), noErr);
  EXPECT_FALSE(fs::exists(PathOf("old.mov")));
  EXPECT_EQ(qt.DeleteMovieFile(&spec), fnfErr);
}

TEST_F(MovieFilesTest, AFileAMovieStillHoldsIsNeitherReplacedNorDeleted) {
  const FSSpec spec = SpecOf("held.mov");
  int16_t refNum = 0;
  Movie movie = nullptr;
  ASSERT_EQ(qt.CreateMovieFile(&spec, 0, 0, newMovieActive, &refNum, &movie), noErr);
  int16_t secondRef = 0;
  Movie second = nullptr;
  EXPECT_EQ(qt.CreateMovieFile(&spec, 0, 0, createMovieFileDeleteCurFile, &secondRef, &second), fBsyErr);
  EXPECT_EQ(second, nullptr);
  EXPECT_EQ(qt.CloseMovieFile(refNum), noErr);
  EXPECT_EQ(qt.DeleteMovieFile(&spec), fBsyErr);  // the movie still keeps its samples there
  EXPECT_TRUE(fs::exists(PathOf("held.mov")));
  qt.DisposeMovie(movie);
  EXPECT_EQ(qt.DeleteMovieFile(&spec), noErr);
}

TEST_F(MovieFilesTest, SamplesReachTheFileAsTheyAreAddedAndReadBackAfterSaving) {
  MadeMovie made = CreateVideoMovie("samples.mov", 600, {{20, true, "FIRST-FRAME"}, {40, false, "SECOND"}});
  // Before the movie is saved, the sample bytes are already in the file.
  const std::string before = FileBytes(PathOf("samples.mov"));
  EXPECT_NE(before.find("FIRST-FRAME"), std::string::npos);
  EXPECT_NE(before.find("SECOND"), std::string::npos);
  SaveAndClose(made);

  MadeMovie opened = Open("samples.mov");
  ASSERT_NE(opened.media, nullptr);
  EXPECT_EQ(qt.GetMediaSampleCount(opened.media), 2);
  EXPECT_EQ(qt.GetMediaDuration(opened.media), 60);
  Handle data = qt.NewHandle(0);
  auto desc = reinterpret_cast<SampleDescriptionHandle>(qt.NewHandle(0));
  int32_t size = 0;
  TimeValue sampleTime = -1, duration = -1;
  int16_t flags = -1;
  ASSERT_EQ(qt.GetMediaSample(opened.media, data, 0, &size, 30, &sampleTime, &duration, desc,
                              nullptr, 1, nullptr, &flags),
            noErr);
  EXPECT_EQ(BytesOf(data), "SECOND");
  EXPECT_EQ(size, 6);
  EXPECT_EQ(sampleTime, 20);
  EXPECT_EQ(duration, 40);
  EXPECT_EQ(flags, mediaSampleNotSync);
  // The description comes back in native order as it went in.
  const auto* image = reinterpret_cast<const ImageDescription*>(*desc);
  EXPECT_EQ(image->idSize, 86);
  EXPECT_EQ(image->cType, QTL_FOUR_CC('r', 'a', 'w', ' '));
  EXPECT_EQ(image->width, 2);
  EXPECT_EQ(image->depth, 24);
  EXPECT_EQ(image->clutID, -1);
  EXPECT_EQ(qt.GetMediaSample(opened.media, data, 3, &size, 30, nullptr, nullptr, nullptr, nullptr,
                              1, nullptr, nullptr),
            maxSizeToGrowTooSmall);
  EXPECT_EQ(qt.GetMediaSample(opened.media, data, 0, &size, 60, nullptr, nullptr, nullptr, nullptr,
                              1, nullptr, nullptr),
            invalidTime);
  qt.DisposeHandle(data);
  qt.DisposeHandle(reinterpret_cast<Handle>(desc));
  qt.DisposeMovie(opened.movie);
  qt.CloseMovieFile(opened.refNum);
}

TEST_F(MovieFilesTest, MovieHeaderTracksAndMediaSurviveSaving) {
  MadeMovie made = CreateVideoMovie("model.mov", 1200, {{100}, {100}, {200}});
  qt.SetTrackEnabled(made.track, 0);
  qt.SetMoviePosterTime(made.movie, 150);
  Track sound = qt.NewMovieTrack(made.movie, 0, 0, 0x100);
  Media soundMedia = qt.NewTrackMedia(sound, SoundMediaType, 8000, nullptr, 0);
  ASSERT_NE(soundMedia, nullptr);
  SaveAndClose(made);

  MadeMovie opened = Open("model.mov");
  ASSERT_EQ(qt.GetMovieTrackCount(opened.movie), 2);
  EXPECT_EQ(qt.GetMovieIndTrack(opened.movie, 0), nullptr);
  EXPECT_EQ(qt.GetMoviesError(), badTrackIndex);
  EXPECT_EQ(qt.GetMovieIndTrack(opened.movie, 3), nullptr);
  EXPECT_EQ(qt.GetTrackID(opened.track), 1);
  EXPECT_EQ(qt.GetTrackID(qt.GetMovieIndTrack(opened.movie, 2)), 2);
  EXPECT_EQ(qt.GetTrackEnabled(opened.track), 0);
  Fixed width = 0, height = 0;
  qt.GetTrackDimensions(opened.track, &width, &height);
  EXPECT_EQ(width, 2 << 16);
  EXPECT_EQ(height, 2 << 16);
  EXPECT_EQ(qt.GetMediaTimeScale(opened.media), 1200);
  EXPECT_EQ(qt.GetMediaDuration(opened.media), 400);
  EXPECT_EQ(qt.GetTrackDuration(opened.track), 200);  // 400 units at 1200 in a 600 movie
  EXPECT_EQ(qt.GetMovieDuration(opened.movie), 200);
  EXPECT_EQ(qt.GetMoviePosterTime(opened.movie), 150);
  OSType type = 0;
  Str255 name{};
  qt.GetMediaHandlerDescription(opened.media, &type, name, nullptr);
  EXPECT_EQ(type, VideoMediaType);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), "Video Media Handler");
  qt.GetMediaHandlerDescription(qt.GetTrackMedia(qt.GetMovieIndTrack(opened.movie, 2)), &type,
                                nullptr, nullptr);
  EXPECT_EQ(type, SoundMediaType);
  qt.DisposeMovie(opened.movie);
  qt.CloseMovieFile(opened.refNum);
}

TEST_F(MovieFilesTest, UpdatingAMovieOpenedForReadingSavesItAndKeepsEverySampleByte) {
  SaveAndClose(CreateVideoMovie("update.mov", 600, {{10, true, "AAAA"}, {10, true, "BBBB"}}));
  const std::string before = FileBytes(PathOf("update.mov"));

  MadeMovie opened = Open("update.mov", fsRdPerm);
  Handle value = HandleWith("a long comment that makes the movie atom grow past its old size");
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(qt.AddUserData(qt.GetMovieUserData(opened.movie), value, QTL_FOUR_CC('N', 'o', 't', 'e')), noErr);
  qt.DisposeHandle(value);
  EXPECT_EQ(qt.UpdateMovieResource(opened.movie, opened.refNum, -1, nullptr), noErr);
  qt.DisposeMovie(opened.movie);
  qt.CloseMovieFile(opened.refNum);

  const std::string after = FileBytes(PathOf("update.mov"));
  const size_t at = before.find("AAAA");
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(after.substr(at, 8), "AAAABBBB");
  MadeMovie reopened = Open("update.mov");
  EXPECT_EQ(qt.CountUserDataType(qt.GetMovieUserData(reopened.movie), QTL_FOUR_CC('N', 'o', 't', 'e')), 4);
  EXPECT_EQ(qt.GetMediaSampleCount(reopened.media), 2);
  qt.DisposeMovie(reopened.movie);
  qt.CloseMovieFile(reopened.refNum);
}

TEST_F(MovieFilesTest, FilesThatAreNotMoviesFailWithAResultCode) {
  FSSpec spec = SpecOf("absent.mov");
  int16_t refNum = 0;
  EXPECT_EQ(qt.OpenMovieFile(&spec, &refNum, fsRdPerm), fnfErr);
  { std::ofstream(PathOf("garbage.mov")) << std::string(100, '\x7f'); }
  spec = SpecOf("garbage.mov");
  ASSERT_EQ(qt.OpenMovieFile(&spec, &refNum, fsRdPerm), noErr);
  Movie movie = reinterpret_cast<Movie>(1);
  EXPECT_NE(qt.NewMovieFromFile(&movie, refNum, nullptr, nullptr, newMovieActive, nullptr), noErr);
  EXPECT_EQ(movie, nullptr);
  EXPECT_EQ(qt.CloseMovieFile(refNum), noErr);
  EXPECT_EQ(qt.NewMovieFromFile(&movie, refNum, nullptr, nullptr, 0, nullptr), fnOpnErr);
}

TEST_F(MovieFilesTest, AMovieIsSavedOnlyIntoTheFileThatHoldsItsSamples) {
  MadeMovie first = CreateVideoMovie("first.mov", 600, {{10}});
  MadeMovie second = CreateVideoMovie("second.mov", 600, {{10}});
  EXPECT_EQ(qt.AddMovieResource(first.movie, second.refNum, nullptr, nullptr), invalidDataRef);
  SaveAndClose(first);
  SaveAndClose(second);
}

// ffprobe sees what the routines wrote: the stream, its frames and a title.
TEST_F(MovieFilesTest, FfprobeReadsAMovieMadeThroughTheTable) {
  if (xolm::testing::RunCommand("ffprobe -version >/dev/null 2>&1").status != 0) GTEST_SKIP() << "no ffprobe";
  MadeMovie made = CreateVideoMovie("probe.mov", 600, {{20, true, std::string(12, 'x')},
                                                       {20, true, std::string(12, 'y')},
                                                       {20, true, std::string(12, 'z')}});
  Handle title = HandleWith("Probe title");
  EXPECT_EQ(qt.AddUserDataText(qt.GetMovieUserData(made.movie), title, QTL_FOUR_CC(0xA9, 'n', 'a', 'm'), 1, 0), noErr);
  qt.DisposeHandle(title);
  SaveAndClose(made);
  const std::string command = "ffprobe -v error -count_frames -show_entries "
                              "stream=codec_name,nb_frames,nb_read_frames,width:format_tags=title "
                              "-of default=nw=1 '" + PathOf("probe.mov") + "'";
  const xolm::testing::CommandResult probe = xolm::testing::RunCommand(command);
  ASSERT_EQ(probe.status, 0) << command;
  const std::string& output = probe.output;
  EXPECT_NE(output.find("codec_name=rawvideo"), std::string::npos) << output;
  EXPECT_NE(output.find("width=2"), std::string::npos) << output;
  EXPECT_NE(output.find("nb_frames=3"), std::string::npos) << output;
  EXPECT_NE(output.find("nb_read_frames=3"), std::string::npos) << output;
  EXPECT_NE(output.find("TAG:title=Probe title"), std::string::npos) << output;
}

}  // namespace
}  // namespace qtl::testing
