// QTVideoTrack through the reference host: movies filled with pictures drawn here, read back by
// ffprobe and ffmpeg (codec, frames, rate, duration, key frames, pixels) and by kinetar itself.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "kinetar/tests/movie_fixture.h"
#include "kinetar/video_track.h"
#include "xolmhost/classes/dialog_responder.h"
#include "xolmhost/classes/picture.h"

namespace kinetar::testing {
namespace {

using xolmhost::Object;

constexpr int kWidth = 64, kHeight = 48, kScale = 30;

// Frame `k` of a moving picture: a smooth gradient with two coloured boxes that move, so that
// frames differ and the lossy codecs have edges and flat areas to get right. 0x00RRGGBB.
uint32_t Scene(int k, int x, int y) {
  if (x >= 4 + 8 * k && x < 20 + 8 * k && y >= 8 && y < 24) return 0xE02010;
  if (x >= 40 - 4 * k && x < 56 - 4 * k && y >= 26 && y < 42) return 0x20C040;
  return (uint32_t(x * 4) << 16) | (uint32_t(y * 5) << 8) | uint32_t(128 + x);
}

// Frames as rgb24 bytes, row by row.
using Frame = std::string;

Frame SceneFrame(int k, int width = kWidth, int height = kHeight) {
  Frame frame;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const uint32_t c = Scene(k, x, y);
      frame += {char(c >> 16), char(c >> 8), char(c)};
    }
  return frame;
}

// What a 16-bit frame keeps: each colour's top 5 bits, widened again as decoders widen them.
Frame Quantized555(Frame frame) {
  for (char& c : frame) {
    const unsigned v = static_cast<uint8_t>(c) >> 3;
    c = static_cast<char>((v << 3) | (v >> 2));
  }
  return frame;
}

// Luma PSNR, and colour PSNR after a 4x4 box reduction (colour is stored at reduced resolution).
struct Psnr {
  double luma, colour;
};
Psnr Compare(const Frame& a, const Frame& b, int width = kWidth, int height = kHeight) {
  auto at = [&](const Frame& f, int x, int y, int c) { return double(uint8_t(f[size_t(y * width + x) * 3 + size_t(c)])); };
  auto psnr = [](double squares, double count) {
    return squares == 0 ? INFINITY : 10 * std::log10(255.0 * 255.0 / (squares / count));
  };
  double luma = 0, colour = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      double d = 0;
      for (int c = 0; c < 3; ++c) d += (at(a, x, y, c) - at(b, x, y, c)) * (c == 0 ? 0.299 : c == 1 ? 0.587 : 0.114);
      luma += d * d;
    }
  for (int y = 0; y < height; y += 4)
    for (int x = 0; x < width; x += 4)
      for (int c = 0; c < 3; ++c) {
        double d = 0;
        for (int j = 0; j < 4; ++j)
          for (int i = 0; i < 4; ++i) d += at(a, x + i, y + j, c) - at(b, x + i, y + j, c);
        colour += (d / 16) * (d / 16);
      }
  return {psnr(luma, width * height), psnr(colour, width * height * 3 / 16.0)};
}

// FNV-1a over the frames' bytes.
uint64_t Digest(const std::vector<Frame>& frames) {
  uint64_t h = 14695981039346656037ull;
  for (const Frame& frame : frames)
    for (char c : frame) h = (h ^ uint8_t(c)) * 1099511628211ull;
  return h;
}

class VideoTrackTest : public KinetarTest {
 protected:
  Object picture(int k, int width = kWidth, int height = kHeight) {
    Object pic = xolmhost::NewPicture(host, width, height);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) xolmhost::SetPicturePixel(pic, x, y, Scene(k, x, y));
    return pic;
  }
  // The dialog confirmed with `settings` (or cancelled for nullptr) on the next
  // SelectCompressionSettings; what it returned.
  bool select(const Object& track, const char* settings) {
    if (settings != nullptr) xolmhost::SetDialogResponse(host, true, settings);
    else xolmhost::SetDialogResponse(host, false, "");
    return host.invoke(track, "SelectCompressionSettings").b();
  }
  // ffmpeg's decode of every frame, rgb24.
  std::vector<Frame> decoded(const std::string& path, int width = kWidth, int height = kHeight) {
    const std::string raw = RunTool("ffmpeg -v error -i '" + path + "' -f rawvideo -pix_fmt rgb24 -");
    const size_t size = size_t(width) * size_t(height) * 3;
    std::vector<Frame> frames;
    for (size_t at = 0; at + size <= raw.size(); at += size) frames.push_back(raw.substr(at, size));
    return frames;
  }
  // The sync flags of the media's samples as the compressor reported them ("K" or "_" each).
  std::string syncFlags(const Object& movie) {
    const Media media = qt->GetTrackMedia(qt->GetMovieIndTrack(movieOf(movie), 1));
    std::string flags;
    for (int32_t n = 1; n <= qt->GetMediaSampleCount(media); ++n) {
      TimeValue time = 0;
      qt->SampleNumToMediaTime(media, n, &time, nullptr);
      int16_t sampleFlags = 0;
      qt->GetMediaSample(media, nullptr, 0, nullptr, time, nullptr, nullptr, nullptr, nullptr, 0,
                         nullptr, &sampleFlags);
      flags += (sampleFlags & mediaSampleNotSync) ? "_" : "K";
    }
    return flags;
  }
  // The pixels of a host picture, rgb24.
  static Frame pixelsOf(const Object& pic) {
    Frame frame;
    for (int y = 0; y < xolmhost::PictureHeight(pic); ++y)
      for (int x = 0; x < xolmhost::PictureWidth(pic); ++x) {
        const uint32_t c = xolmhost::PicturePixel(pic, x, y);
        frame += {char(c >> 16), char(c >> 8), char(c)};
      }
    return frame;
  }
};

// Every codec: ffprobe reads the codec, 3 frames at 30 per second lasting 0.1 s, and the key
// frames the compressor reported; ffmpeg decodes each frame to what went in (exactly, after 5-bit
// quantisation, or within the stated PSNR), and so does kinetar's own Picture for exact codecs.
TEST_F(VideoTrackTest, EveryCodecMakesAMovieThatFfmpegDecodesToTheFramesThatWentIn) {
  struct Case {
    const char* settings;  // nullptr: the default settings, no dialog
    const char* codecName;
    const char* pixelFormat;
    const char* keyFrames;
    enum { exact, quantized, lossy } kind;
    double minLuma, minColour;
    // Of ffmpeg's decode of the three frames, the same for movies made on Linux and on Windows
    // (Debian 12's libavcodec and x264 on both: the lossy codecs' bytes are the same too).
    uint64_t decodedDigest;
  };
  const Case cases[] = {
      {nullptr, "rawvideo", "rgb555be", "KKK", Case::quantized, 0, 0, 0x1e37d532fdaf4905},
      {"codec=raw depth=24", "rawvideo", "rgb24", "KKK", Case::exact, 0, 0, 0x39e20a2dd140e525},
      {"codec=raw depth=32", "rawvideo", "argb", "KKK", Case::exact, 0, 0, 0x39e20a2dd140e525},
      {"codec=png depth=24", "png", "rgb24", "KKK", Case::exact, 0, 0, 0x39e20a2dd140e525},
      {"codec=png depth=32", "png", "rgb24", "KKK", Case::exact, 0, 0, 0x39e20a2dd140e525},
      // Measured: JPEG luma 42.7 ... 46.4 dB, colour 34.3 ... 36.4; H.264 42.8 ... 43.2 and
      // 38.0 ... 39.3; MPEG-4 43.3 ... 44.0 and 37.6 ... 38.8.
      {"codec=jpeg depth=24 quality=512", "mjpeg", "yuvj420p", "KKK", Case::lossy, 40, 32, 0x5d6d002f1590ac9c},
      {"codec=avc1 depth=24 keyframes=2", "h264", "yuv420p", "K_K", Case::lossy, 40, 35, 0x6c2177f4dda24057},
      {"codec=mp4v depth=24 keyframes=2", "mpeg4", "yuv420p", "K_K", Case::lossy, 40, 35, 0x73eff4230b90d593},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings ? c.settings : "default settings");
    if (!XOLM_WITH_X264 && std::string(c.codecName) == "h264") continue;  // refused: below
    const std::string path = scratch.file("codec.mov");
    std::vector<Frame> input;
    {
      Object movie = createMovie(path);
      Object track = host.invoke(movie, "NewVideoTrack", {kWidth, kHeight, kScale}).obj();
      ASSERT_FALSE(track.isNil());
      if (c.settings != nullptr) {
        ASSERT_TRUE(select(track, c.settings));
      }
      for (int k = 0; k < 3; ++k) {
        Object pic = picture(k);
        host.invoke(track, "AppendPicture", {pic});
        EXPECT_EQ(xolmhost::PictureDescriptionLocks(pic), 0);
        input.push_back(SceneFrame(k));
      }
    }
    EXPECT_EQ(Probe(path, "stream=codec_name,pix_fmt,width,height,nb_frames,r_frame_rate,duration"),
              std::string("codec_name=") + c.codecName + "\nwidth=64\nheight=48\npix_fmt=" +
                  c.pixelFormat + "\nr_frame_rate=30/1\nduration=0.100000\nnb_frames=3\n");
    std::string probed;
    for (char flag : Probe(path, "packet=flags"))
      if (flag == 'K' || flag == '_') probed += flag;
    // "K_" per packet: the key mark, then the discard mark that is never set here.
    std::string keys;
    for (size_t i = 0; i < probed.size(); i += 2) keys += probed[i];
    EXPECT_EQ(keys, c.keyFrames);
    Object reopened = openMovie(path);
    EXPECT_EQ(syncFlags(reopened), c.keyFrames);

    const std::vector<Frame> frames = decoded(path);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(Digest(frames), c.decodedDigest);
    for (int k = 0; k < 3; ++k) {
      SCOPED_TRACE("frame " + std::to_string(k));
      if (c.kind == Case::exact) {
        EXPECT_TRUE(frames[k] == input[k]);
      } else if (c.kind == Case::quantized) {
        EXPECT_TRUE(frames[k] == Quantized555(input[k]));
      } else {
        const Psnr p = Compare(frames[k], input[k]);
        EXPECT_GE(p.luma, c.minLuma);
        EXPECT_GE(p.colour, c.minColour);
      }
      if (c.kind != Case::lossy) {
        host.set(reopened, "TimeValue", k * 20);  // movie time scale 600: 20 units a frame
        Object frame = host.get(reopened, "Picture").obj();
        ASSERT_FALSE(frame.isNil());
        EXPECT_TRUE(pixelsOf(frame) == frames[k]);
      }
    }
  }
}

// A nil picture adds the erased frame: white.
TEST_F(VideoTrackTest, NilPictureAddsAWhiteFrame) {
  const std::string path = scratch.file("white.mov");
  {
    Object movie = createMovie(path);
    Object track = host.invoke(movie, "NewVideoTrack", {kWidth, kHeight, kScale}).obj();
    host.invoke(track, "AppendPicture", {xolmhost::Nil});
  }
  const std::vector<Frame> frames = decoded(path);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_TRUE(frames[0] == Frame(size_t(kWidth) * kHeight * 3, char(0xFF)));
}

// Without any frame nothing goes into the track, and the media's edits still end.
TEST_F(VideoTrackTest, NothingAppendedInsertsNothingButEndsTheMediaEdits) {
  Object movie = createMovie(scratch.file("empty.mov"));
  host.invoke(movie, "NewVideoTrack", {kWidth, kHeight, kScale});  // released at once
  Object track = host.invoke(movie, "Track", {1}).obj();
  EXPECT_EQ(host.get(track, "TimeDuration").i(), 0);
  EXPECT_EQ(host.get(movie, "TimeDuration").i(), 0);
  const Media media = qt->GetTrackMedia(qt->GetMovieIndTrack(movieOf(movie), 1));
  Handle data = qt->NewHandle(4);
  EXPECT_EQ(qt->AddMediaSample(media, data, 0, 4, 1, nullptr, 1, 0, nullptr), invalidEditState);
  qt->DisposeHandle(data);
}

// Three frames at time scale 30 are 3 media units, a tenth of a second of the track at its end;
// the frame is the integer part of the track's dimensions, and a picture of another size is
// stretched over it.
TEST_F(VideoTrackTest, FramesTakeTheWholePixelsOfTheTrackDimensions) {
  const std::string path = scratch.file("size.mov");
  {
    Object movie = createMovie(path);
    Object track = host.invoke(movie, "NewVideoTrack", {320, 240, kScale}).obj();
    const Track qtTrack = qt->GetMovieIndTrack(movieOf(movie), 1);
    qt->SetTrackDimensions(qtTrack, 320 * 65536 + 32768, 240 * 65536 + 49152);
    for (int k = 0; k < 3; ++k) host.invoke(track, "AppendPicture", {picture(k)});
    EXPECT_EQ(host.get(track, "TimeDuration").i(), 3);
    track = Object();
    Object again = host.invoke(movie, "Track", {1}).obj();
    EXPECT_DOUBLE_EQ(host.get(again, "Duration").d(), 0.1);
  }
  EXPECT_EQ(Probe(path, "stream=width,height,nb_frames"), "width=320\nheight=240\nnb_frames=3\n");
  // Stretched five times each way: the first box covers (20, 40) to (100, 120).
  const std::vector<Frame> frames = decoded(path, 320, 240);
  ASSERT_EQ(frames.size(), 3u);
  const Frame quantizedBox = Quantized555(Frame{char(0xE0), char(0x20), char(0x10)});
  EXPECT_EQ(frames[0].substr(size_t(80 * 320 + 60) * 3, 3), quantizedBox);
}

// A cancelled dialog leaves the defaults (raw, 16 bits); a dialog confirmed between two frames
// starts a new description with the next frame, and the first frame keeps its own.
TEST_F(VideoTrackTest, DialogChoicesApplyFromTheNextFrame) {
  const std::string path = scratch.file("switch.mov");
  std::string preset;
  {
    Object movie = createMovie(path);
    Object track = host.invoke(movie, "NewVideoTrack", {kWidth, kHeight, kScale}).obj();
    xolmhost::SetDialogResponder(host, [&](const std::string&, const std::string& shown, std::string&) {
      preset = shown;
      return false;
    });
    EXPECT_FALSE(host.invoke(track, "SelectCompressionSettings").b());
    EXPECT_EQ(xolmhost::LastDialogName(host), "Compression Settings");
    host.invoke(track, "AppendPicture", {picture(0)});
    EXPECT_TRUE(select(track, "codec=png depth=24"));
    host.invoke(track, "AppendPicture", {picture(1)});
    EXPECT_TRUE(select(track, "codec=raw depth=32"));
    host.invoke(track, "AppendPicture", {picture(2)});
  }
  EXPECT_EQ(preset, "codec=raw depth=16 keyframes=16 quality=512 rate=0");
  Object movie = openMovie(path);
  const Media media = qt->GetTrackMedia(qt->GetMovieIndTrack(movieOf(movie), 1));
  ASSERT_EQ(qt->GetMediaSampleDescriptionCount(media), 3);
  const struct {
    OSType codec;
    int16_t depth;
  } expected[] = {{QTL_FOUR_CC('r', 'a', 'w', ' '), 16}, {QTL_FOUR_CC('p', 'n', 'g', ' '), 24},
                  {QTL_FOUR_CC('r', 'a', 'w', ' '), 32}};
  Handle description = qt->NewHandle(0);
  for (int k = 0; k < 3; ++k) {
    int32_t index = 0;
    qt->GetMediaSample(media, nullptr, 0, nullptr, k, nullptr, nullptr,
                       reinterpret_cast<SampleDescriptionHandle>(description), &index, 0, nullptr, nullptr);
    EXPECT_EQ(index, k + 1);
    const ImageDescription& d = **reinterpret_cast<ImageDescriptionHandle>(description);
    EXPECT_EQ(d.cType, expected[k].codec);
    EXPECT_EQ(d.depth, expected[k].depth);
    host.set(movie, "TimeValue", k * 20);
    Object frame = host.get(movie, "Picture").obj();
    ASSERT_FALSE(frame.isNil());
    EXPECT_TRUE(pixelsOf(frame) == (k == 0 ? Quantized555(SceneFrame(0)) : SceneFrame(k))) << k;
  }
  qt->DisposeHandle(description);
}

// Settings the dialog cannot offer are refused, and the defaults stay.
TEST_F(VideoTrackTest, SettingsTheDialogCannotOfferAreRefused) {
  Object movie = createMovie(scratch.file("refused.mov"));
  Object track = host.invoke(movie, "NewVideoTrack", {kWidth, kHeight, kScale}).obj();
  for (const char* settings : {"codec=h263", "codec=jpeg depth=16", "codec=raw depth=8",
                               "codec=png depth=16", "quality=1024", "quality=-1",
                               "keyframes=-2", "rate=70000", "codec=raw colour=1"})
    EXPECT_FALSE(select(track, settings)) << settings;
  // A build without x264 does not offer H.264.
  EXPECT_EQ(select(track, "codec=avc1 depth=24"), bool(XOLM_WITH_X264));
}

// A frame that cannot be compressed (H.264 needs even sides) is not added and leaves nothing
// behind; the next settings work on the same track. An object the host made by itself has no
// track: appending does nothing.
TEST_F(VideoTrackTest, FramesThatCannotBeCompressedAreNotAdded) {
  Object movie = createMovie(scratch.file("odd.mov"));
  Object track = host.invoke(movie, "NewVideoTrack", {63, 47, kScale}).obj();
  for (const char* settings : {"codec=avc1 depth=24", "codec=mp4v depth=24"}) {
    if (!XOLM_WITH_X264 && settings[6] == 'a') continue;
    ASSERT_TRUE(select(track, settings));
    host.invoke(track, "AppendPicture", {picture(0)});
    host.invoke(track, "AppendPicture", {picture(1)});
    EXPECT_EQ(host.get(track, "TimeDuration").i(), 0) << settings;
  }
  ASSERT_TRUE(select(track, "codec=jpeg depth=24"));
  host.invoke(track, "AppendPicture", {picture(0)});
  EXPECT_EQ(host.get(track, "TimeDuration").i(), 1);

  Object loose = host.create("QTVideoTrack", {});
  host.invoke(loose, "AppendPicture", {picture(0)});
}

// The track keeps its movie alive: released first, the movie is saved only after the track put
// its frames in.
TEST_F(VideoTrackTest, MovieReleasedBeforeItsTrackStillGetsTheFrames) {
  const std::string path = scratch.file("order.mov");
  Object movie = createMovie(path);
  Object track = host.invoke(movie, "NewVideoTrack", {kWidth, kHeight, kScale}).obj();
  ASSERT_TRUE(select(track, "codec=mp4v depth=24"));
  host.invoke(track, "AppendPicture", {picture(0)});
  movie = Object();
  host.invoke(track, "AppendPicture", {picture(1)});
  track = Object();
  EXPECT_EQ(Probe(path, "stream=codec_name,nb_frames"), "codec_name=mpeg4\nnb_frames=2\n");
}

// The frame world, the buffer, the description and the sequence are made with the first frame
// and kept for every later one; a change of settings frees them, and so does the track's end.
TEST_F(VideoTrackTest, CompressionResourcesAreMadeOnceAndFreedWhenTheSettingsChangeOrTheTrackGoes) {
  Object movie = createMovie(scratch.file("resources.mov"));
  Object track = host.invoke(movie, "NewVideoTrack", {kWidth, kHeight, kScale}).obj();
  const int32_t offset = host.findClass("QTVideoTrack")->dataOffset;
  auto fields = [&] {
    VideoTrackData v;
    std::memcpy(&v, reinterpret_cast<const char*>(track.get()) + offset, sizeof v);
    return v;
  };
  auto handleLives = [&](void* h) {
    qt->GetHandleSize(static_cast<Handle>(h));
    return qt->MemError() == noErr;
  };
  host.invoke(track, "AppendPicture", {picture(0)});
  const VideoTrackData first = fields();
  ASSERT_NE(first.compressedData, nullptr);
  ASSERT_NE(first.sequence, 0);
  for (int k = 1; k < 4; ++k) host.invoke(track, "AppendPicture", {picture(k)});
  const VideoTrackData later = fields();
  EXPECT_EQ(later.compressedData, first.compressedData);
  EXPECT_EQ(later.imageDescription, first.imageDescription);
  EXPECT_EQ(later.frameWorld, first.frameWorld);
  EXPECT_EQ(later.sequence, first.sequence);
  EXPECT_EQ(later.depth, 16);
  EXPECT_EQ(later.keyFrameRate, 16);

  ASSERT_TRUE(select(track, "codec=mp4v depth=24"));
  EXPECT_FALSE(handleLives(first.compressedData));
  EXPECT_FALSE(handleLives(first.imageDescription));
  EXPECT_EQ(qt->GetGWorldPixMap(first.frameWorld), nullptr);
  EXPECT_EQ(qt->CDSequenceEnd(first.sequence), paramErr);  // ended already
  host.invoke(track, "AppendPicture", {picture(0)});
  const VideoTrackData dialog = fields();
  ASSERT_NE(dialog.dialogSettings, nullptr);
  EXPECT_TRUE(handleLives(dialog.imageDescription));
  track = Object();
  EXPECT_EQ(qt->GetGWorldPixMap(dialog.frameWorld), nullptr);
  EXPECT_FALSE(handleLives(dialog.imageDescription));
  EXPECT_EQ(qt->CloseComponent(dialog.dialogSettings), invalidComponentID);  // closed already
  EXPECT_EQ(host.get(host.invoke(movie, "Track", {1}).obj(), "TimeDuration").i(), 5);
}

}  // namespace
}  // namespace kinetar::testing
