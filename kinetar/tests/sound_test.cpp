// SoundFormat and the Sound extension through the reference host, as a host program uses them.
#include <cmath>
#include <cstring>
#include <limits>

#include "kinetar/tests/movie_fixture.h"
#include "xolmhost/classes/dialog_responder.h"
#include "xolmhost/classes/sound.h"
#include "xolmhost/classes/sound_resource.h"

namespace kinetar::testing {
namespace {

using xolmhost::Object;
using xolmhost::Value;

class SoundFormatTest : public KinetarTest {
 protected:
  Object newFormat() { return host.newObject("SoundFormat"); }
  // The instance data as the dialog and the media library see it.
  struct Fields {
    uint32_t rate;
    int16_t sampleSize, channelCount;
    uint32_t compression;
    bool operator==(const Fields&) const = default;
  };
  Fields fieldsOf(const Object& format) {
    Fields f;
    const auto* data = reinterpret_cast<const char*>(format.get()) +
                       host.findClass("SoundFormat")->dataOffset;
    std::memcpy(&f.rate, data, 4);
    std::memcpy(&f.sampleSize, data + 4, 2);
    std::memcpy(&f.channelCount, data + 6, 2);
    std::memcpy(&f.compression, data + 8, 4);
    return f;
  }
};

TEST_F(SoundFormatTest, RateIsTruncatedSixteenDotSixteen) {
  struct Case {
    double written;
    uint32_t field;
    double read;
  };
  const Case cases[] = {
      {44100.0, 0xAC440000, 44100.0},
      {22050.5, 0x56228000, 22050.5},
      {8000.00001, 0x1F400000, 8000.0},  // the fraction is cut to a multiple of 2^-16
      {65536.0, 0, 0.0},                 // only the low 32 bits of the product are kept
      {-1.0, 0xFFFF0000, 65535.0},
      {-0.00001, 0, 0.0},                // toward zero, not down
      {1e30, 0, 0.0},                    // beyond 64 bits: still its low 32 bits
      {std::numeric_limits<double>::quiet_NaN(), 0, 0.0},
  };
  Object format = newFormat();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    host.set(format, "Rate", c.written);
    EXPECT_EQ(fieldsOf(format).rate, c.field);
    EXPECT_EQ(host.get(format, "Rate").d(), c.read);
  }
}

TEST_F(SoundFormatTest, IntegerAndCodeFieldsKeepTheirWidth) {
  Object format = newFormat();
  host.set(format, "SampleSize", 40000);
  host.set(format, "ChannelCount", 65538);
  EXPECT_EQ(host.get(format, "SampleSize").i(), -25536);
  EXPECT_EQ(host.get(format, "ChannelCount").i(), 2);
  for (auto [written, read] : {std::pair<const char*, const char*>{"twos", "twos"},
                               {"ab", "ab  "},
                               {"ulawXYZ", "ulaw"},
                               {"", "    "}}) {
    host.set(format, "Compression", written);
    EXPECT_EQ(host.get(format, "Compression").bytes(), read);
  }
  host.set(format, "Compression", xolmhost::Nil);
  EXPECT_EQ(host.get(format, "Compression").bytes(), "    ");
}

TEST_F(SoundFormatTest, ConstructorAndDerivedSizes) {
  struct Case {
    const char* compression;
    int channels, size;
    int samplesPerPacket, bytesPerPacket, bytesPerFrame, bytesPerSample;
  };
  const Case cases[] = {
      {"ima4", 2, 16, 64, 34, 68, 2},
      {"twos", 1, 8, 1, 1, 1, 1},
      {"fl64", 2, 64, 1, 8, 16, 2},
      {"MAC3", 1, 8, 6, 2, 2, 1},
      // Unknown to the library: every derived size reads 0.
      {"zzzz", 2, 16, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.compression);
    Object format = host.create("SoundFormat", {22050.5, c.size, c.channels, c.compression});
    EXPECT_EQ(fieldsOf(format),
              (Fields{0x56228000, int16_t(c.size), int16_t(c.channels),
                      QTL_FOUR_CC(c.compression[0], c.compression[1], c.compression[2],
                                  c.compression[3])}));
    EXPECT_EQ(host.get(format, "SamplesPerPacket").i(), c.samplesPerPacket);
    EXPECT_EQ(host.get(format, "BytesPerPacket").i(), c.bytesPerPacket);
    EXPECT_EQ(host.get(format, "BytesPerFrame").i(), c.bytesPerFrame);
    EXPECT_EQ(host.get(format, "BytesPerSample").i(), c.bytesPerSample);
  }
  // The constructor follows the setters' rules.
  Object odd = host.create("SoundFormat", {-1.0, 40000, 65538, "ab"});
  EXPECT_EQ(fieldsOf(odd), (Fields{0xFFFF0000, -25536, 2, QTL_FOUR_CC('a', 'b', ' ', ' ')}));
}

TEST_F(SoundFormatTest, SelectSettingsAnsweredByTheDialogResponder) {
  Object format = host.create("SoundFormat", {22050.5, 8, 1, "raw"});
  const Fields before = fieldsOf(format);

  // No answer set: the dialog is cancelled and nothing changes.
  EXPECT_FALSE(host.invoke(format, "SelectSettings").b());
  EXPECT_EQ(fieldsOf(format), before);
  EXPECT_EQ(xolmhost::LastDialogName(host), "Sound Settings");

  std::string preset;
  xolmhost::SetDialogResponder(host, [&](const std::string&, const std::string& shown,
                                         std::string& chosen) {
    preset = shown;
    chosen = "rate=44100 channels=2 compression=ima4 size=16";
    return true;
  });
  EXPECT_TRUE(host.invoke(format, "SelectSettings").b());
  EXPECT_EQ(preset, "channels=1 compression=raw rate=22050.5 size=8");
  EXPECT_EQ(fieldsOf(format), (Fields{0xAC440000, 16, 2, kIMACompression}));

  // Settings the dialog cannot offer, or a cancel, leave the fields as they were.
  const Fields chosen = fieldsOf(format);
  xolmhost::SetDialogResponse(host, true, "compression=twos size=12");
  EXPECT_FALSE(host.invoke(format, "SelectSettings").b());
  xolmhost::SetDialogResponse(host, false, "");
  EXPECT_FALSE(host.invoke(format, "SelectSettings").b());
  EXPECT_EQ(fieldsOf(format), chosen);
}

class SoundTest : public KinetarTest {
 protected:
  // The handle's lock state around one property read, which must leave it as it found it.
  Value readKeepingState(const Object& sound, const char* property) {
    Handle h = xolmhost::SoundHandle(sound);
    Value result;
    for (bool locked : {false, true}) {
      locked ? qt->HLock(h) : qt->HUnlock(h);
      const SignedByte before = qt->HGetState(h);
      result = host.get(sound, property);
      EXPECT_EQ(qt->HGetState(h), before) << property << (locked ? " locked" : " unlocked");
    }
    qt->HUnlock(h);
    return result;
  }
};

TEST_F(SoundTest, FormatAndSamplesOfSoundsInEveryHeaderKind) {
  struct Case {
    const char* compression;
    int size, channels;
    uint32_t frames, bytesPerFrame;
  };
  const Case cases[] = {
      {"twos", 16, 2, 1000, 4},  // extended header: 1000 frames of 4 bytes
      {"raw ", 8, 1, 300, 1},    // standard header
      {"ima4", 16, 2, 3, 68},    // compressed header, 3 packets of each channel
      {"fl32", 32, 1, 5, 4},
      {"ulaw", 16, 1, 0, 1},     // no frames at all
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.compression);
    std::string samples(c.frames * c.bytesPerFrame, '\0');
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = char(i * 7);
    Object sound = xolmhost::NewSound(host, samples, 44100.0, c.size, c.channels, c.compression);
    ASSERT_FALSE(sound.isNil());
    const Value format = readKeepingState(sound, "SampleFormat");
    ASSERT_FALSE(format.isNil());
    EXPECT_EQ(host.get(format.obj(), "Rate").d(), 44100.0);
    EXPECT_EQ(host.get(format.obj(), "SampleSize").i(), c.size);
    EXPECT_EQ(host.get(format.obj(), "ChannelCount").i(), c.channels);
    EXPECT_EQ(host.get(format.obj(), "Compression").bytes(), c.compression);
    EXPECT_EQ(readKeepingState(sound, "Samples").bytes(), samples);
  }
}

TEST_F(SoundTest, NoSoundOrAnUnreadableResourceGivesNil) {
  // A Sound without a resource, and one whose resource does not parse: the handle's state
  // comes back on the failing path too.
  Object empty = host.newObject("Sound");
  EXPECT_TRUE(host.get(empty, "SampleFormat").isNil());
  EXPECT_TRUE(host.get(empty, "Samples").isNil());

  const std::string samples(40, 'x');
  std::vector<uint8_t> resource = xolmhost::BuildSoundResource(
      {kTwosComplement, 2, 16, 0xAC440000, 10}, reinterpret_cast<const uint8_t*>(samples.data()),
      samples.size());
  resource.pop_back();  // one sample byte short
  Object damaged = xolmhost::SoundWithResource(host, resource);
  EXPECT_TRUE(readKeepingState(damaged, "SampleFormat").isNil());
  EXPECT_TRUE(readKeepingState(damaged, "Samples").isNil());

  // The host's sound service failing once.
  Object sound = xolmhost::NewSound(host, samples, 8000.0, 16, 2, "twos");
  host.failNth("", 1);
  EXPECT_TRUE(host.get(sound, "SampleFormat").isNil());
  EXPECT_FALSE(host.get(sound, "SampleFormat").isNil());
}

TEST_F(SoundTest, NewSoundRefusesWhatAResourceCannotHold) {
  EXPECT_TRUE(xolmhost::NewSound(host, "abc", 8000.0, 16, 1, "twos").isNil());  // half a frame
  EXPECT_TRUE(xolmhost::NewSound(host, "ab", 8000.0, 16, 1, "zzzz").isNil());
  EXPECT_TRUE(xolmhost::NewSound(host, "ab", 65536.0, 16, 1, "twos").isNil());
  EXPECT_TRUE(xolmhost::NewSound(host, "ab", 0.0, 16, 1, "twos").isNil());
  EXPECT_TRUE(xolmhost::NewSound(host, "ab", 8000.0, 16, 0, "twos").isNil());
  EXPECT_FALSE(xolmhost::NewSound(host, "ab", 8000.0, 16, 1, "twos").isNil());
}

}  // namespace
}  // namespace kinetar::testing
