// kinetar's picture routines with the reference host's Picture class: each kind of host picture
// drawn, put into worlds and made from worlds and from media-library pictures. The routines are
// internal, so this test compiles them in and hands their bindings the host's resolver.
#include "kinetar/picture_conversion.h"

#include "host/services.h"
#include "xolmhost/classes/picture.h"
#include "xolmhost/testing.h"

extern "C" const QTDispatchTable* theQuickTimeDispatcher();

namespace kinetar::testing {
namespace {

using xolm::ObjectRef;
using xolmhost::Object;

constexpr uint32_t kRed = 0xFF0000, kBlue = 0x0000FF, kGreen = 0x00FF00;

class PictureConversionTest : public xolmhost::testing::HostTest {
 protected:
  void SetUp() override {
    xolm::StoredResolver() = [](const char* name) { return xolmhost::Host::Current().resolve(name); };
    qt.GetGWorld(&savedPort, &savedDevice);
  }
  void TearDown() override {
    CGrafPtr port;
    GDHandle device;
    qt.GetGWorld(&port, &device);
    EXPECT_EQ(port, savedPort);
    EXPECT_EQ(device, savedDevice);
    HostTest::TearDown();
  }
  static ObjectRef Ref(const Object& o) { return reinterpret_cast<ObjectRef>(o.get()); }
  Rect RectOf(int16_t width, int16_t height) {
    Rect r;
    qt.SetRect(&r, 0, 0, width, height);
    return r;
  }
  // Left half red, right half blue.
  Object HalvesPicture(int32_t width, int32_t height, int32_t kind) {
    Object pic = xolmhost::NewPicture(host, width, height);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) xolmhost::SetPicturePixel(pic, x, y, x < width / 2 ? kRed : kBlue);
    host.set(pic, "Kind", kind);
    return pic;
  }
  // 0x00RRGGBB of a pixel of a 16- or 32-bit world.
  uint32_t PixelOf(GWorldPtr world, int x, int y) {
    PixMapHandle pm = qt.GetGWorldPixMap(world);
    const auto* row = reinterpret_cast<uint8_t*>(qt.GetPixBaseAddr(pm)) + y * qt.GetPixRowBytes(pm);
    if (qt.GetPixPixelFormat(pm) == k32ARGBPixelFormat)
      return uint32_t{row[4 * x + 1]} << 16 | row[4 * x + 2] << 8 | row[4 * x + 3];
    const uint32_t v = uint32_t{row[2 * x]} << 8 | row[2 * x + 1];
    auto widen = [](uint32_t c) { return (c << 3) | (c >> 2); };
    return widen((v >> 10) & 31) << 16 | widen((v >> 5) & 31) << 8 | widen(v & 31);
  }
  void Fill(GWorldPtr world, int width, int height, uint32_t rgb) {
    PixMapHandle pm = qt.GetGWorldPixMap(world);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        auto* p = reinterpret_cast<uint8_t*>(qt.GetPixBaseAddr(pm)) + y * qt.GetPixRowBytes(pm) + 4 * x;
        p[0] = 0xFF, p[1] = rgb >> 16, p[2] = rgb >> 8, p[3] = rgb;
      }
  }
  const QTDispatchTable& qt = *theQuickTimeDispatcher();
  CGrafPtr savedPort = nullptr;
  GDHandle savedDevice = nullptr;
};

// A 100 x 50 picture fills a 200 x 200 rectangle, stretched, whatever form the host offers it
// in; a kind the routine does not know draws nothing. The description is unlocked every time.
TEST_F(PictureConversionTest, DrawHostPictureFillsTheRectangleForEveryKind) {
  for (int kind : {1, 4, 5, 0, 7}) {
    SCOPED_TRACE(kind);
    Object pic = HalvesPicture(100, 50, kind);
    const Rect world = RectOf(220, 220);
    GWorldPtr target;
    ASSERT_EQ(qt.NewGWorld(&target, 32, &world, nullptr, nullptr, 0), noErr);
    Fill(target, 220, 220, kGreen);
    qt.SetGWorld(target, nullptr);
    Rect dst = RectOf(200, 200);
    DrawHostPicture(Ref(pic), dst);
    qt.SetGWorld(savedPort, savedDevice);
    const bool drawn = kind == 1 || kind == 4 || kind == 5;
    for (int y : {0, 100, 199})
      for (int x : {0, 90, 110, 199}) EXPECT_EQ(PixelOf(target, x, y), drawn ? (x < 100 ? kRed : kBlue) : kGreen);
    EXPECT_EQ(PixelOf(target, 200, 100), kGreen);  // outside the rectangle
    EXPECT_EQ(PixelOf(target, 50, 200), kGreen);
    EXPECT_EQ(xolmhost::PictureDescriptionLocks(pic), 0);
    qt.DisposeGWorld(target);
  }
}

TEST_F(PictureConversionTest, NewWorldFromPictureIsErasedDrawnLockedAndLeavesThePort) {
  Object pic = HalvesPicture(4, 4, 5);
  const Rect rect = RectOf(8, 2);
  GWorldPtr world = NewWorldFromPicture(Ref(pic), rect);
  ASSERT_NE(world, nullptr);
  PixMapHandle pm = qt.GetGWorldPixMap(world);
  EXPECT_EQ(qt.GetPixPixelFormat(pm), OSType{k32ARGBPixelFormat});
  EXPECT_EQ(qt.GetPixelsState(pm) & pixelsLocked, pixelsLocked);
  EXPECT_EQ(PixelOf(world, 0, 0), kRed);
  EXPECT_EQ(PixelOf(world, 7, 1), kBlue);
  qt.DisposeGWorld(world);

  Object unknown = HalvesPicture(4, 4, 3);
  world = NewWorldFromPicture(Ref(unknown), rect);
  EXPECT_EQ(PixelOf(world, 3, 1), 0xFFFFFFu);  // only erased
  qt.DisposeGWorld(world);
  EXPECT_EQ(xolmhost::PictureDescriptionLocks(pic) + xolmhost::PictureDescriptionLocks(unknown), 0);
}

TEST_F(PictureConversionTest, EffectSourcesUseAPicturesOwnWorldOrANewOne) {
  Object first = HalvesPicture(20, 10, 4);
  const Rect rect = RectOf(20, 10);
  SourceWorld a = SourceWorldFromPicture(Ref(first), rect);
  xolm::PictureDescription d{};
  xolm::host::lockPictureDescription(Ref(first), &d);
  EXPECT_EQ(a.world, d.data);  // the picture's own world
  xolm::host::unlockPictureDescription(Ref(first));
  EXPECT_EQ(a.picture, Ref(first));
  EXPECT_EQ(first.refs(), 2);
  EXPECT_EQ(xolmhost::PictureDescriptionLocks(first), 1);  // open while the world is read
  ReleaseSourceWorld(a);
  EXPECT_EQ(first.refs(), 1);

  // A second source of another size is scaled into the first one's rectangle.
  Object second = HalvesPicture(6, 6, 5);
  SourceWorld b = SourceWorldFromPicture(Ref(second), rect);
  EXPECT_EQ(b.picture, nullptr);
  ASSERT_NE(b.world, nullptr);
  Rect bounds;
  qt.GetPixBounds(qt.GetGWorldPixMap(b.world), &bounds);
  EXPECT_EQ(bounds.right, 20);
  EXPECT_EQ(bounds.bottom, 10);
  EXPECT_EQ(PixelOf(b.world, 5, 9), kRed);
  EXPECT_EQ(PixelOf(b.world, 15, 0), kBlue);
  ReleaseSourceWorld(b);
  EXPECT_EQ(second.refs(), 1);
  EXPECT_EQ(xolmhost::PictureDescriptionLocks(first) + xolmhost::PictureDescriptionLocks(second), 0);
}

TEST_F(PictureConversionTest, PictureFromWorldLocksOnlyWhatWasUnlocked) {
  const Rect rect = RectOf(3, 2);
  GWorldPtr world;
  ASSERT_EQ(qt.NewGWorld(&world, 32, &rect, nullptr, nullptr, 0), noErr);
  Fill(world, 3, 2, kBlue);
  PixMapHandle pm = qt.GetGWorldPixMap(world);
  for (bool locked : {false, true}) {
    if (locked) qt.LockPixels(pm);
    Object pic = Object::Adopt(reinterpret_cast<xolmhost::ObjectValue*>(PictureFromWorld(world)));
    ASSERT_FALSE(pic.isNil());
    EXPECT_EQ(pic.refs(), 1);
    EXPECT_EQ(xolmhost::PicturePixel(pic, 2, 1), kBlue);
    EXPECT_EQ((qt.GetPixelsState(pm) & pixelsLocked) != 0, locked);
  }
  EXPECT_TRUE(host.faults().empty());
  qt.DisposeGWorld(world);
}

// The road of a movie frame: the media-library picture becomes a host picture held once for the
// caller, and the media-library picture is gone afterwards, made or not.
TEST_F(PictureConversionTest, HostPictureFromQtPictureTakesThePictureOver) {
  Object source = HalvesPicture(5, 3, 1);
  xolm::PictureDescription d{};
  xolm::host::lockPictureDescription(Ref(source), &d);
  Handle dib;
  ASSERT_EQ(qt.NewDIBFromPicture(static_cast<PicHandle>(d.data), 24, &dib), noErr);
  xolm::host::unlockPictureDescription(Ref(source));
  PicHandle frame;
  ASSERT_EQ(qt.NewPictureFromDIB(dib, &frame), noErr);

  Object made = Object::Adopt(reinterpret_cast<xolmhost::ObjectValue*>(HostPictureFromQtPicture(frame)));
  ASSERT_FALSE(made.isNil());
  EXPECT_EQ(made.refs(), 1);
  EXPECT_EQ(xolmhost::PictureWidth(made), 5);
  EXPECT_EQ(xolmhost::PicturePixel(made, 0, 2), kRed);
  EXPECT_EQ(xolmhost::PicturePixel(made, 4, 0), kBlue);
  qt.GetHandleSize(reinterpret_cast<Handle>(frame));
  EXPECT_EQ(qt.MemError(), memWZErr);  // killed

  ASSERT_EQ(qt.NewPictureFromDIB(dib, &frame), noErr);
  host.failNth("XOLMBuildPictureFromDIB", 1);
  EXPECT_EQ(HostPictureFromQtPicture(frame), nullptr);
  qt.GetHandleSize(reinterpret_cast<Handle>(frame));
  EXPECT_EQ(qt.MemError(), memWZErr);
  EXPECT_EQ(HostPictureFromQtPicture(nullptr), nullptr);
  qt.DisposeHandle(dib);
}

}  // namespace
}  // namespace kinetar::testing
