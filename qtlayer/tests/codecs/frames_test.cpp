// Frames of movies that ffmpeg made, composed inside the library and compared pixel by pixel
// with ffmpeg's own decode of the same frames: exact for lossless codecs, within a PSNR for the
// others. Also the display order of B-frames, edit lists, two tracks with layers and offsets,
// times without a frame, and samples that do not decode.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "qtlayer/codecs/frame_decoder.h"
#include "qtlayer/codecs/image_codecs.h"
#include "qtlayer/movies/movie_files.h"
#include "qtlayer/codecs/movie_frames.h"
#include "qtlayer/movies/movies.h"
#include "qtlayer/movies/objects.h"
#include "qtlayer/core/handles.h"
#include "qtlayer/imaging/pictures.h"
#include "qtlayer/movies/tracks.h"
#include "test_support/command.h"
#include "test_support/frame_table.h"
#include "test_support/guarded_buffer.h"
#include "test_support/scratch_directory.h"

namespace qtl {
namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 64, kHeight = 48, kRate = 25, kFrames = 50;
const std::string kSource = "-f lavfi -i testsrc2=size=64x48:rate=25:duration=2";

// The folder of the movies ffmpeg makes for these tests, made once for the whole run.
const fs::path& MovieDir() {
  static const xolm::testing::ScratchDirectory scratch("qtlayer_frames");
  static const fs::path dir = scratch.path();
  return dir;
}

std::string Run(const std::string& command) {
  const xolm::testing::CommandResult result = xolm::testing::RunCommand(command);
  EXPECT_EQ(result.status, 0) << command;
  return result.output;
}

// `name` in the movie folder, made by ffmpeg with `arguments` when it is not there yet.
std::string Made(const std::string& name, const std::string& arguments) {
  const std::string path = (MovieDir() / name).string();
  if (!fs::exists(path)) Run("ffmpeg -v error -y " + arguments + " '" + path + "'");
  return path;
}

// ffmpeg's decode of frames `frames` (display order, counted after the edit list) of the first
// video stream, or of `stream`, as rgb24.
std::vector<std::vector<uint8_t>> FfmpegFrames(const std::string& path, std::vector<int> frames,
                                               int width, int height, const std::string& stream = "0:v:0") {
  std::sort(frames.begin(), frames.end());
  frames.erase(std::unique(frames.begin(), frames.end()), frames.end());
  std::string select;
  for (int k : frames)
    select += (select.empty() ? "" : "+") + std::string("eq(n\\,") + std::to_string(k) + ")";
  const std::string raw = Run("ffmpeg -v error -i '" + path + "' -map " + stream + " -vf \"select='" +
                              select + "'\" -vsync 0 -f rawvideo -pix_fmt rgb24 -");
  const size_t size = static_cast<size_t>(width) * height * 3;
  EXPECT_EQ(raw.size(), size * frames.size()) << path;
  std::vector<std::vector<uint8_t>> result;
  for (size_t i = 0; i < frames.size() && (i + 1) * size <= raw.size(); ++i)
    result.emplace_back(raw.begin() + static_cast<std::ptrdiff_t>(i * size),
                        raw.begin() + static_cast<std::ptrdiff_t>((i + 1) * size));
  return result;
}

// Peak signal-to-noise ratio of a picture against rgb24 pixels of the same size; infinity when
// they are equal.
double Psnr(const PixelImage& picture, const std::vector<uint8_t>& rgb) {
  double squares = 0;
  const size_t count = static_cast<size_t>(picture.width) * picture.height;
  for (size_t i = 0; i < count; ++i)
    for (int c = 0; c < 3; ++c) {
      const double d = double(picture.pixels[i * 4 + 1 + c]) - double(rgb[i * 3 + c]);
      squares += d * d;
    }
  if (squares == 0) return INFINITY;
  return 10 * std::log10(255.0 * 255.0 / (squares / (count * 3)));
}

// A movie of the library opened from a file, and closed again.
class OpenMovie {
 public:
  explicit OpenMovie(const std::string& path) {
    FSSpec spec;
    EXPECT_EQ(NativePathNameToFSSpec(path.c_str(), &spec, 0), noErr);
    EXPECT_EQ(OpenMovieFile(&spec, &file_, fsRdPerm), noErr);
    int16_t id = 0;
    EXPECT_EQ(NewMovieFromFile(&movie_, file_, &id, nullptr, 0, nullptr), noErr) << path;
  }
  ~OpenMovie() {
    DisposeMovie(movie_);
    CloseMovieFile(file_);
  }
  QTLMovie& operator*() const { return *MovieOf(movie_); }
  ::Movie handle() const { return movie_; }

 private:
  int16_t file_ = 0;
  ::Movie movie_ = nullptr;
};

// The frame at `time`, copied; `shown` tells whether there is one. The frame as a bitmap must
// come out alike: the same result, and rows of the same pixels in a bitmap's byte order.
OSErr ComposeMovieFrame(QTLMovie& movie, int64_t time, PixelImage& frame, bool& shown) {
  PicHandle picture = nullptr;
  const OSErr err = qtl::ComposeMovieFrame(movie, time, picture);
  PictureBitmap bitmap;
  shown = picture != nullptr && ReadPicture(picture, &bitmap);
  if (shown) {
    frame.width = bitmap.width;
    frame.height = bitmap.height;
    frame.pixels.assign(bitmap.pixels, bitmap.pixels + frame.RowBytes() * static_cast<size_t>(frame.height));
  }
  KillPicture(picture);

  Handle dib = nullptr;
  EXPECT_EQ(ComposeMovieDIB(movie, time, dib), err);
  EXPECT_EQ(dib != nullptr, shown);
  if (shown && dib != nullptr) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(*dib);
    EXPECT_EQ(size_t(GetHandleSize(dib)), 40 + frame.pixels.size());
    int32_t header[3];
    std::memcpy(header, bytes + 4, sizeof header);
    EXPECT_EQ(header[0], frame.width);
    EXPECT_EQ(header[1], -frame.height);  // top-down
    int wrong = 0;
    for (size_t i = 0; i < frame.pixels.size(); i += 4)
      wrong += bytes[40 + i] != frame.pixels[i + 3] || bytes[41 + i] != frame.pixels[i + 2] ||
               bytes[42 + i] != frame.pixels[i + 1] || bytes[43 + i] != 0xFF;
    EXPECT_EQ(wrong, 0);
  }
  DisposeHandle(dib);
  return err;
}

// The movie time in the middle of display frame k.
int64_t TimeOfFrame(QTLMovie& movie, int k) {
  return (2 * k + 1) * int64_t{GetMovieTimeScale(&movie)} / (2 * kRate);
}

struct Codec {
  const char* name;
  const char* arguments;
  double minPsnr;  // INFINITY: exact
};
void PrintTo(const Codec& c, std::ostream* out) { *out << "ffmpeg " << c.arguments; }

// For the lossy codecs the reference is ffmpeg's decoder and colour conversion of the same
// samples: libavcodec's codecs decode the same YUV, so only the conversion to RGB may differ;
// JPEG goes through libjpeg-turbo, whose transform and chroma upsampling differ a little more.
// The PSNR is in decibels over R, G and B.
const Codec kCodecs[] = {
    {"png", "-c:v png", INFINITY},
    {"rgb24", "-c:v rawvideo -pix_fmt rgb24", INFINITY},
    {"argb", "-c:v rawvideo -pix_fmt argb", INFINITY},
    {"rgb555", "-c:v rawvideo -pix_fmt rgb555be", INFINITY},
    {"qtrle", "-c:v qtrle", INFINITY},
    {"mjpeg444", "-c:v mjpeg -q:v 3 -pix_fmt yuvj444p", 40},
    // With chroma at half resolution the two upsample it differently: libjpeg-turbo smoothly,
    // ffmpeg's conversion by repeating, which on this test pattern's sharp colour edges costs
    // PSNR; wrong colours or misplaced blocks would still fall far below.
    {"mjpeg", "-c:v mjpeg -q:v 3", 22},
    {"h264", "-c:v libx264 -bf 3 -g 12 -pix_fmt yuv420p", 50},
    {"mpeg4", "-c:v mpeg4 -bf 2 -g 12 -q:v 3", 50},
    // Open groups: B-frames after a sync sample in decoding order that show before it.
    {"h264open", "-c:v libx264 -bf 3 -g 12 -x264-params open-gop=1 -pix_fmt yuv420p", 50},
};

// The movie of `codec`'s test frames.
std::string MovieIn(const Codec& codec) {
  return Made(std::string(codec.name) + ".mov", kSource + " " + codec.arguments);
}
std::string MovieIn(const std::string& name) {
  return MovieIn(*std::find_if(std::begin(kCodecs), std::end(kCodecs),
                               [&](const Codec& c) { return c.name == name; }));
}

class CodecFrames : public ::testing::TestWithParam<Codec> {};

// Frames in a jumping order: forward steps, a jump back, a jump ahead over sync samples and back
// into a group of pictures whose frames came out already.
const std::vector<int> kJumps = {0, 1, 2, 3, 11, 12, 13, 14, 30, 29, 5, 49, 48, 24, 25};

TEST_P(CodecFrames, EqualFfmpegsDecodeForwardAndBack) {
  const Codec& codec = GetParam();
  const std::string path = MovieIn(codec);
  const auto expected = FfmpegFrames(path, kJumps, kWidth, kHeight);
  ASSERT_EQ(expected.size(), 15u);
  std::vector<int> sorted = kJumps;
  std::sort(sorted.begin(), sorted.end());
  OpenMovie movie(path);
  double worst = INFINITY;
  for (int k : kJumps) {
    PixelImage picture;
    bool shown = false;
    ASSERT_EQ(ComposeMovieFrame(*movie, TimeOfFrame(*movie, k), picture, shown), noErr) << k;
    ASSERT_TRUE(shown) << k;
    ASSERT_EQ(picture.width, kWidth);
    ASSERT_EQ(picture.height, kHeight);
    const auto at = std::find(sorted.begin(), sorted.end(), k) - sorted.begin();
    const auto& reference = expected[static_cast<size_t>(at)];
    const double psnr = Psnr(picture, reference);
    EXPECT_GE(psnr, codec.minPsnr) << codec.name << " frame " << k;
    worst = std::min(worst, psnr);
  }

  RecordProperty("worst_psnr", std::to_string(worst));
}

INSTANTIATE_TEST_SUITE_P(Codecs, CodecFrames, ::testing::ValuesIn(kCodecs),
                         [](const auto& info) { return std::string(info.param.name); });

// Every frame of an H.264 movie with B-frames in turn, forward and back, and the same movie cut
// with an edit list by a stream copy from 0.6 s (its first shown frame is frame 15, three samples
// after a sync one).
TEST(MovieFrames, WalkThroughBFramesAndAnEditList) {
  const std::string whole = MovieIn("h264");
  const std::string cut = Made("cut.mov", "-ss 0.6 -i '" + whole + "' -c copy");
  for (const auto& [path, frames] : {std::pair{whole, kFrames}, std::pair{cut, kFrames - 15}}) {
    std::vector<int> all(static_cast<size_t>(frames));
    for (int k = 0; k < frames; ++k) all[static_cast<size_t>(k)] = k;
    const auto expected = FfmpegFrames(path, all, kWidth, kHeight);
    ASSERT_EQ(expected.size(), all.size());
    OpenMovie movie(path);
    // Forward, then backward through the kept frames of each group.
    for (int i = 0; i < 2 * frames; ++i) {
      const int k = i < frames ? i : 2 * frames - 1 - i;
      PixelImage picture;
      bool shown = false;
      ASSERT_EQ(ComposeMovieFrame(*movie, TimeOfFrame(*movie, k), picture, shown), noErr) << k;
      ASSERT_TRUE(shown);
      EXPECT_GE(Psnr(picture, expected[static_cast<size_t>(k)]), 50) << path << " frame " << k;
    }
    // The movie's end has no frame.
    PixelImage picture;
    bool shown = true;
    EXPECT_EQ(ComposeMovieFrame(*movie, GetMovieDuration(movie.handle()), picture, shown), noErr);
    EXPECT_FALSE(shown);
  }
}

// Bytes of a file, and the file written back.
std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}
void WriteAll(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                             static_cast<std::streamsize>(bytes.size()));
}
void PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

// Two tracks: a 64x48 one, and a 40x24 one moved to (40, 30) in front of it (layer -1): the
// movie's box is their union, 80x54, white where neither lies. In 4:2:0 the front track's rows
// end short of a block of 16 pixels, and the pixels behind and below them must stay.
TEST(MovieFrames, ComposeTracksByLayerAtTheirOffsets) {
  for (const auto& [name, codec, tolerance] :
       {std::tuple{"png", "-c:v png", 0}, {"mpeg4", "-c:v mpeg4 -q:v 2", 3}}) {
    SCOPED_TRACE(name);
    const std::string made = Made(std::string("two-") + name + ".mov",
                                  kSource + " -f lavfi -i testsrc=size=40x24:rate=25:duration=2 -map 0 -map 1 " + codec);
    const std::string path = (MovieDir() / (std::string("two-moved-") + name + ".mov")).string();
    std::vector<uint8_t> bytes = ReadAll(made);
    const std::string tkhd = "tkhd";
    auto second = std::search(bytes.begin(), bytes.end(), tkhd.begin(), tkhd.end());
    second = std::search(second + 4, bytes.end(), tkhd.begin(), tkhd.end());
    ASSERT_NE(second, bytes.end());
    const auto header = static_cast<size_t>(second - bytes.begin()) + 4;  // version and flags
    ASSERT_EQ(bytes[header], 0);
    bytes[header + 3] |= 1;     // enabled (ffmpeg enables one track of a kind)
    bytes[header + 32] = 0xFF;  // layer -1
    bytes[header + 33] = 0xFF;
    PutU32(bytes, header + 40 + 24, 40u << 16);  // matrix translation x
    PutU32(bytes, header + 40 + 28, 30u << 16);  // and y
    WriteAll(path, bytes);

    const int k = 7;
    const auto big = FfmpegFrames(made, {k}, 64, 48, "0:v:0");
    const auto small = FfmpegFrames(made, {k}, 40, 24, "0:v:1");
    ASSERT_EQ(big.size() + small.size(), 2u);
    OpenMovie movie(path);
    PixelImage picture;
    bool shown = false;
    ASSERT_EQ(ComposeMovieFrame(*movie, TimeOfFrame(*movie, k), picture, shown), noErr);
    ASSERT_TRUE(shown);
    ASSERT_EQ(picture.width, 80);
    ASSERT_EQ(picture.height, 54);
    int wrong = 0;
    for (int y = 0; y < 54; ++y)
      for (int x = 0; x < 80; ++x) {
        const uint8_t* p = picture.Row(y) + x * 4;
        const uint8_t* want = nullptr;
        static const uint8_t white[3] = {255, 255, 255};
        if (x >= 40 && y >= 30) want = &small[0][((y - 30) * 40 + (x - 40)) * 3];
        else if (x < 64 && y < 48) want = &big[0][(y * 64 + x) * 3];
        else want = white;
        bool near = p[0] == 255;
        for (int c = 0; c < 3; ++c) near = near && std::abs(p[1 + c] - want[c]) <= tolerance;
        wrong += !near;
      }
    EXPECT_EQ(wrong, 0);

    // Disabled, the small track neither shows nor counts in the box.
    SetTrackEnabled(GetMovieIndTrack(movie.handle(), 2), 0);
    ASSERT_EQ(ComposeMovieFrame(*movie, TimeOfFrame(*movie, k), picture, shown), noErr);
    ASSERT_EQ(picture.width, 64);
    EXPECT_GE(Psnr(picture, big[0]), tolerance == 0 ? INFINITY : 40);
  }
}

TEST(MovieFrames, NoFrameWithoutVideo) {
  const std::string path = Made("sound.mov", "-f lavfi -i sine=duration=1 -c:a pcm_s16le");
  OpenMovie movie(path);
  PixelImage picture;
  bool shown = true;
  EXPECT_EQ(ComposeMovieFrame(*movie, 10, picture, shown), noErr);
  EXPECT_FALSE(shown);
}

// A copy of `made` with the bytes of sample `sample` (0-based, decoding order) of its first
// track overwritten by `fill`.
std::string Damaged(const std::string& made, const std::string& name, int64_t sample, uint8_t fill) {
  std::vector<uint8_t> bytes = ReadAll(made);
  {
    OpenMovie movie(made);
    const Sample& entry = (*movie).model.tracks[0].media.samples[static_cast<size_t>(sample)];
    std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(entry.fileOffset), entry.size, fill);
  }
  const std::string path = (MovieDir() / name).string();
  WriteAll(path, bytes);
  return path;
}

// A sample that does not decode gives codecErr and no picture, in the library's codecs and in
// libavcodec's; frames before it still decode. A codec nothing decodes gives noCodecErr.
TEST(MovieFrames, SamplesThatDoNotDecode) {
  for (const char* codec : {"png", "mjpeg", "h264"}) {
    const std::string path = Damaged(MovieIn(codec), std::string("damaged-") + codec + ".mov", 0, 0xFF);
    OpenMovie movie(path);
    PixelImage picture;
    bool shown = false;
    EXPECT_EQ(ComposeMovieFrame(*movie, TimeOfFrame(*movie, 0), picture, shown), codecErr) << codec;
    EXPECT_FALSE(shown);
  }
  std::vector<uint8_t> bytes = ReadAll(MovieIn("h264"));
  const std::string avc1 = "avc1";
  const auto at = std::search(bytes.begin(), bytes.end(), avc1.begin(), avc1.end());
  ASSERT_NE(at, bytes.end());
  std::copy_n("zzzz", 4, at);
  const std::string path = (MovieDir() / "unknown.mov").string();
  WriteAll(path, bytes);
  OpenMovie movie(path);
  PixelImage picture;
  bool shown = false;
  EXPECT_EQ(ComposeMovieFrame(*movie, 0, picture, shown), noCodecErr);
}

// Each frame of the table, converted straight into a destination that ends at a page the process
// may not touch, in either byte order: ffmpeg's decode (its conversion to B, G, R, A), and nothing
// written past the last pixel.
void CheckFrameTable(bool whole) {
  const auto fixtures =
      xolm::testing::MakeFrameFixtures(MovieDir().string(), xolm::testing::FrameCases(whole));
  for (const auto& fixture : fixtures) {
    const auto& c = fixture.frameCase;
    SCOPED_TRACE(c.Name());
    OpenMovie movie(fixture.path);
    QTLTrack& track = *(*movie).tracks[0];
    FrameDecoder frames;
    const size_t rowBytes = size_t(c.width) * 4;
    // H.264 and HEVC decode exactly alike everywhere; the MPEG-4 and MPEG-2 transforms may round
    // differently in ffmpeg's 64-bit build and this 32-bit one.
    const int tolerance = c.codec == "mpeg4" || c.codec == "mpeg2video" ? 3 : 0;
    for (int k = 0; k < xolm::testing::kTableFrames; ++k) {
      const int64_t sample = frames.SampleShownAt(track.model->media,
                                                  RefreshTimeline(track).MediaTimeAt(TimeOfFrame(*movie, k)));
      ASSERT_EQ(frames.Decode(track.model->media, &(*movie).dataFile->IO(), sample), noErr) << k;
      ASSERT_EQ(frames.Width(), c.width);
      ASSERT_EQ(frames.Height(), c.height);
      const std::vector<uint8_t>& want = fixture.frames[size_t(k)];
      for (const PixelOrder order : {PixelOrder::argb, PixelOrder::bgra}) {
        xolm::testing::GuardedBuffer destination(rowBytes * size_t(c.height));
        ASSERT_TRUE(frames.CopyTo(destination.data(), rowBytes, order));
        // Where each of B, G, R, A lies in the pixel.
        const int at[4] = {order == PixelOrder::bgra ? 0 : 3, order == PixelOrder::bgra ? 1 : 2,
                           order == PixelOrder::bgra ? 2 : 1, order == PixelOrder::bgra ? 3 : 0};
        int wrong = 0;
        for (size_t i = 0; i < destination.size(); i += 4) {
          const uint8_t* p = destination.data() + i;
          bool near = p[at[3]] == 0xFF;
          for (int channel = 0; channel < 3; ++channel)
            near = near && std::abs(int{p[at[channel]]} - int{want[i + size_t(channel)]}) <= tolerance;
          wrong += !near;
        }
        EXPECT_EQ(wrong, 0) << "frame " << k << (order == PixelOrder::bgra ? " B, G, R, A" : " A, R, G, B");
      }
    }
  }
}

TEST(FrameTable, EveryKindOfEdgeEqualsFfmpegsDecodeWithinTheDestination) { CheckFrameTable(false); }
// The whole table takes a few minutes: run it with --gtest_also_run_disabled_tests.
TEST(FrameTable, DISABLED_Whole) { CheckFrameTable(true); }

}  // namespace
}  // namespace qtl
