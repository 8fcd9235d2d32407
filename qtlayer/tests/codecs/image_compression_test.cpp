// Compression sequences and the standard image compression dialog through the routine table:
// what they refuse, and the component's sequence ending with the component.
#include <cstring>

#include "qtlayer/tests/api_fixture.h"

namespace qtl::testing {
namespace {

constexpr OSType kRaw = QTL_FOUR_CC('r', 'a', 'w', ' ');
constexpr OSType kJpeg = QTL_FOUR_CC('j', 'p', 'e', 'g');
constexpr OSType kMpeg4 = QTL_FOUR_CC('m', 'p', '4', 'v');

class ImageCompressionTest : public ApiTest {
 protected:
  void SetUp() override {
    ApiTest::SetUp();
    qt.SetRect(&frame, 0, 0, 32, 16);
    ASSERT_EQ(qt.NewGWorld(&world, 24, &frame, nullptr, nullptr, 0), noErr);
    pixels = qt.GetGWorldPixMap(world);
  }
  void TearDown() override { qt.DisposeGWorld(world); }
  Rect frame{};
  GWorldPtr world = nullptr;
  PixMapHandle pixels = nullptr;
};

TEST_F(ImageCompressionTest, RefusesWhatItCannotCompress) {
  int32_t size = 0;
  EXPECT_EQ(qt.GetMaxCompressionSize(pixels, &frame, 24, codecNormalQuality, QTL_FOUR_CC('h', '2', '6', '3'),
                                     nullptr, &size), noCodecErr);
  EXPECT_EQ(qt.GetMaxCompressionSize(pixels, &frame, 8, codecNormalQuality, kRaw, nullptr, &size), noCodecErr);
  Rect outside{};
  qt.SetRect(&outside, 0, 0, 33, 16);
  EXPECT_EQ(qt.GetMaxCompressionSize(pixels, &outside, 24, codecNormalQuality, kRaw, nullptr, &size), paramErr);
  ASSERT_EQ(qt.GetMaxCompressionSize(pixels, &frame, 24, codecNormalQuality, kRaw, nullptr, &size), noErr);
  EXPECT_EQ(size, 32 * 3 * 16);

  Handle description = qt.NewHandle(0);
  ImageSequence sequence = 0;
  Rect odd{};
  qt.SetRect(&odd, 0, 0, 31, 16);
  EXPECT_EQ(qt.CompressSequenceBegin(&sequence, pixels, nullptr, &odd, nullptr, 24, kMpeg4, nullptr,
                                     codecNormalQuality, 0, 16, nullptr, 0,
                                     reinterpret_cast<ImageDescriptionHandle>(description)),
            paramErr);
  ASSERT_EQ(qt.CompressSequenceBegin(&sequence, pixels, nullptr, &frame, nullptr, 24, kJpeg, nullptr,
                                     codecNormalQuality, 0, 16, nullptr, 0,
                                     reinterpret_cast<ImageDescriptionHandle>(description)),
            noErr);
  EXPECT_EQ(qt.GetHandleSize(description), 86);
  // Another frame size than the sequence's, and a sequence that is not running.
  Handle data = qt.NewHandle(size * 2);
  int32_t dataSize = 0;
  Rect half{};
  qt.SetRect(&half, 0, 0, 16, 16);
  EXPECT_EQ(qt.CompressSequenceFrame(sequence, pixels, &half, 0, *data, &dataSize, nullptr, nullptr), paramErr);
  EXPECT_EQ(qt.CDSequenceEnd(sequence), noErr);
  EXPECT_EQ(qt.CompressSequenceFrame(sequence, pixels, &frame, 0, *data, &dataSize, nullptr, nullptr), paramErr);
  EXPECT_EQ(qt.CDSequenceEnd(sequence), paramErr);
  qt.DisposeHandle(data);
  qt.DisposeHandle(description);
}

// The dialog component's settings, its refusal to compress before a sequence begins, and a
// sequence still running when the component closes (freed with it: the sanitizers' leak check).
TEST_F(ImageCompressionTest, DialogComponentRunsItsOwnSequence) {
  ComponentInstance ci = qt.OpenDefaultComponent(StandardCompressionType, StandardCompressionSubType);
  ASSERT_NE(ci, nullptr);
  SCSpatialSettings spatial{};
  ASSERT_EQ(qt.SCGetInfo(ci, scSpatialSettingsType, &spatial), noErr);
  const OSType codec = spatial.codecType;
  const int16_t depth = spatial.depth;
  EXPECT_EQ(codec, kRaw);
  EXPECT_EQ(depth, 16);
  const CodecQ quality = spatial.spatialQuality;  // a packed field: read by value
  EXPECT_EQ(quality, uint32_t{codecNormalQuality});
  SCTemporalSettings temporal{};
  ASSERT_EQ(qt.SCGetInfo(ci, scTemporalSettingsType, &temporal), noErr);
  const int32_t keyFrameRate = temporal.keyFrameRate;
  EXPECT_EQ(keyFrameRate, 16);
  EXPECT_EQ(qt.SCGetInfo(ci, scSoundSampleRateType, &temporal), badComponentSelector);

  Handle data = nullptr;
  int32_t size = 0;
  int16_t notSync = 0;
  EXPECT_EQ(qt.SCCompressSequenceFrame(ci, pixels, &frame, &data, &size, &notSync), paramErr);
  spatial.codecType = kJpeg;
  spatial.depth = 24;
  ASSERT_EQ(qt.SCSetInfo(ci, scSpatialSettingsType, &spatial), noErr);
  ImageDescriptionHandle description = nullptr;
  ASSERT_EQ(qt.SCCompressSequenceBegin(ci, pixels, &frame, &description), noErr);
  ASSERT_NE(description, nullptr);
  EXPECT_EQ((*description)->cType, kJpeg);
  EXPECT_EQ((*description)->width, 32);
  ASSERT_EQ(qt.SCCompressSequenceFrame(ci, pixels, &frame, &data, &size, &notSync), noErr);
  EXPECT_GT(size, 0);
  EXPECT_EQ(notSync, 0);
  EXPECT_EQ(std::memcmp(*data, "\xFF\xD8", 2), 0);
  EXPECT_EQ(qt.CloseComponent(ci), noErr);
}

}  // namespace
}  // namespace qtl::testing
