// EditableMovie.Picture and Poster through the reference host, on movies that ffmpeg made: each
// picture equals ffmpeg's own decode of the frame (-vf select), at positions forward and back.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "kinetar/tests/movie_fixture.h"
#include "xolmhost/classes/picture.h"

namespace kinetar::testing {
namespace {

using xolmhost::Object;

constexpr int kWidth = 64, kHeight = 48, kRate = 25;
const std::string kSource = "-f lavfi -i testsrc2=size=64x48:rate=25:duration=2";

class MoviePictureTest : public KinetarTest {
 protected:
  std::string made(const std::string& name, const std::string& arguments) {
    const std::string path = scratch.file(name);
    RunTool("ffmpeg -v error -y " + arguments + " '" + path + "'");
    return path;
  }
  // ffmpeg's decode of display frames `frames` (ascending) of a movie, rgb24 each.
  std::vector<std::string> ffmpegFrames(const std::string& path, const std::vector<int>& frames) {
    std::string select;
    for (int k : frames)
      select += (select.empty() ? "" : "+") + std::string("eq(n\\,") + std::to_string(k) + ")";
    const std::string raw = RunTool("ffmpeg -v error -i '" + path + "' -vf \"select='" + select +
                                    "'\" -vsync 0 -f rawvideo -pix_fmt rgb24 -");
    const size_t size = size_t{kWidth} * kHeight * 3;
    std::vector<std::string> result;
    for (size_t at = 0; at + size <= raw.size(); at += size) result.push_back(raw.substr(at, size));
    EXPECT_EQ(result.size(), frames.size());
    return result;
  }
  static std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  static void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  }
  // PSNR of a host picture against rgb24 pixels; infinity when equal.
  static double psnr(const Object& picture, const std::string& rgb) {
    EXPECT_EQ(xolmhost::PictureWidth(picture), kWidth);
    EXPECT_EQ(xolmhost::PictureHeight(picture), kHeight);
    double squares = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const uint32_t pixel = xolmhost::PicturePixel(picture, x, y);
        for (int c = 0; c < 3; ++c) {
          const double d = double((pixel >> (16 - 8 * c)) & 0xFF) -
                           double(static_cast<uint8_t>(rgb[size_t(y * kWidth + x) * 3 + size_t(c)]));
          squares += d * d;
        }
      }
    return squares == 0 ? INFINITY : 10 * std::log10(255.0 * 255.0 / (squares / (kWidth * kHeight * 3)));
  }
};

TEST_F(MoviePictureTest, PictureIsTheFrameAtPositionForwardAndBack) {
  struct Case {
    const char* name;
    const char* codec;
    double minPsnr;  // INFINITY: exact
  };
  const std::vector<int> order = {0, 1, 2, 13, 12, 30, 3, 49};
  std::vector<int> sorted = order;
  std::sort(sorted.begin(), sorted.end());
  for (const Case& c : {Case{"png", "-c:v png", INFINITY},
                        Case{"h264", "-c:v libx264 -bf 3 -g 12 -pix_fmt yuv420p", 50},
                        Case{"mpeg4", "-c:v mpeg4 -bf 2 -g 12 -q:v 3", 50}}) {
    const std::string path = made(std::string(c.name) + ".mov", kSource + " " + c.codec);
    const std::vector<std::string> expected = ffmpegFrames(path, sorted);
    ASSERT_EQ(expected.size(), sorted.size());
    Object movie = openMovie(path);
    for (int k : order) {
      host.set(movie, "Position", (k + 0.5) / kRate);
      Object picture = host.get(movie, "Picture").obj();
      ASSERT_FALSE(picture.isNil()) << c.name << " frame " << k;
      const size_t at = static_cast<size_t>(std::find(sorted.begin(), sorted.end(), k) - sorted.begin());
      EXPECT_GE(psnr(picture, expected[at]), c.minPsnr) << c.name << " frame " << k;
      EXPECT_EQ(xolmhost::PictureDescriptionLocks(picture), 0);
    }
  }
}

// Movies in the layouts that recorders write (fragments after an empty movie atom, the first
// fragment inside the movie atom, DASH) and one whose samples were given no durations: a walk of
// the track stops at every frame in display order, each picture ffmpeg's decode of that frame.
TEST_F(MoviePictureTest, EveryStepOfAWalkIsTheNextFrameFfmpegDecodes) {
  const std::string h264 = kSource + " -c:v libx264 -bf 3 -g 12 -pix_fmt yuv420p ";
  std::vector<int> frames(2 * kRate);
  for (int k = 0; k < 2 * kRate; ++k) frames[size_t(k)] = k;
  const struct {
    const char* name;
    const char* flags;
  } cases[] = {
      {"empty_moov.mp4", "-movflags frag_keyframe+empty_moov"},
      {"moov_first.mp4", "-movflags frag_keyframe"},
      {"dash.mp4", "-movflags frag_keyframe+empty_moov+default_base_moof+separate_moof+dash"},
      {"zero_deltas.mov", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = made(c.name, h264 + c.flags);
    const std::vector<std::string> expected = ffmpegFrames(path, frames);
    ASSERT_EQ(expected.size(), frames.size());
    if (std::string(c.name) == "zero_deltas.mov") {
      // Every time-to-sample delta of the one track (its movie atom ends the file) set to 0.
      std::string bytes = readFile(path);
      const size_t stts = bytes.rfind("stts");
      ASSERT_NE(stts, std::string::npos);
      const auto* entries = reinterpret_cast<const uint8_t*>(bytes.data() + stts + 8);
      const uint32_t count = (uint32_t(entries[0]) << 24) | (entries[1] << 16) | (entries[2] << 8) | entries[3];
      for (uint32_t i = 0; i < count; ++i) bytes.replace(stts + 16 + 8 * size_t(i), 4, std::string(4, '\0'));
      writeFile(path, bytes);
    }
    Object movie = openMovie(path);
    ASSERT_FALSE(movie.isNil());
    Object track = host.invoke(movie, "Track", {1}).obj();
    size_t step = 0;
    for (host.invoke(track, "FindFirstSample"); !host.get(movie, "EOF").b() && step < frames.size();
         host.invoke(track, "FindNextSample"), ++step) {
      Object picture = host.get(movie, "Picture").obj();
      ASSERT_FALSE(picture.isNil()) << "step " << step;
      EXPECT_GE(psnr(picture, expected[step]), 50) << "step " << step;
    }
    EXPECT_EQ(step, frames.size());
    EXPECT_TRUE(host.get(movie, "EOF").b());
  }
}

// Saved as PNG by the host, the picture reads back in ffmpeg as ffmpeg's own decode of the frame.
TEST_F(MoviePictureTest, SavedPictureEqualsFfmpegsFrame) {
  const std::string path = made("h264.mov", kSource + " -c:v libx264 -bf 3 -g 12 -pix_fmt yuv420p");
  const int k = 17;
  const std::vector<std::string> expected = ffmpegFrames(path, {k});
  ASSERT_EQ(expected.size(), 1u);
  Object movie = openMovie(path);
  host.set(movie, "Position", (k + 0.5) / kRate);
  Object picture = host.get(movie, "Picture").obj();
  ASSERT_FALSE(picture.isNil());
  const std::string png = scratch.file("frame.png");
  ASSERT_TRUE(host.invoke(picture, "Save", {host.folderItem(png)}).b());
  const std::string saved = RunTool("ffmpeg -v error -i '" + png + "' -f rawvideo -pix_fmt rgb24 -");
  ASSERT_EQ(saved.size(), expected[0].size());
  size_t worst = 0;
  for (size_t i = 0; i < saved.size(); ++i)
    worst = std::max<size_t>(worst, size_t(std::abs(int(uint8_t(saved[i])) - int(uint8_t(expected[0][i])))));
  EXPECT_EQ(worst, 0u);
}

TEST_F(MoviePictureTest, PosterIsTheFrameAtThePosterTime) {
  const std::string path = made("png.mov", kSource + " -c:v png");
  Object movie = openMovie(path);
  const TimeValue poster = 3 * qt->GetMovieTimeScale(movieOf(movie)) / 4;  // frame 18
  qt->SetMoviePosterTime(movieOf(movie), poster);
  host.set(movie, "TimeValue", poster);
  Object atPoster = host.get(movie, "Picture").obj();
  host.set(movie, "TimeValue", 0);
  Object posterPicture = host.get(movie, "Poster").obj();
  ASSERT_FALSE(atPoster.isNil());
  ASSERT_FALSE(posterPicture.isNil());
  int differing = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      differing += xolmhost::PicturePixel(atPoster, x, y) != xolmhost::PicturePixel(posterPicture, x, y);
  EXPECT_EQ(differing, 0);
  const std::vector<std::string> expected = ffmpegFrames(path, {18});
  ASSERT_EQ(expected.size(), 1u);
  EXPECT_EQ(psnr(posterPicture, expected[0]), INFINITY);
}

// At the movie's end (where a Position past it clamps to) there is no frame; a movie without
// video has none anywhere.
TEST_F(MoviePictureTest, NoPictureAtTheEndOrWithoutVideo) {
  Object movie = openMovie(made("png.mov", kSource + " -c:v png"));
  host.set(movie, "Position", 100.0);
  EXPECT_TRUE(host.get(movie, "EOF").b());
  EXPECT_TRUE(host.get(movie, "Picture").obj().isNil());

  Object sound = openMovie(made("sound.mov", "-f lavfi -i sine=duration=1 -c:a pcm_s16le"));
  host.set(sound, "Position", 0.5);
  EXPECT_TRUE(host.get(sound, "Picture").obj().isNil());
  EXPECT_TRUE(host.get(sound, "Poster").obj().isNil());
}

}  // namespace
}  // namespace kinetar::testing
