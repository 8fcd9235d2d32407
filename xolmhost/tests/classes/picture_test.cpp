// The Picture host class and its services, called as a host program and a plug-in would, with
// the media library linked in so that the host binds the copy the process has.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "host/services.h"
#include "qtlayer/dispatch.h"
#include "xolmhost/classes/picture.h"
#include "xolmhost/testing.h"
#include "test_support/command.h"
#include "test_support/dib.h"
#include "test_support/scratch_directory.h"

extern "C" const QTDispatchTable* theQuickTimeDispatcher();

namespace xolmhost {
namespace {

namespace fs = std::filesystem;
using testing::HostTest;
using xolm::PictureDescription;

class PictureTest : public HostTest {
 protected:
  template <typename F>
  F service(const char* name) { return reinterpret_cast<F>(host.resolve(name)); }
  void lock(const Object& pic, PictureDescription* d) {
    service<void (*)(ObjectValue*, PictureDescription*)>("lockPictureDescription")(pic.get(), d);
  }
  void unlock(const Object& pic) { service<void (*)(ObjectValue*)>("unlockPictureDescription")(pic.get()); }
  // A 3 x 2 picture with a distinct colour per pixel.
  Object Sample() {
    Object pic = NewPicture(host, 3, 2);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) SetPicturePixel(pic, x, y, 0x102030u * (1 + x + 3 * y));
    return pic;
  }
  // The pixels of a 32-bit world of the media library as 0x00RRGGBB.
  std::vector<uint32_t> Pixels(GWorldPtr world, int width, int height) {
    PixMapHandle pm = qt.GetGWorldPixMap(world);
    std::vector<uint32_t> out;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const auto* p = reinterpret_cast<uint8_t*>(qt.GetPixBaseAddr(pm)) + y * qt.GetPixRowBytes(pm) + 4 * x;
        out.push_back(uint32_t{p[1]} << 16 | p[2] << 8 | p[3]);
      }
    return out;
  }
  std::vector<uint32_t> Drawn(PicHandle pic, int width, int height) {
    Rect r;
    qt.SetRect(&r, 0, 0, static_cast<int16_t>(width), static_cast<int16_t>(height));
    GWorldPtr world;
    EXPECT_EQ(qt.NewGWorld(&world, 32, &r, nullptr, nullptr, 0), noErr);
    CGrafPtr port;
    GDHandle device;
    qt.GetGWorld(&port, &device);
    qt.SetGWorld(world, nullptr);
    qt.DrawPicture(pic, &r);
    qt.SetGWorld(port, device);
    std::vector<uint32_t> out = Pixels(world, width, height);
    qt.DisposeGWorld(world);
    return out;
  }
  std::vector<uint32_t> Expected(const Object& pic) {
    std::vector<uint32_t> out;
    for (int y = 0; y < PictureHeight(pic); ++y)
      for (int x = 0; x < PictureWidth(pic); ++x) out.push_back(PicturePixel(pic, x, y));
    return out;
  }
  const QTDispatchTable& qt = *theQuickTimeDispatcher();
  xolm::testing::ScratchDirectory scratch{"picture_test"};
  fs::path dir = scratch.path();
};

TEST_F(PictureTest, NewPicturesAreWhiteAndTheirPixelsAreColours) {
  Object pic = host.create("Picture", {4, 3});
  EXPECT_EQ(host.get(pic, "Width").i(), 4);
  EXPECT_EQ(host.get(pic, "Height").i(), 3);
  EXPECT_EQ(host.get(pic, "Kind").i(), 5);
  EXPECT_EQ(host.invoke(pic, "Pixel", {3, 2}).color(), Color{0xFFFFFF});
  host.assign(pic, "Pixel", {1, 2}, Value{Color{0x123456}});
  EXPECT_EQ(host.invoke(pic, "Pixel", {1, 2}).color(), Color{0x123456});
  EXPECT_THROW(host.invoke(pic, "Pixel", {4, 0}), HostError);
  EXPECT_THROW(host.create("Picture", {0, 3}), HostError);
  host.set(pic, "Kind", 4);
  EXPECT_EQ(host.get(pic, "Kind").i(), 4);
}

// Each kind hands plug-ins its own form of the same pixels; other kinds hand no data.
TEST_F(PictureTest, DescriptionsOfEveryKind) {
  for (int kind : {1, 4, 5, 9}) {
    SCOPED_TRACE(kind);
    Object pic = Sample();
    host.set(pic, "Kind", kind);
    PictureDescription d{};
    lock(pic, &d);
    EXPECT_EQ(d.kind, kind);
    EXPECT_EQ(d.width, 3);
    EXPECT_EQ(d.height, 2);
    switch (kind) {
      case 1: EXPECT_EQ(Drawn(static_cast<PicHandle>(d.data), 3, 2), Expected(pic)); break;
      case 4: EXPECT_EQ(Pixels(static_cast<GWorldPtr>(d.data), 3, 2), Expected(pic)); break;
      case 5: {
        PicHandle converted = nullptr;
        ASSERT_EQ(qt.NewPictureFromDIB(static_cast<::Handle>(d.data), &converted), noErr);
        EXPECT_EQ(Drawn(converted, 3, 2), Expected(pic));
        qt.KillPicture(converted);
        break;
      }
      default: EXPECT_EQ(d.data, nullptr);
    }
    EXPECT_EQ(PictureDescriptionLocks(pic), 1);
    unlock(pic);
  }
}

TEST_F(PictureTest, UnmatchedLocksAndUnlocksAreReported) {
  Object pic = Sample();
  PictureDescription d{};
  lock(pic, &d);
  lock(pic, &d);
  unlock(pic);
  EXPECT_NE(host.accountingReport().find("1 picture description still locked"), std::string::npos);
  unlock(pic);
  EXPECT_EQ(host.accountingReport().find("still locked"), std::string::npos);
  unlock(pic);
  ASSERT_EQ(host.faults().size(), 1u);
  EXPECT_NE(host.faults()[0].find("not locked"), std::string::npos);
  host.clearFaults();
}

TEST_F(PictureTest, PicturesFromWorldsAndBitmaps) {
  Rect r;
  qt.SetRect(&r, 0, 0, 2, 1);
  GWorldPtr world;
  ASSERT_EQ(qt.NewGWorld(&world, 16, &r, nullptr, nullptr, 0), noErr);
  auto* px = reinterpret_cast<uint8_t*>(qt.GetPixBaseAddr(qt.GetGWorldPixMap(world)));
  px[0] = 0x7C, px[1] = 0x00, px[2] = 0x00, px[3] = 0x1F;  // red, blue
  auto fromWorld = service<ObjectValue* (*)(GWorldPtr, int32_t)>("XOLMBuildPictureFromGWorld");
  EXPECT_EQ(fromWorld(world, 0), nullptr);  // pixels not locked
  ASSERT_EQ(host.faults().size(), 1u);
  host.clearFaults();
  qt.LockPixels(qt.GetGWorldPixMap(world));
  Object pic = Object::Adopt(fromWorld(world, 0));
  EXPECT_EQ(pic.refs(), 1);
  EXPECT_EQ(PicturePixel(pic, 0, 0), 0xFF0000u);
  EXPECT_EQ(PicturePixel(pic, 1, 0), 0x0000FFu);
  qt.DisposeGWorld(world);

  // A bitmap gives a picture without a reference: the caller takes the first.
  host.set(pic, "Kind", 5);
  PictureDescription d{};
  lock(pic, &d);
  ObjectValue* copy = service<ObjectValue* (*)(::Handle, int32_t)>("XOLMBuildPictureFromDIB")(static_cast<::Handle>(d.data), 1);
  unlock(pic);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->refs, 0);
  EXPECT_NE(host.accountingReport(), "");
  Object owned = Object::Share(copy);
  EXPECT_EQ(Expected(owned), Expected(pic));
  int notADib = 0;
  EXPECT_EQ(service<ObjectValue* (*)(::Handle, int32_t)>("XOLMBuildPictureFromDIB")(reinterpret_cast<::Handle>(&notADib), 1), nullptr);
}

// The host reads a plug-in's bitmap itself: every depth and row order, rows with padding, and
// bitmaps that lie about their sizes refused without a read past their handle.
TEST_F(PictureTest, BitmapsOfEveryFormAndHostileOnes) {
  auto fromDib = service<ObjectValue* (*)(::Handle, int32_t)>("XOLMBuildPictureFromDIB");
  auto handleOf = [&](const std::string& bytes) {
    ::Handle h = qt.NewHandle(static_cast<Size>(bytes.size()));
    std::memcpy(*h, bytes.data(), bytes.size());
    return h;
  };
  std::vector<uint32_t> px;
  for (uint32_t i = 0; i < 6; ++i) px.push_back(0x9F3A61u * (i + 1) & 0xFFFFFF);
  for (int depth : {16, 24, 32})
    for (bool topDown : {false, true}) {
      SCOPED_TRACE(::testing::Message() << depth << (topDown ? " top-down" : " bottom-up"));
      ::Handle dib = handleOf(xolm::testing::MakeDib(px, 3, 2, depth, topDown));
      Object pic = Object::Share(fromDib(dib, 1));
      qt.DisposeHandle(dib);
      ASSERT_FALSE(pic.isNil());
      std::vector<uint32_t> want = px;
      if (depth == 16)  // 5 bits per component, widened by their top bits
        for (uint32_t& p : want) {
          auto c = [](uint32_t v) { v = (v & 0xFF) >> 3; return (v << 3) | (v >> 2); };
          p = c(p >> 16) << 16 | c(p >> 8) << 8 | c(p);
        }
      EXPECT_EQ(Expected(pic), want);
    }
  for (const xolm::testing::HostileDib& hostile : xolm::testing::HostileDibs()) {
    SCOPED_TRACE(hostile.what);
    ::Handle dib = handleOf(hostile.bytes);
    EXPECT_EQ(fromDib(dib, 1), nullptr);
    qt.DisposeHandle(dib);
  }
  EXPECT_EQ(fromDib(nullptr, 1), nullptr);
}

// Files that other programs made open as pictures; saved pictures read back in ImageMagick.
TEST_F(PictureTest, PngAndJpegFilesOpenAndSavedPicturesArePng) {
  const std::string png = (dir / "made.png").string(), jpg = (dir / "made.jpg").string();
  ASSERT_EQ(xolm::testing::RunCommand("convert -size 4x2 xc:'#204080' -fill '#ff0000' -draw 'point 1,1' " + png).status, 0);
  ASSERT_EQ(xolm::testing::RunCommand("convert -size 16x8 xc:'#204080' -quality 95 " + jpg).status, 0);
  Value fromPng = host.invoke(host.folderItem(png), "OpenAsPicture");
  ASSERT_FALSE(fromPng.isNil());
  EXPECT_EQ(PictureWidth(fromPng.obj()), 4);
  EXPECT_EQ(PicturePixel(fromPng.obj(), 0, 0), 0x204080u);
  EXPECT_EQ(PicturePixel(fromPng.obj(), 1, 1), 0xFF0000u);
  Value fromJpg = host.invoke(host.folderItem(jpg), "OpenAsPicture");
  ASSERT_FALSE(fromJpg.isNil());
  EXPECT_EQ(PictureHeight(fromJpg.obj()), 8);
  const uint32_t p = PicturePixel(fromJpg.obj(), 5, 5);
  EXPECT_NEAR(int(p >> 16), 0x20, 3);
  EXPECT_NEAR(int((p >> 8) & 0xFF), 0x40, 3);
  EXPECT_NEAR(int(p & 0xFF), 0x80, 3);

  Object pic = Sample();
  const std::string out = (dir / "saved.png").string();
  EXPECT_TRUE(host.invoke(pic, "Save", {host.folderItem(out)}).b());
  const xolm::testing::CommandResult rgb = xolm::testing::RunCommand("convert " + out + " -depth 8 rgb:-");
  ASSERT_EQ(rgb.output.size(), 18u);
  for (int i = 0; i < 6; ++i) {
    const uint32_t want = PicturePixel(pic, i % 3, i / 3);
    EXPECT_EQ(uint8_t(rgb.output[3 * i]), want >> 16);
    EXPECT_EQ(uint8_t(rgb.output[3 * i + 2]), want & 0xFF);
  }
  EXPECT_FALSE(host.invoke(pic, "Save", {host.folderItem((dir / "no" / "x.png").string())}).b());

  const std::string text = (dir / "text.png").string(), cut = (dir / "cut.png").string();
  std::ofstream(text) << "not an image";
  fs::copy_file(png, cut);
  fs::resize_file(cut, fs::file_size(png) / 2);
  for (const std::string& bad : {text, cut, (dir / "missing.jpg").string()})
    EXPECT_TRUE(host.invoke(host.folderItem(bad), "OpenAsPicture").isNil()) << bad;
}

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void PutBe32(std::string& bytes, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(v >> (24 - 8 * i));
}

uint32_t Crc32(const char* data, size_t size) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) {
    crc ^= static_cast<uint8_t>(data[i]);
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

// Files that declare more pixels than a picture may hold give nil before anything is allocated
// for them: at the side limit (a PNG cut to 69 bytes, a JPEG), far below it but 1.6 GB of
// pixels, and just past the total bound. So does CMYK JPEG, which has no faithful RGB here.
TEST_F(PictureTest, ImagesTooLargeOrCmykGiveNil) {
  const std::string png = (dir / "small.png").string(), jpg = (dir / "small.jpg").string();
  const std::string cmyk = (dir / "cmyk.jpg").string();
  ASSERT_EQ(xolm::testing::RunCommand("convert -size 3x2 xc:'#336699' " + png).status, 0);
  ASSERT_EQ(xolm::testing::RunCommand("convert -size 16x8 xc:'#336699' " + jpg).status, 0);
  ASSERT_EQ(xolm::testing::RunCommand("convert -size 8x8 xc:cyan -colorspace CMYK " + cmyk).status, 0);
  struct Declared {
    uint32_t width, height;
    size_t keep;  // bytes of the file kept (0: all)
  };
  std::vector<std::string> files = {cmyk};
  for (const Declared d : {Declared{32767, 32767, 69}, Declared{20000, 20000, 0}, Declared{8193, 8192, 0}}) {
    std::string bytes = FileBytes(png);  // IHDR: width and height at 16, its CRC at 29
    PutBe32(bytes, 16, d.width);
    PutBe32(bytes, 20, d.height);
    PutBe32(bytes, 29, Crc32(bytes.data() + 12, 17));
    if (d.keep != 0) bytes.resize(d.keep);
    files.push_back((dir / ("declared" + std::to_string(files.size()) + ".png")).string());
    std::ofstream(files.back(), std::ios::binary) << bytes;
  }
  std::string jpeg = FileBytes(jpg);
  const size_t frame = jpeg.find("\xFF\xC0");  // baseline frame: length, precision, height, width
  ASSERT_NE(frame, std::string::npos);
  for (size_t i : {5u, 6u, 7u, 8u}) jpeg[frame + i] = i % 2 == 1 ? '\x7F' : '\xFF';
  files.push_back((dir / "declared.jpg").string());
  std::ofstream(files.back(), std::ios::binary) << jpeg;
  for (const std::string& file : files)
    EXPECT_TRUE(host.invoke(host.folderItem(file), "OpenAsPicture").isNil()) << file;
}

// Transparency is composited over white, the colour of a new picture, in linear light; a gAMA of
// 1.0 is taken to sRGB, so linear grey 128 shows as about 188.
TEST_F(PictureTest, PngTransparencyAndGamma) {
  const std::string clear = (dir / "clear.png").string(), linear = (dir / "linear.png").string();
  ASSERT_EQ(xolm::testing::RunCommand("convert -size 3x1 xc:none -fill '#FF0000' -draw 'point 0,0' "
                                      "-fill '#0000FF80' -draw 'point 2,0' " + clear).status, 0);
  ASSERT_EQ(xolm::testing::RunCommand("convert -size 1x1 xc:'rgb(128,128,128)' -set gamma 1.0 " + linear).status, 0);
  const Value pic = host.invoke(host.folderItem(clear), "OpenAsPicture");
  ASSERT_FALSE(pic.isNil());
  EXPECT_EQ(PicturePixel(pic.obj(), 0, 0), 0xFF0000u);
  EXPECT_EQ(PicturePixel(pic.obj(), 1, 0), 0xFFFFFFu);
  // Half-transparent blue over white, mixed in linear light: half of white is about 187 in sRGB.
  const uint32_t half = PicturePixel(pic.obj(), 2, 0);
  EXPECT_NEAR(int(half >> 16), 187, 3);
  EXPECT_EQ(half & 0xFF, 0xFFu);
  const Value grey = host.invoke(host.folderItem(linear), "OpenAsPicture");
  ASSERT_FALSE(grey.isNil());
  EXPECT_NEAR(int(PicturePixel(grey.obj(), 0, 0) & 0xFF), 188, 2);
}

// A JPEG whose EXIF data says how the camera was held stands as viewers show it: the stored
// 16 x 8 picture, red on the left and blue on the right, turned or mirrored.
TEST_F(PictureTest, JpegExifOrientationIsApplied) {
  const std::string stored = (dir / "stored.jpg").string();
  ASSERT_EQ(xolm::testing::RunCommand("convert -size 8x8 xc:'#FF0000' -size 8x8 xc:'#0000FF' +append "
                                      "-quality 95 " + stored).status, 0);
  const std::string jpeg = FileBytes(stored);
  struct Case {
    int orientation;
    int width, height;
    int redX, redY, blueX, blueY;  // a point well inside each half where it lands
  };
  const Case cases[] = {{1, 16, 8, 2, 4, 13, 4}, {2, 16, 8, 13, 4, 2, 4}, {3, 16, 8, 13, 4, 2, 4},
                        {6, 8, 16, 4, 2, 4, 13}, {8, 8, 16, 4, 13, 4, 2}, {5, 8, 16, 4, 2, 4, 13}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.orientation);
    // APP1 right after the start of image: Exif, little-endian TIFF, one entry (0x0112, SHORT).
    std::string app1 = std::string("Exif\0\0II*\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0", 24);
    app1 += static_cast<char>(c.orientation);
    app1 += std::string(7, '\0');
    const size_t length = app1.size() + 2;
    const std::string segment = std::string("\xFF\xE1") + static_cast<char>(length >> 8) +
                                static_cast<char>(length & 0xFF) + app1;
    const std::string path = (dir / ("turned" + std::to_string(c.orientation) + ".jpg")).string();
    std::ofstream(path, std::ios::binary) << jpeg.substr(0, 2) + segment + jpeg.substr(2);
    const Value pic = host.invoke(host.folderItem(path), "OpenAsPicture");
    ASSERT_FALSE(pic.isNil());
    EXPECT_EQ(PictureWidth(pic.obj()), c.width);
    EXPECT_EQ(PictureHeight(pic.obj()), c.height);
    EXPECT_GT(PicturePixel(pic.obj(), c.redX, c.redY) >> 16, 0xE0u);
    EXPECT_GT(PicturePixel(pic.obj(), c.blueX, c.blueY) & 0xFF, 0xE0u);
  }
}

}  // namespace
}  // namespace xolmhost
