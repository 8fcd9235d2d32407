// ParseSndHeader through the routine table: resources the host builds, a format 2 resource, and
// hostile ones, which must be refused without a read past the handle (the sanitizer build
// catches one).
#include <cstring>

#include "qtlayer/tests/api_fixture.h"
#include "xolmhost/classes/sound_resource.h"

namespace qtl::testing {
namespace {

using SoundHeaderTest = ApiTest;
using Bytes = std::vector<uint8_t>;

Bytes Resource(OSType format, int16_t channels, int16_t sampleSize, uint32_t frames,
               size_t sampleBytes) {
  const Bytes samples(sampleBytes, 0x5A);
  return xolmhost::BuildSoundResource({format, channels, sampleSize, 0xAC440000, frames},
                                      samples.data(), samples.size());
}

void Put32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (24 - 8 * i));
}
void Put16(Bytes& b, size_t at, uint16_t v) {
  b[at] = uint8_t(v >> 8);
  b[at + 1] = uint8_t(v);
}

// The handle is sized exactly to the bytes, so a read past them leaves the block.
struct Parsed {
  OSErr err;
  SoundComponentData info{};
  uint32_t frames = 0, offset = 0;
};
Parsed Parse(const QTDispatchTable& qt, const Bytes& bytes) {
  Handle h = nullptr;
  qt.PtrToHand(bytes.data(), &h, int32_t(bytes.size()));
  Parsed p{};
  p.err = qt.ParseSndHeader(h, &p.info, &p.frames, &p.offset);
  qt.DisposeHandle(h);
  return p;
}

TEST_F(SoundHeaderTest, ReadsEachHeaderKind) {
  struct Case {
    OSType format;
    int16_t channels, sampleSize;
    uint32_t frames;
    size_t bytes, offset;
  };
  const Case cases[] = {
      {kOffsetBinary, 1, 8, 1000, 1000, 42},       // standard header
      {kOffsetBinary, 2, 8, 1000, 2000, 84},       // extended, 8 bits
      {kTwosComplement, 2, 16, 1000, 4000, 84},    // extended, 16 bits
      {k16BitLittleEndianFormat, 1, 16, 7, 14, 84},  // compressed header naming the format
      {kFloat64Format, 2, 64, 3, 48, 84},
      {kULawCompression, 1, 16, 10, 10, 84},
      {kIMACompression, 2, 16, 5, 340, 84},        // 5 packets of each channel
      {kMACE6Compression, 1, 8, 4, 4, 84},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.format << std::dec << " " << c.channels);
    const Parsed p = Parse(qt, Resource(c.format, c.channels, c.sampleSize, c.frames, c.bytes));
    ASSERT_EQ(p.err, noErr);
    EXPECT_EQ(p.info.format, c.format);
    EXPECT_EQ(p.info.numChannels, c.channels);
    EXPECT_EQ(p.info.sampleSize, c.sampleSize);
    EXPECT_EQ(p.info.sampleRate, 0xAC440000u);
    EXPECT_EQ(p.info.sampleCount, int32_t(c.frames));
    EXPECT_EQ(p.frames, c.frames);
    EXPECT_EQ(p.offset, c.offset);
  }
  // Every out-argument may be left out.
  Handle h = nullptr;
  const Bytes bytes = Resource(kOffsetBinary, 1, 8, 4, 4);
  qt.PtrToHand(bytes.data(), &h, int32_t(bytes.size()));
  EXPECT_EQ(qt.ParseSndHeader(h, nullptr, nullptr, nullptr), noErr);
  qt.DisposeHandle(h);
}

TEST_F(SoundHeaderTest, FormatTwoAndLegacyCompressionIds) {
  // Format 2: format, reference count, one command, the header at 14.
  const Bytes one = Resource(kTwosComplement, 1, 16, 2, 4);
  Bytes two = {0, 2, 0, 0, 0, 1, 0x80, 0x51, 0, 0, 0, 0, 0, 14};
  two.insert(two.end(), one.begin() + xolmhost::kSoundHeaderOffset, one.end());
  Parsed p = Parse(qt, two);
  ASSERT_EQ(p.err, noErr);
  EXPECT_EQ(p.info.format, kTwosComplement);
  EXPECT_EQ(p.offset, 14u + 64u);

  // A compressed header with the MACE 3:1 id and no format code.
  Bytes mace = Resource(kMACE3Compression, 2, 8, 3, 12);
  Put32(mace, 20 + 40, 0);
  Put16(mace, 20 + 56, uint16_t(threeToOne));
  p = Parse(qt, mace);
  ASSERT_EQ(p.err, noErr);
  EXPECT_EQ(p.info.format, kMACE3Compression);
}

TEST_F(SoundHeaderTest, HostileResourcesAreRefused) {
  const Bytes good = Resource(kIMACompression, 2, 16, 4, 272);
  ASSERT_EQ(Parse(qt, good).err, noErr);
  // Every shorter prefix loses sample bytes or header fields.
  for (size_t n = 0; n < good.size(); ++n) {
    SCOPED_TRACE(n);
    EXPECT_NE(Parse(qt, Bytes(good.begin(), good.begin() + n)).err, noErr);
  }

  struct Damage {
    const char* what;
    size_t at;
    uint32_t value;
    int width;
  };
  const Damage damages[] = {
      {"format 3", 0, 3, 16},
      {"65535 data formats", 2, 0xFFFF, 16},
      {"a synthesizer data format", 4, 1, 16},
      {"65535 commands", 10, 0xFFFF, 16},
      {"no command offset flag", 12, 0x0051, 16},
      {"no sound command", 12, 0x8003, 16},
      {"header past the end", 16, 0x7FFFFFFF, 32},
      {"header inside the commands", 16, 12, 32},
      {"sample pointer", 20, 0x1000, 32},
      {"no channels", 24, 0, 32},
      {"65536 channels", 24, 0x10000, 32},
      {"unknown encode", 40, 0x7700, 16},
      {"frames whose bytes wrap 32 bits", 42, 0x03C3C3C4, 32},  // x 68 = 2^32 + 16
      {"all frames", 42, 0xFFFFFFFF, 32},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.what);
    Bytes bad = good;
    if (d.width == 16)
      Put16(bad, d.at, uint16_t(d.value));
    else
      Put32(bad, d.at, d.value);
    EXPECT_EQ(Parse(qt, bad).err, badFormat);
  }

  Bytes unknown = good;
  Put32(unknown, 20 + 40, QTL_FOUR_CC('z', 'z', 'z', 'z'));
  EXPECT_EQ(Parse(qt, unknown).err, siInvalidCompression);
  Bytes wide = Resource(kTwosComplement, 1, 16, 2, 4);
  Put16(wide, 20 + 48, 24);  // an extended header holds 8 or 16 bits
  EXPECT_EQ(Parse(qt, wide).err, badFormat);

  SoundComponentData info;
  EXPECT_EQ(qt.ParseSndHeader(nullptr, &info, nullptr, nullptr), nilHandleErr);
  char notAHandle[64] = {};
  char* master = notAHandle;
  EXPECT_EQ(qt.ParseSndHeader(&master, &info, nullptr, nullptr), memWZErr);
}

}  // namespace
}  // namespace qtl::testing
