// Saves killed at random moments: a child process saves a movie over and over (the movie atom
// growing, shrinking and keeping its size) until SIGKILL ends it; after every kill the file must
// open, hold every sample where it was, and give ffprobe every packet without an error.
//
// XOLM_SAVE_KILLS sets the number of kills per layout (default 15: the short run of the suite;
// `./run kill-test` asks for hundreds). The figures go to standard output.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "qtlayer/movies/movie_file_layout.h"
#include "qtlayer/movies/movie_reader.h"
#include "qtlayer/movies/movie_writer.h"
#include "test_support/command.h"
#include "test_support/scratch_directory.h"

namespace qtl {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr FourCC kComment = MakeFourCC('\xA9', 'i', 'n', 'f');

int KillsPerLayout() {
  const char* text = std::getenv("XOLM_SAVE_KILLS");
  return text != nullptr && std::atoi(text) > 0 ? std::atoi(text) : 15;
}

bool Read(const std::string& path, Movie& movie, MovieFileLayout& layout) {
  auto file = OpenDiskMovieFile(path, FileAccess::readOnly);
  return file && ReadMovieFile(*file, movie, layout) == noErr;
}

// One save of the endless series the child makes: by turns the movie atom grows by a user data
// item of some kilobytes, keeps its size, and shrinks back.
OSErr SaveOnce(const std::string& path, unsigned round) {
  auto file = OpenDiskMovieFile(path, FileAccess::readWrite);
  if (!file) return fnfErr;
  Movie movie;
  MovieFileLayout layout;
  if (const OSErr err = ReadMovieFile(*file, movie, layout); err != noErr) return err;
  auto& items = movie.userData.items;
  switch (round % 3) {
    case 0: items.push_back({kComment, std::vector<uint8_t>(1000 + round % 7 * 3000, uint8_t(round))}); break;
    case 1: movie.posterTime = round; break;
    default: items.erase(std::remove_if(items.begin(), items.end(),
                                        [](const UserDataItem& item) { return item.type == kComment; }),
                         items.end());
  }
  return UpdateMovieAtom(*file, layout, movie);
}

// ffprobe's packet count of every stream, and whether it reported any error.
struct Probed {
  std::string packets;
  bool clean = false;
};

Probed ProbePackets(const std::string& path) {
  const auto result = xolm::testing::RunCommand(
      "ffprobe -v error -count_packets -show_entries stream=nb_read_packets -of csv=p=0 '" + path +
      "' 2>&1");
  Probed probed;
  probed.clean = result.status == 0 && result.output.find_first_not_of("0123456789\n") == std::string::npos;
  probed.packets = result.output;
  return probed;
}

bool SameSamples(const Movie& a, const Movie& b) {
  if (a.tracks.size() != b.tracks.size()) return false;
  for (size_t t = 0; t < a.tracks.size(); ++t) {
    const SampleTable& x = a.tracks[t].media.samples;
    const SampleTable& y = b.tracks[t].media.samples;
    if (x.size() != y.size()) return false;
    for (size_t i = 0; i < x.size(); ++i)
      if (x[i].fileOffset != y[i].fileOffset || x[i].size != y[i].size) return false;
  }
  return true;
}

class SaveKill : public ::testing::TestWithParam<const char*> {};

TEST_P(SaveKill, EveryKilledSaveLeavesAReadableMovieWithEverySample) {
  if (xolm::testing::RunCommand("ffmpeg -version >/dev/null 2>&1").status != 0) GTEST_SKIP() << "no ffmpeg";
  xolm::testing::ScratchDirectory dir("save-kill");
  const std::string path = dir / "movie.mov";
  // Ten minutes of small video and sound: a movie atom of some hundred kilobytes.
  ASSERT_EQ(xolm::testing::RunCommand(
                "ffmpeg -v error -y -f lavfi -i testsrc=size=32x32:rate=25:duration=600 -f lavfi -i "
                "sine=duration=600 -c:v mjpeg -q:v 20 -c:a aac -b:a 32k " + std::string(GetParam()) +
                " '" + path + "'").status,
            0);
  Movie original;
  MovieFileLayout layout;
  ASSERT_TRUE(Read(path, original, layout));
  const Probed expected = ProbePackets(path);
  ASSERT_TRUE(expected.clean) << expected.packets;
  const uint64_t sizeAtStart = fs::file_size(path);

  // How long a save takes, so that kills fall anywhere in a few of them.
  const auto started = Clock::now();
  for (unsigned round = 0; round < 3; ++round) ASSERT_EQ(SaveOnce(path, round), noErr);
  const auto perSave = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started) / 3;

  std::mt19937 random(12345);
  std::uniform_int_distribution<long> delay(0, std::max<long>(1, perSave.count() * 4));
  const int kills = KillsPerLayout();
  int cutOffTails = 0, twoMovieAtoms = 0;  // kills in the middle of a save, as the file shows them
  uint64_t largest = 0;
  for (int kill = 0; kill < kills; ++kill) {
    SCOPED_TRACE("kill " + std::to_string(kill + 1));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (unsigned round = unsigned(random());; ++round) SaveOnce(path, round);
    }
    const long wait = delay(random);
    const timespec pause{wait / 1000000, (wait % 1000000) * 1000};
    nanosleep(&pause, nullptr);
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);

    Movie movie;
    ASSERT_TRUE(Read(path, movie, layout)) << "the file no longer opens";
    EXPECT_FALSE(layout.damagedTail);
    cutOffTails += layout.end < layout.fileSize;
    twoMovieAtoms += !layout.laterMovieAtoms.empty();
    ASSERT_TRUE(SameSamples(movie, original));
    const Probed probed = ProbePackets(path);
    ASSERT_TRUE(probed.clean) << probed.packets;
    ASSERT_EQ(probed.packets, expected.packets);
    largest = std::max<uint64_t>(largest, fs::file_size(path));
  }
  std::printf("save kill, %s: %d kills, a save %lld us; killed mid-save as the file shows: %d "
              "with a cut-off free tail, %d with two movie atoms; every file opened with all its "
              "samples and gave ffprobe every packet; file at most %llu bytes (%llu at the start)\n",
              GetParam()[0] != 0 ? "movie atom first" : "movie atom last", kills,
              static_cast<long long>(perSave.count()), cutOffTails, twoMovieAtoms,
              static_cast<unsigned long long>(largest), static_cast<unsigned long long>(sizeAtStart));
}

INSTANTIATE_TEST_SUITE_P(Layouts, SaveKill, ::testing::Values("", "-movflags faststart"),
                         [](const auto& info) { return info.index == 0 ? "MovieAtomLast" : "MovieAtomFirst"; });

}  // namespace
}  // namespace qtl
