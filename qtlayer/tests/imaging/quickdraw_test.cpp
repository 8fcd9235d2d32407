// Offscreen worlds, the current port and erasing, through the routine table.
#include <cstring>

#include "qtlayer/tests/api_fixture.h"

namespace qtl::testing {
namespace {

using QuickDrawTest = ApiTest;

Rect RectOf(const QTDispatchTable& qt, int16_t width, int16_t height) {
  Rect r;
  qt.SetRect(&r, 0, 0, width, height);
  return r;
}

TEST_F(QuickDrawTest, SetRectTakesLeftTopRightBottom) {
  Rect r;
  qt.SetRect(&r, 1, 2, 30, 40);
  EXPECT_EQ(r.left, 1);
  EXPECT_EQ(r.top, 2);
  EXPECT_EQ(r.right, 30);
  EXPECT_EQ(r.bottom, 40);
}

TEST_F(QuickDrawTest, WorldsOfEveryDepthAndFormat) {
  struct Case {
    bool byFormat;
    uint32_t depthOrFormat;
    GWorldFlags flags;
    OSType format;
    int32_t bytesPerPixel;
  };
  const Case cases[] = {
      {false, 16, 0, k16BE555PixelFormat, 2}, {false, 24, 0, k24RGBPixelFormat, 3},
      {false, 32, 0, k32ARGBPixelFormat, 4},  {false, 16, useTempMem, k16BE555PixelFormat, 2},
      {false, 32, useTempMem, k32ARGBPixelFormat, 4}, {true, k24BGRPixelFormat, 0, k24BGRPixelFormat, 3},
      {true, k32ARGBPixelFormat, 0, k32ARGBPixelFormat, 4}};
  const Rect bounds = RectOf(qt, 33, 7);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.depthOrFormat);
    GWorldPtr world = nullptr;
    const OSErr err = c.byFormat ? qt.QTNewGWorld(&world, c.depthOrFormat, &bounds, nullptr, nullptr, c.flags)
                                 : qt.NewGWorld(&world, static_cast<int16_t>(c.depthOrFormat), &bounds,
                                                nullptr, nullptr, c.flags);
    ASSERT_EQ(err, noErr);
    PixMapHandle pm = qt.GetGWorldPixMap(world);
    EXPECT_EQ(qt.GetPixPixelFormat(pm), c.format);
    EXPECT_GE(qt.GetPixRowBytes(pm), 33 * c.bytesPerPixel);
    EXPECT_NE(qt.GetPixBaseAddr(pm), nullptr);
    EXPECT_EQ(qt.GetPixelsState(pm) & pixelsLocked, 0u);
    EXPECT_TRUE(qt.LockPixels(pm));
    EXPECT_EQ(qt.GetPixelsState(pm) & pixelsLocked, pixelsLocked);
    qt.UnlockPixels(pm);
    EXPECT_EQ(qt.GetPixelsState(pm) & pixelsLocked, 0u);
    // Every byte of every row is there to be written.
    std::memset(qt.GetPixBaseAddr(pm), 0x5A, static_cast<size_t>(qt.GetPixRowBytes(pm)) * 7);
    qt.DisposeGWorld(world);
  }
}

TEST_F(QuickDrawTest, RefusedWorlds) {
  GWorldPtr world = reinterpret_cast<GWorldPtr>(1);
  const Rect good = RectOf(qt, 4, 4), empty = RectOf(qt, 0, 4);
  EXPECT_EQ(qt.NewGWorld(&world, 8, &good, nullptr, nullptr, 0), paramErr);
  EXPECT_EQ(world, nullptr);
  EXPECT_EQ(qt.NewGWorld(&world, 32, &empty, nullptr, nullptr, 0), paramErr);
  EXPECT_EQ(qt.QTNewGWorld(&world, QTL_FOUR_CC('Y', 'U', 'V', '2'), &good, nullptr, nullptr, 0), paramErr);
  EXPECT_EQ(qt.NewGWorld(&world, 32, nullptr, nullptr, nullptr, 0), paramErr);
  // Stray references are refused, not followed.
  int notAWorld = 0;
  EXPECT_EQ(qt.GetGWorldPixMap(reinterpret_cast<GWorldPtr>(&notAWorld)), nullptr);
  EXPECT_EQ(qt.GetPixBaseAddr(reinterpret_cast<PixMapHandle>(&notAWorld)), nullptr);
  qt.DisposeGWorld(reinterpret_cast<GWorldPtr>(&notAWorld));
}

TEST_F(QuickDrawTest, CurrentPortAndDeviceAreSavedRestoredAndNeverDangle) {
  CGrafPtr startPort;
  GDHandle startDevice;
  qt.GetGWorld(&startPort, &startDevice);
  ASSERT_NE(startDevice, nullptr);

  const Rect bounds = RectOf(qt, 8, 8);
  GWorldPtr a, b;
  ASSERT_EQ(qt.NewGWorld(&a, 32, &bounds, nullptr, nullptr, 0), noErr);
  ASSERT_EQ(qt.NewGWorld(&b, 16, &bounds, nullptr, nullptr, 0), noErr);
  qt.SetGWorld(a, nullptr);
  CGrafPtr port;
  GDHandle device;
  qt.GetGWorld(&port, &device);
  EXPECT_EQ(port, a);
  EXPECT_EQ(device, qt.GetGWorldDevice(a));

  qt.SetGWorld(b, nullptr);
  const GDHandle deviceOfB = qt.GetGWorldDevice(b);
  qt.DisposeGWorld(b);  // the current port goes away
  qt.GetGWorld(&port, &device);
  EXPECT_EQ(port, nullptr);
  EXPECT_EQ(device, startDevice);
  qt.EraseRect(&bounds);  // nothing to draw into: refused, not followed
  EXPECT_EQ(qt.GetMoviesError(), paramErr);
  qt.SetGWorld(nullptr, deviceOfB);  // a dead world's device is refused, not followed
  EXPECT_EQ(qt.GetMoviesError(), paramErr);
  qt.GetGWorld(&port, &device);
  EXPECT_EQ(device, startDevice);

  qt.SetGWorld(startPort, startDevice);
  qt.DisposeGWorld(a);
}

TEST_F(QuickDrawTest, EraseRectPaintsWhiteWithinTheRectAndTheBounds) {
  struct Case {
    int16_t depth;
    std::vector<uint8_t> white;
  };
  const Case cases[] = {{16, {0x7F, 0xFF}}, {24, {0xFF, 0xFF, 0xFF}}, {32, {0xFF, 0xFF, 0xFF, 0xFF}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.depth);
    const Rect bounds = RectOf(qt, 6, 4);
    GWorldPtr world;
    ASSERT_EQ(qt.NewGWorld(&world, c.depth, &bounds, nullptr, nullptr, 0), noErr);
    CGrafPtr savedPort;
    GDHandle savedDevice;
    qt.GetGWorld(&savedPort, &savedDevice);
    qt.SetGWorld(world, nullptr);
    Rect r;
    qt.SetRect(&r, 2, 1, 100, 3);  // runs past the right edge
    qt.EraseRect(&r);
    qt.SetGWorld(savedPort, savedDevice);
    PixMapHandle pm = qt.GetGWorldPixMap(world);
    const size_t bpp = c.white.size();
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 6; ++x) {
        const uint8_t* p = reinterpret_cast<uint8_t*>(qt.GetPixBaseAddr(pm)) + y * qt.GetPixRowBytes(pm) + x * bpp;
        const bool inside = y >= 1 && y < 3 && x >= 2;
        EXPECT_EQ(std::vector<uint8_t>(p, p + bpp), inside ? c.white : std::vector<uint8_t>(bpp, 0))
            << x << "," << y;
      }
    qt.DisposeGWorld(world);
  }
}

TEST_F(QuickDrawTest, ImageDescriptionOfAPixMap) {
  const Rect bounds = RectOf(qt, 20, 10);
  GWorldPtr world;
  ASSERT_EQ(qt.QTNewGWorld(&world, k24BGRPixelFormat, &bounds, nullptr, nullptr, 0), noErr);
  ImageDescriptionHandle desc = nullptr;
  ASSERT_EQ(qt.MakeImageDescriptionForPixMap(qt.GetGWorldPixMap(world), &desc), noErr);
  EXPECT_EQ(qt.GetHandleSize(reinterpret_cast<Handle>(desc)), 86);
  EXPECT_EQ((**desc).idSize, 86);
  EXPECT_EQ((**desc).cType, OSType{k24BGRPixelFormat});
  EXPECT_EQ((**desc).width, 20);
  EXPECT_EQ((**desc).height, 10);
  EXPECT_EQ((**desc).depth, 24);
  EXPECT_EQ((**desc).hRes, 72 << 16);
  qt.DisposeHandle(reinterpret_cast<Handle>(desc));
  qt.DisposeGWorld(world);
}

}  // namespace
}  // namespace qtl::testing
