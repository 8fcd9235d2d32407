// Pictures: the bitmap conversions both ways, hostile bitmaps, and scaled drawing.
#include <cmath>
#include <cstring>
#include <random>

#include <fstream>
#include <sstream>

#include "qtlayer/tests/api_fixture.h"
#include "test_support/command.h"
#include "test_support/dib.h"

namespace qtl::testing {
namespace {

using Pixels = std::vector<uint32_t>;  // 0xAARRGGBB per pixel, rows top to bottom
using xolm::testing::MakeDib;

void PutU32(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
}

// What a 16-bit pixel reads back as: each 5-bit component widened by its top bits.
uint32_t Through555(uint32_t p) {
  auto c = [](uint32_t v) { v = (v & 0xFF) >> 3; return (v << 3) | (v >> 2); };
  return 0xFF000000u | c(p >> 16) << 16 | c(p >> 8) << 8 | c(p);
}

Pixels Pattern(int32_t width, int32_t height, uint32_t seed) {
  std::mt19937 rng(seed);
  Pixels px(static_cast<size_t>(width) * height);
  for (uint32_t& p : px) p = 0xFF000000u | (rng() & 0xFFFFFF);
  return px;
}

class PicturesTest : public ApiTest {
 protected:
  void SetUp() override {
    ApiTest::SetUp();
    qt.GetGWorld(&savedPort, &savedDevice);
  }
  void TearDown() override {
    CGrafPtr port;
    GDHandle device;
    qt.GetGWorld(&port, &device);
    EXPECT_EQ(port, savedPort);
    EXPECT_EQ(device, savedDevice);
    ApiTest::TearDown();
  }

  // Draws into a new 32-bit world of width x height (first filled with `fill`) and reads it back.
  Pixels Draw(PicHandle pic, int16_t width, int16_t height, const Rect& dst, uint32_t fill = 0) {
    Rect bounds;
    qt.SetRect(&bounds, 0, 0, width, height);
    GWorldPtr world;
    EXPECT_EQ(qt.NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0), noErr);
    PixMapHandle pm = qt.GetGWorldPixMap(world);
    Pixels out(static_cast<size_t>(width) * height, fill);
    WriteWorld(pm, out, width, height);
    qt.SetGWorld(world, nullptr);
    qt.DrawPicture(pic, &dst);
    qt.SetGWorld(savedPort, savedDevice);
    ReadWorld(pm, out, width, height);
    qt.DisposeGWorld(world);
    return out;
  }
  void WriteWorld(PixMapHandle pm, const Pixels& px, int width, int height) {
    auto* base = reinterpret_cast<uint8_t*>(qt.GetPixBaseAddr(pm));
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const uint32_t p = px[y * width + x];
        uint8_t* q = base + y * qt.GetPixRowBytes(pm) + 4 * x;
        q[0] = p >> 24, q[1] = p >> 16, q[2] = p >> 8, q[3] = p;
      }
  }
  void ReadWorld(PixMapHandle pm, Pixels& px, int width, int height) {
    const auto* base = reinterpret_cast<const uint8_t*>(qt.GetPixBaseAddr(pm));
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const uint8_t* q = base + y * qt.GetPixRowBytes(pm) + 4 * x;
        px[y * width + x] = uint32_t{q[0]} << 24 | q[1] << 16 | q[2] << 8 | q[3];
      }
  }
  PicHandle PictureOf(const Pixels& px, int32_t width, int32_t height) {
    Handle dib = HandleWith(MakeDib(px, width, height, 32, true));
    PicHandle pic = nullptr;
    EXPECT_EQ(qt.NewPictureFromDIB(dib, &pic), noErr);
    qt.DisposeHandle(dib);
    return pic;
  }
  Rect RectOf(int16_t left, int16_t top, int16_t right, int16_t bottom) {
    Rect r;
    qt.SetRect(&r, left, top, right, bottom);
    return r;
  }

  CGrafPtr savedPort = nullptr;
  GDHandle savedDevice = nullptr;
};

// Every depth and row order, at widths whose rows need 0 to 3 bytes of padding: the picture holds
// the bitmap's pixels, and its bitmap at the same depth is the bottom-up form of the original.
TEST_F(PicturesTest, BitmapConversionsBothWays) {
  for (int depth : {16, 24, 32})
    for (bool topDown : {false, true})
      for (int32_t width : {1, 2, 3, 5, 8}) {
        SCOPED_TRACE(::testing::Message() << depth << (topDown ? " top-down " : " bottom-up ") << width);
        const int32_t height = 3;
        const Pixels px = Pattern(width, height, static_cast<uint32_t>(depth * 100 + width));
        Handle dib = HandleWith(MakeDib(px, width, height, depth, topDown));
        PicHandle pic = nullptr;
        ASSERT_EQ(qt.NewPictureFromDIB(dib, &pic), noErr);
        EXPECT_EQ((**pic).picFrame.right, width);
        EXPECT_EQ((**pic).picFrame.bottom, height);

        Pixels expected = px;
        if (depth == 16)
          for (uint32_t& p : expected) p = Through555(p);
        EXPECT_EQ(Draw(pic, static_cast<int16_t>(width), height, RectOf(0, 0, width, height)), expected);

        Handle back = nullptr;
        ASSERT_EQ(qt.NewDIBFromPicture(pic, static_cast<int16_t>(depth), &back), noErr);
        std::string want = MakeDib(expected, width, height, depth, false);
        if (depth == 32)  // the unused byte is written as 0xFF
          for (size_t at = 40 + 3; at < want.size(); at += 4) want[at] = '\xFF';
        PutU32(want, 20, static_cast<uint32_t>(want.size() - 40));
        PutU32(want, 24, 2835);
        PutU32(want, 28, 2835);
        EXPECT_EQ(BytesOf(back), want);
        qt.DisposeHandle(back);
        qt.KillPicture(pic);
        qt.DisposeHandle(dib);
      }
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Bitmap files that ffmpeg and ImageMagick write (16-bit 5-5-5 and 32-bit from ffmpeg, 24-bit
// with the 40-byte and the 124-byte header from ImageMagick) read as ffmpeg decodes them; and the
// bitmaps written here, as files, decode in ffmpeg to the picture's pixels.
TEST_F(PicturesTest, BitmapFilesOfOtherProgramsAndOurs) {
  struct Case {
    const char* make;  // command writing FILE
    int shift;         // bits of each component that must agree (16-bit: the top 5)
  };
  const Case cases[] = {
      {"ffmpeg -loglevel error -y -f lavfi -i testsrc=size=7x5 -frames:v 1 -pix_fmt rgb555le FILE", 3},
      {"ffmpeg -loglevel error -y -f lavfi -i testsrc=size=7x5 -frames:v 1 -pix_fmt bgra FILE", 0},
      {"convert -size 7x5 gradient:red-blue -type TrueColor bmp3:FILE", 0},
      {"convert -size 7x5 gradient:yellow-navy -type TrueColor FILE", 0},
  };
  const std::string file = PathOf("made.bmp"), ours = PathOf("ours.bmp");
  auto decode = [](const std::string& path) {
    return xolm::testing::RunCommand("ffmpeg -loglevel error -i " + path + " -f rawvideo -pix_fmt rgb24 -").output;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.make);
    std::string command = c.make;
    command.replace(command.find("FILE"), 4, file);
    ASSERT_EQ(xolm::testing::RunCommand(command).status, 0);
    const std::string bytes = ReadAll(file);
    ASSERT_GT(bytes.size(), 54u);
    Handle dib = HandleWith(bytes.substr(14));  // the bitmap without its file header
    PicHandle pic = nullptr;
    ASSERT_EQ(qt.NewPictureFromDIB(dib, &pic), noErr);
    qt.DisposeHandle(dib);
    const Pixels drawn = Draw(pic, 7, 5, RectOf(0, 0, 7, 5));
    const std::string rgb = decode(file);
    ASSERT_EQ(rgb.size(), 7u * 5 * 3);
    for (int i = 0; i < 35; ++i)
      for (int k = 0; k < 3; ++k)
        ASSERT_EQ(((drawn[i] >> (16 - 8 * k)) & 0xFF) >> c.shift, uint8_t(rgb[3 * i + k]) >> c.shift) << i;

    for (int16_t depth : {int16_t{16}, int16_t{24}, int16_t{32}}) {
      Handle back = nullptr;
      ASSERT_EQ(qt.NewDIBFromPicture(pic, depth, &back), noErr);
      std::string fileBytes = "BM" + std::string(12, '\0') + BytesOf(back);
      PutU32(fileBytes, 2, static_cast<uint32_t>(fileBytes.size()));
      PutU32(fileBytes, 10, 54);
      std::ofstream(ours, std::ios::binary) << fileBytes;
      qt.DisposeHandle(back);
      const std::string decoded = decode(ours);
      ASSERT_EQ(decoded.size(), rgb.size()) << depth;
      const int shift = depth == 16 ? 3 : c.shift;
      for (size_t i = 0; i < decoded.size(); ++i)
        ASSERT_EQ(uint8_t(decoded[i]) >> shift, uint8_t(rgb[i]) >> shift) << depth << " " << i;
    }
    qt.KillPicture(pic);
  }
}

// Bitmaps whose header lies or whose rows do not fit: refused, and (under the sanitizer) never
// read past, since each handle is exactly as long as its bytes.
TEST_F(PicturesTest, HostileBitmapsAreRefused) {
  for (const xolm::testing::HostileDib& hostile : xolm::testing::HostileDibs()) {
    SCOPED_TRACE(hostile.what);
    Handle dib = HandleWith(hostile.bytes);
    PicHandle pic = reinterpret_cast<PicHandle>(1);
    EXPECT_NE(qt.NewPictureFromDIB(dib, &pic), noErr);
    EXPECT_EQ(pic, nullptr);
    qt.DisposeHandle(dib);
  }
  PicHandle pic;
  EXPECT_EQ(qt.NewPictureFromDIB(nullptr, &pic), nilHandleErr);
  int notAHandle = 0;
  EXPECT_EQ(qt.NewPictureFromDIB(reinterpret_cast<Handle>(&notAHandle), &pic), memWZErr);
  // A handle that is not a picture is neither drawn, converted nor killed.
  Handle plain = HandleWith(std::string(64, '\0'));
  Handle dib;
  EXPECT_EQ(qt.NewDIBFromPicture(reinterpret_cast<PicHandle>(plain), 32, &dib), paramErr);
  qt.KillPicture(reinterpret_cast<PicHandle>(plain));
  EXPECT_EQ(qt.GetHandleSize(plain), 64);
  qt.DisposeHandle(plain);
}

TEST_F(PicturesTest, SmallPictureStretchesToFillTheRectangle) {
  // Left half red, right half blue, 100 x 50, into 200 x 200 of a green 220 x 220 world.
  Pixels px(100 * 50);
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 100; ++x) px[y * 100 + x] = x < 50 ? 0xFFFF0000u : 0xFF0000FFu;
  PicHandle pic = PictureOf(px, 100, 50);
  const Pixels out = Draw(pic, 220, 220, RectOf(10, 10, 210, 210), 0xFF00FF00u);
  for (int y = 0; y < 220; ++y)
    for (int x = 0; x < 220; ++x) {
      const uint32_t p = out[y * 220 + x];
      const bool inside = x >= 10 && x < 210 && y >= 10 && y < 210;
      if (!inside) {
        ASSERT_EQ(p, 0xFF00FF00u) << x << "," << y;
      } else {
        ASSERT_EQ(p & 0xFF00FF00u, 0xFF000000u) << x << "," << y;  // opaque, no green
        if (x < 100) {
          ASSERT_EQ(p, 0xFFFF0000u) << x << "," << y;
        } else if (x >= 120) {
          ASSERT_EQ(p, 0xFF0000FFu) << x << "," << y;
        }
      }
    }
  qt.KillPicture(pic);
}

// A photo-like image (smooth shading with grain) shrunk by 4 against the plain 4 x 4 mean.
TEST_F(PicturesTest, ShrinkingAveragesLikeABoxFilter) {
  const int w = 320, h = 240;
  std::mt19937 rng(7);
  Pixels px(w * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      auto c = [&](double v) { return static_cast<uint32_t>(std::clamp(v + static_cast<int>(rng() % 41) - 20, 0.0, 255.0)); };
      px[y * w + x] = 0xFF000000u | c(128 + 100 * std::sin(x / 25.0)) << 16 |
                      c(128 + 100 * std::cos(y / 19.0)) << 8 | c(255.0 * (x + y) / (w + h));
    }
  PicHandle pic = PictureOf(px, w, h);
  const Pixels out = Draw(pic, w / 4, h / 4, RectOf(0, 0, w / 4, h / 4));
  int worst = 0;
  double sum = 0;
  for (int y = 0; y < h / 4; ++y)
    for (int x = 0; x < w / 4; ++x)
      for (int shift : {16, 8, 0}) {
        int mean = 0;
        for (int dy = 0; dy < 4; ++dy)
          for (int dx = 0; dx < 4; ++dx) mean += (px[(4 * y + dy) * w + 4 * x + dx] >> shift) & 0xFF;
        mean = (mean + 8) / 16;
        const int err = std::abs(static_cast<int>((out[y * (w / 4) + x] >> shift) & 0xFF) - mean);
        worst = std::max(worst, err);
        sum += err;
      }
  // Stated error: no component more than 2 levels from the box mean, and under 0.5 on average.
  EXPECT_LE(worst, 2) << sum / (w / 4 * h / 4 * 3);
  EXPECT_LT(sum / (w / 4 * h / 4 * 3), 0.5);
  qt.KillPicture(pic);
}

// Same-size drawing copies exactly, into every format, clipped at the world's edges.
TEST_F(PicturesTest, SameSizeDrawingIsExactInEveryFormat) {
  const Pixels px = Pattern(9, 5, 3);
  PicHandle pic = PictureOf(px, 9, 5);
  struct Case {
    OSType format;
    int bytesPerPixel;
  };
  for (Case c : {Case{k16BE555PixelFormat, 2}, Case{k24RGBPixelFormat, 3}, Case{k24BGRPixelFormat, 3},
                 Case{k32ARGBPixelFormat, 4}}) {
    SCOPED_TRACE(c.format);
    const Rect bounds = RectOf(0, 0, 7, 5);
    GWorldPtr world;
    ASSERT_EQ(qt.QTNewGWorld(&world, c.format, &bounds, nullptr, nullptr, 0), noErr);
    qt.SetGWorld(world, nullptr);
    const Rect dst = RectOf(-1, 0, 8, 5);  // one column off the left edge, one off the right
    qt.DrawPicture(pic, &dst);
    EXPECT_EQ(qt.GetMoviesError(), noErr);
    qt.SetGWorld(savedPort, savedDevice);
    PixMapHandle pm = qt.GetGWorldPixMap(world);
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 7; ++x) {
        const uint32_t p = px[y * 9 + x + 1];
        const uint8_t r = p >> 16, g = p >> 8, b = p;
        const uint8_t* q = reinterpret_cast<uint8_t*>(qt.GetPixBaseAddr(pm)) + y * qt.GetPixRowBytes(pm) +
                           x * c.bytesPerPixel;
        std::vector<uint8_t> want;
        switch (c.format) {
          case k16BE555PixelFormat: {
            const uint16_t v = ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
            want = {static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
            break;
          }
          case k24RGBPixelFormat: want = {r, g, b}; break;
          case k24BGRPixelFormat: want = {b, g, r}; break;
          default: want = {0xFF, r, g, b};
        }
        ASSERT_EQ(std::vector<uint8_t>(q, q + c.bytesPerPixel), want) << x << "," << y;
      }
    qt.DisposeGWorld(world);
  }
  qt.KillPicture(pic);
}

TEST_F(PicturesTest, CopyBitsScalesOneWorldIntoAnother) {
  const Rect small = RectOf(0, 0, 2, 1), large = RectOf(0, 0, 8, 4);
  GWorldPtr src, dst;
  ASSERT_EQ(qt.NewGWorld(&src, 16, &small, nullptr, nullptr, 0), noErr);
  ASSERT_EQ(qt.NewGWorld(&dst, 32, &large, nullptr, nullptr, 0), noErr);
  auto* s = reinterpret_cast<uint8_t*>(qt.GetPixBaseAddr(qt.GetGWorldPixMap(src)));
  s[0] = 0x7C, s[1] = 0x00;  // red
  s[2] = 0x7C, s[3] = 0x00;
  qt.CopyBits(qt.GetGWorldPixMap(src), qt.GetGWorldPixMap(dst), &small, &large, 0, nullptr);
  EXPECT_EQ(qt.GetMoviesError(), noErr);
  const auto* d = reinterpret_cast<uint8_t*>(qt.GetPixBaseAddr(qt.GetGWorldPixMap(dst)));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) {
      const uint8_t* q = d + y * qt.GetPixRowBytes(qt.GetGWorldPixMap(dst)) + 4 * x;
      EXPECT_EQ(std::vector<uint8_t>(q, q + 4), (std::vector<uint8_t>{0xFF, 0xFF, 0, 0}));
    }
  const Rect outside = RectOf(0, 0, 3, 1);
  qt.CopyBits(qt.GetGWorldPixMap(src), qt.GetGWorldPixMap(dst), &outside, &large, 0, nullptr);
  EXPECT_EQ(qt.GetMoviesError(), paramErr);
  qt.DisposeGWorld(src);
  qt.DisposeGWorld(dst);
}

TEST_F(PicturesTest, DrawingNeedsAPictureAndAPort) {
  const Pixels px = Pattern(2, 2, 1);
  PicHandle pic = PictureOf(px, 2, 2);
  const Rect r = RectOf(0, 0, 2, 2);
  qt.SetGWorld(nullptr, nullptr);
  qt.DrawPicture(pic, &r);
  EXPECT_EQ(qt.GetMoviesError(), paramErr);
  qt.SetGWorld(savedPort, savedDevice);
  int notAPicture = 0;
  EXPECT_EQ(Draw(reinterpret_cast<PicHandle>(&notAPicture), 2, 2, r, 7), Pixels(4, 7));
  qt.KillPicture(pic);
}

}  // namespace
}  // namespace qtl::testing
