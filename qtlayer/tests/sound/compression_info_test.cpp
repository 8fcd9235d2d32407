// Compression information of every sound format through the routine table.
#include "qtlayer/tests/api_fixture.h"

namespace qtl::testing {
namespace {

using CompressionInfoTest = ApiTest;

struct Figures {
  OSType format;
  int16_t sampleSize;
  int16_t compressionID;
  uint16_t samplesPerPacket, bytesPerPacket, bytesPerSample;
};

TEST_F(CompressionInfoTest, EveryFormatStereo) {
  const Figures cases[] = {
      {kOffsetBinary, 8, notCompressed, 1, 1, 1},
      {kTwosComplement, 8, notCompressed, 1, 1, 1},
      {kTwosComplement, 16, notCompressed, 1, 2, 2},
      {k16BitLittleEndianFormat, 8, notCompressed, 1, 1, 1},
      {k16BitLittleEndianFormat, 16, notCompressed, 1, 2, 2},
      {k24BitFormat, 24, notCompressed, 1, 3, 2},
      {k32BitFormat, 32, notCompressed, 1, 4, 2},
      {kFloat32Format, 32, notCompressed, 1, 4, 2},
      {kFloat64Format, 64, notCompressed, 1, 8, 2},
      {kULawCompression, 16, fixedCompression, 1, 1, 2},
      {kALawCompression, 16, fixedCompression, 1, 1, 2},
      {kIMACompression, 16, fixedCompression, 64, 34, 2},
      {kMACE3Compression, 8, threeToOne, 6, 2, 1},
      {kMACE6Compression, 8, sixToOne, 6, 1, 1},
  };
  for (const Figures& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.format << " " << std::dec << c.sampleSize);
    CompressionInfo info;
    ASSERT_EQ(qt.GetCompressionInfo(fixedCompression, c.format, 2, c.sampleSize, &info), noErr);
    EXPECT_EQ(info.recordSize, 20);
    EXPECT_EQ(info.format, c.format);
    EXPECT_EQ(info.compressionID, c.compressionID);
    EXPECT_EQ(info.samplesPerPacket, c.samplesPerPacket);
    EXPECT_EQ(info.bytesPerPacket, c.bytesPerPacket);
    EXPECT_EQ(info.bytesPerFrame, 2 * c.bytesPerPacket);
    EXPECT_EQ(info.bytesPerSample, c.bytesPerSample);
  }
}

TEST_F(CompressionInfoTest, LegacyIdsNameTheirFormat) {
  CompressionInfo info;
  ASSERT_EQ(qt.GetCompressionInfo(notCompressed, 0, 1, 8, &info), noErr);
  EXPECT_EQ(info.format, kOffsetBinary);
  ASSERT_EQ(qt.GetCompressionInfo(notCompressed, 0, 1, 16, &info), noErr);
  EXPECT_EQ(info.format, kTwosComplement);
  ASSERT_EQ(qt.GetCompressionInfo(sixToOne, 0, 1, 8, &info), noErr);
  EXPECT_EQ(info.format, kMACE6Compression);
}

TEST_F(CompressionInfoTest, UnknownFormatsAndBadChannelCountsAreRefused) {
  CompressionInfo info;
  // Unknown code, and a sized format at a size it is not stored in.
  for (auto [format, size] : {std::pair<OSType, int16_t>{QTL_FOUR_CC('a', 'b', ' ', ' '), 16},
                              {kTwosComplement, 24}}) {
    EXPECT_EQ(qt.GetCompressionInfo(fixedCompression, format, 2, size, &info),
              siInvalidCompression);
    EXPECT_EQ(qt.GetMoviesError(), siInvalidCompression);
    EXPECT_EQ(info.recordSize, 20);
    EXPECT_EQ(info.format, format);
    EXPECT_EQ(info.samplesPerPacket | info.bytesPerPacket | info.bytesPerFrame |
                  info.bytesPerSample, 0);
  }
  // 34 bytes per packet times 1928 channels passes 16 bits.
  for (int16_t channels : {0, -1, 1928}) {
    EXPECT_EQ(qt.GetCompressionInfo(fixedCompression, kIMACompression, channels, 16, &info),
              paramErr);
    EXPECT_EQ(info.bytesPerPacket, 34);
    EXPECT_EQ(info.bytesPerFrame, 0);
  }
  EXPECT_EQ(qt.GetCompressionInfo(fixedCompression, kIMACompression, 1927, 16, &info), noErr);
  EXPECT_EQ(info.bytesPerFrame, 65518);
  EXPECT_EQ(qt.GetCompressionInfo(fixedCompression, kIMACompression, 1, 16, nullptr), paramErr);
}

}  // namespace
}  // namespace qtl::testing
