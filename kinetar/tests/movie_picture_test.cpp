// EditableMovie.Picture and Poster through the reference host, on movies that ffmpeg made: each
// picture equals ffmpeg's own decode of the frame (-vf select), at positions forward and back.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

#include "kinetar/tests/movie_fixture.h"
#include "test_support/frame_table.h"
#include "xolmhost/classes/picture.h"

namespace kinetar::testing {
namespace {

using xolmhost::Object;

// These must agree with the size and rate spelled out in kSource. Its two seconds at 25 frames per
// second give frames 0 to 49.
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
  static double psnr(const Object& picture, const std::string& rgb, int width = kWidth, int height = kHeight) {
    EXPECT_EQ(xolmhost::PictureWidth(picture), width);
    EXPECT_EQ(xolmhost::PictureHeight(picture), height);
    if (rgb.size() != size_t(width) * height * 3) return 0;
    double squares = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const uint32_t pixel = xolmhost::PicturePixel(picture, x, y);
        for (int c = 0; c < 3; ++c) {
          const double d = double((pixel >> (16 - 8 * c)) & 0xFF) -
                           double(static_cast<uint8_t>(rgb[size_t(y * width + x) * 3 + size_t(c)]));
          squares += d * d;
        }
      }
    return squares == 0 ? INFINITY : 10 * std::log10(255.0 * 255.0 / (squares / (width * height * 3)));
  }
  // Every frame of the frame table (widths 1 to 17 and the wide ones, heights 1, 2 and 16, each
  // chroma layout of H.264, MPEG-4, MPEG-2 and HEVC) as a host picture equals ffmpeg's decode:
  // exactly for H.264 and HEVC, within 3 per channel for MPEG-4 and MPEG-2, whose transforms may
  // round differently in ffmpeg's 64-bit build and this 32-bit one.
  void checkFrameTable(bool whole) {
    const auto fixtures = xolm::testing::MakeFrameFixtures(scratch.path(), xolm::testing::FrameCases(whole));
    for (const auto& fixture : fixtures) {
      const auto& c = fixture.frameCase;
      SCOPED_TRACE(c.Name());
      const int tolerance = c.codec == "mpeg4" || c.codec == "mpeg2video" ? 3 : 0;
      Object movie = openMovie(fixture.path);
      for (int k = 0; k < xolm::testing::kTableFrames; ++k) {
        host.set(movie, "Position", (k + 0.5) / kRate);
        Object picture = host.get(movie, "Picture").obj();
        ASSERT_FALSE(picture.isNil()) << "frame " << k;
        ASSERT_EQ(xolmhost::PictureWidth(picture), c.width);
        ASSERT_EQ(xolmhost::PictureHeight(picture), c.height);
        const std::vector<uint8_t>& want = fixture.frames[size_t(k)];
        int wrong = 0;
        for (int y = 0; y < c.height; ++y)
          for (int x = 0; x < c.width; ++x) {
            const uint32_t pixel = xolmhost::PicturePixel(picture, x, y);
            const uint8_t* bgra = &want[(size_t(y) * size_t(c.width) + size_t(x)) * 4];
            bool near = true;
            for (int channel = 0; channel < 3; ++channel)
              near = near && std::abs(int((pixel >> (8 * channel)) & 0xFF) - int(bgra[channel])) <= tolerance;
            wrong += !near;
          }
        EXPECT_EQ(wrong, 0) << "frame " << k;
      }
    }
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
  // The MP4 ones are 'mp4v' entries whose decoder configuration names the codec.
  for (const Case& c : {Case{"png", "-c:v png", INFINITY},
                        Case{"h264", "-c:v libx264 -bf 3 -g 12 -pix_fmt yuv420p", 50},
                        Case{"mpeg4", "-c:v mpeg4 -bf 2 -g 12 -q:v 3", 50},
                        Case{"mpeg1-mp4", "-c:v mpeg1video -bf 2 -g 12 -q:v 2 -f mp4", 40},
                        Case{"mpeg2-mp4", "-c:v mpeg2video -bf 2 -g 12 -q:v 2 -f mp4", 40},
                        Case{"mjpeg-mp4", "-c:v mjpeg -q:v 2 -f mp4", 40},
                        Case{"png-mp4", "-c:v png -f mp4", INFINITY}}) {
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
  // Must hold before the loop below, which indexes both buffers by the same `i`.
  ASSERT_EQ(saved.size(), expected[0].size());
  // Keeps the largest difference in any one channel, so a single wrong pixel is not averaged away.
  size_t worst = 0;
  for (size_t i = 0; i < saved.size(); ++i)
    worst = std::max<size_t>(worst, size_t(std::abs(int(uint8_t(saved[i])) - int(uint8_t(expected[0][i])))));
  EXPECT_EQ(worst, 0u);
}

TEST_F(MoviePictureTest, PosterIsTheFrameAtThePosterTime) {
  const std::string path = made("png.mov", kSource + " -c:v png");
  Object movie = openMovie(path);
  // This is 0.75 s, inside frame 18 (0.72 to 0.76 s). Multiplying before dividing keeps the
  // integer result accurate: a scale of 600 gives 450.
  const TimeValue poster = 3 * qt->GetMovieTimeScale(movieOf(movie)) / 4;  // frame 18
  qt->SetMoviePosterTime(movieOf(movie), poster);
  host.set(movie, "TimeValue", poster);
  Object atPoster = host.get(movie, "Picture").obj();
  // Moves away from the poster time, so that a Poster taken from the current position would show
  // frame 0 and fail.
  host.set(movie, "TimeValue", 0);
  Object posterPicture = host.get(movie, "Poster").obj();
  ASSERT_FALSE(atPoster.isNil());
  ASSERT_FALSE(posterPicture.isNil());
  int differing = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      differing += xolmhost::PicturePixel(atPoster, x, y) != xolmhost::PicturePixel(posterPicture, x, y);
  EXPECT_EQ(differing, 0);
  // The two pictures could agree and both be wrong, so the poster is also held against ffmpeg's
  // frame.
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
  // Halfway through the one-second sound, so the missing picture comes from the lack of video and
  // not from the movie's end.
  host.set(sound, "Position", 0.5);
  EXPECT_TRUE(host.get(sound, "Picture").obj().isNil());
  EXPECT_TRUE(host.get(sound, "Poster").obj().isNil());
}

// Bytes of a file, and the file written back.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}
void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}
void PutU32(std::string& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = static_cast<char>(value >> (24 - 8 * i));
}
// Sets the first matrix after atom type `type` (`tkhd`, `mvhd`) at `offset` bytes from its
// version byte: a b u / c d v / x y w, given in 16.16 (u v w in 2.30).
void PutMatrix(std::string& bytes, const std::string& type, size_t offset, const std::vector<double>& m) {
  const size_t header = bytes.find(type) + 4;
  for (size_t i = 0; i < 9; ++i)
    PutU32(bytes, header + offset + 4 * i,
           uint32_t(int32_t(std::lround(m[i] * (i % 3 == 2 ? 1 << 30 : 1 << 16)))));
}
constexpr size_t kTrackMatrix = 40, kMovieMatrix = 36;

// A phone's movie stands upright: rotated by its track matrix (ffmpeg's rotate metadata), the
// picture is turned as ffmpeg turns it on decoding, exactly.
TEST_F(MoviePictureTest, RotatedTrackPictureIsTurned) {
  const std::string upright = made("upright.mov", kSource + " -c:v png");
  for (int degrees : {90, 180, 270}) {
    SCOPED_TRACE(degrees);
    const std::string turned =
        made("turned" + std::to_string(degrees) + ".mov",
             "-i '" + upright + "' -c copy -metadata:s:v:0 rotate=" + std::to_string(degrees));
    const bool across = degrees != 180;
    const int width = across ? kHeight : kWidth, height = across ? kWidth : kHeight;
    const std::string expected =
        RunTool("ffmpeg -v error -i '" + turned + "' -frames:v 1 -f rawvideo -pix_fmt rgb24 -");
    ASSERT_EQ(expected.size(), size_t(width) * height * 3);
    Object movie = openMovie(turned);
    host.set(movie, "Position", 0.5 / kRate);
    Object picture = host.get(movie, "Picture").obj();
    ASSERT_FALSE(picture.isNil());
    ASSERT_EQ(xolmhost::PictureWidth(picture), width);
    ASSERT_EQ(xolmhost::PictureHeight(picture), height);
    int wrong = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const uint32_t pixel = xolmhost::PicturePixel(picture, x, y);
        const auto* rgb = reinterpret_cast<const uint8_t*>(&expected[(size_t(y) * width + x) * 3]);
        wrong += pixel != ((uint32_t{rgb[0]} << 16) | (uint32_t{rgb[1]} << 8) | rgb[2]);
      }
    EXPECT_EQ(wrong, 0);
  }
}

// A track's scale and the movie's scale size the picture (both multiply); a matrix that turns by
// another angle gives the bounding box of the turned picture, white outside it.
TEST_F(MoviePictureTest, TrackAndMovieMatricesScaleAndTurnThePicture) {
  const std::string upright = made("upright.mov", kSource + " -c:v png");
  const std::string original = ReadAll(upright);
  struct Case {
    const char* name;
    std::vector<double> track, movie;
    int width, height;
  };
  const std::vector<double> identity = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  const double c = std::cos(std::numbers::pi / 6), s = std::sin(std::numbers::pi / 6);
  for (const Case& t : {Case{"track scale", {2, 0, 0, 0, 1.5, 0, 0, 0, 1}, identity, 128, 72},
                        Case{"movie scale", identity, {0.5, 0, 0, 0, 0.5, 0, 0, 0, 1}, 32, 24},
                        Case{"both", {2, 0, 0, 0, 2, 0, 0, 0, 1}, {0.5, 0, 0, 0, 0.75, 0, 0, 0, 1}, 64, 72},
                        Case{"30 degrees", {c, s, 0, -s, c, 0, 0, 0, 1}, identity, 79, 74}}) {
    SCOPED_TRACE(t.name);
    std::string bytes = original;
    PutMatrix(bytes, "tkhd", kTrackMatrix, t.track);
    PutMatrix(bytes, "mvhd", kMovieMatrix, t.movie);
    const std::string path = scratch.file(std::string(t.name) + ".mov");
    WriteAll(path, bytes);
    Object movie = openMovie(path);
    host.set(movie, "Position", 0.5 / kRate);
    Object picture = host.get(movie, "Picture").obj();
    ASSERT_FALSE(picture.isNil());
    ASSERT_EQ(xolmhost::PictureWidth(picture), t.width);
    ASSERT_EQ(xolmhost::PictureHeight(picture), t.height);
    if (t.track[1] == 0) {
      // Scaled: ffmpeg's bilinear or area scaling of the frame, closely.
      const std::string expected = RunTool("ffmpeg -v error -i '" + upright + "' -frames:v 1 -vf scale=" +
                                           std::to_string(t.width) + ":" + std::to_string(t.height) +
                                           ":flags=" + (t.width > kWidth ? "bilinear" : "area") +
                                           " -f rawvideo -pix_fmt rgb24 -");
      EXPECT_GE(psnr(picture, expected, t.width, t.height), 25);
    } else {
      // Turned: the corners lie outside the turned frame, white.
      EXPECT_EQ(xolmhost::PicturePixel(picture, 0, 0), 0xFFFFFFu);
      EXPECT_EQ(xolmhost::PicturePixel(picture, t.width - 1, t.height - 1), 0xFFFFFFu);
    }
  }
}

// A variable-rate movie (three stills shown 0.52, 0.28 and 0.04 s) whose last sample is given
// 20 ms less than its track runs: the last picture stays shown until the track's end.
TEST_F(MoviePictureTest, LastPictureStaysUntilTheTracksEnd) {
  std::string list = "ffconcat version 1.0\n";
  for (const auto& [hue, seconds] : {std::pair{0, "0.52"}, {120, "0.28"}, {240, "0.04"}}) {
    // Named beside the list, which ffmpeg reads them from (a path of this build's would be a
    // Windows one under Wine).
    const std::string still = "still" + std::to_string(hue) + ".png";
    RunTool("ffmpeg -v error -y -f lavfi -i testsrc2=size=64x48 -frames:v 1 -vf hue=h=" + std::to_string(hue) +
            " '" + scratch.file(still) + "'");
    list += "file '" + still + "'\nduration " + seconds + "\n";
  }
  scratch.write("stills.txt", list);
  const std::string made = this->made("stills.mov", "-f concat -safe 0 -i '" + scratch.file("stills.txt") +
                                                    "' -fps_mode vfr -c:v png");
  std::string bytes = ReadAll(made);
  const size_t stts = bytes.find("stts") + 4;
  const auto u32 = [&](size_t at) {
    return (uint32_t(uint8_t(bytes[at])) << 24) | (uint32_t(uint8_t(bytes[at + 1])) << 16) |
           (uint32_t(uint8_t(bytes[at + 2])) << 8) | uint8_t(bytes[at + 3]);
  };
  const uint32_t entries = u32(stts + 4);
  const size_t last = stts + 8 + 8 * size_t(entries - 1);
  ASSERT_EQ(u32(last), 1u);  // one sample, the last
  const uint32_t shortened = u32(last + 4) / 2;  // 40 ms to 20 ms
  PutU32(bytes, last + 4, shortened);
  const std::string path = scratch.file("stills-short.mov");
  WriteAll(path, bytes);

  Object movie = openMovie(path);
  const double duration = double(qt->GetMovieDuration(movieOf(movie))) / qt->GetMovieTimeScale(movieOf(movie));
  host.set(movie, "Position", 0.81);
  Object inLast = host.get(movie, "Picture").obj();
  ASSERT_FALSE(inLast.isNil());
  for (double before : {0.015, 0.005}) {
    host.set(movie, "Position", duration - before);
    EXPECT_FALSE(host.get(movie, "EOF").b());
    Object picture = host.get(movie, "Picture").obj();
    ASSERT_FALSE(picture.isNil()) << before;
    EXPECT_EQ(xolmhost::PicturePixel(picture, 10, 10), xolmhost::PicturePixel(inLast, 10, 10));
  }
}

TEST_F(MoviePictureTest, FrameTableEqualsFfmpegsDecode) { checkFrameTable(false); }
// The whole table takes minutes: run it with --gtest_also_run_disabled_tests.
TEST_F(MoviePictureTest, DISABLED_WholeFrameTable) { checkFrameTable(true); }

}  // namespace
}  // namespace kinetar::testing
