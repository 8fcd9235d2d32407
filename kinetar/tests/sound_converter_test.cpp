// SoundConverter and GetSoundConverter as a host program uses them: whole conversions of sample
// strings in steps of the converter's input size, against ffmpeg and sox where they can tell.
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <string>
#include <numbers>
#include <cstring>
#include <fstream>

#include "kinetar/tests/movie_fixture.h"

namespace kinetar::testing {
namespace {

using xolmhost::Nil;
using xolmhost::Object;
using xolmhost::Value;

// `frames` of 16-bit little-endian samples, `channels` to a frame: tones and a little noise.
std::string Tones(size_t frames, int channels, int rate) {
  std::string bytes(frames * channels * 2, '\0');
  uint32_t noise = 99;
  for (size_t f = 0; f < frames; ++f)
    for (int c = 0; c < channels; ++c) {
      noise = noise * 1664525u + 1013904223u;
      const double v = 0.5 * std::sin(2 * std::numbers::pi * (300 + 200 * c) * f / rate) +
                       0.01 * ((noise >> 8) / 16777216.0 - 0.5);
      const auto s = static_cast<int16_t>(std::lround(v * 32767));
      std::memcpy(&bytes[(f * channels + c) * 2], &s, 2);
    }
  return bytes;
}

class SoundConverterTest : public KinetarTest {
 protected:
  Object format(double rate, int sampleSize, int channels, const char* compression) {
    return host.create("SoundFormat", {rate, sampleSize, channels, compression});
  }
  Value converter(const Object& from, const Object& to) {
    return host.call("GetSoundConverter", {from, to});
  }
  Value convert(const Value& converter, const std::string& samples) {
    return host.invoke(converter.obj(), "Convert", {samples});
  }
  // The media library's converter inside a SoundConverter (its first field).
  SoundConverter converterOf(const Value& object) {
    const int32_t offset = host.findClass("SoundConverter")->dataOffset;
    SoundConverter sc;
    std::memcpy(&sc, reinterpret_cast<const char*>(object.obj().get()) + offset, sizeof sc);
    return sc;
  }
};

// 3 s of stereo at 44100 are 64 steps of 2048 frames and a last step of 1228: 16-bit
// little-endian to big-endian is each sample's two bytes swapped, so every step is in place.
TEST_F(SoundConverterTest, ConvertsWholeInputInSteps) {
  const std::string samples = Tones(132300, 2, 44100);
  const Value c = converter(format(44100, 16, 2, "sowt"), format(44100, 16, 2, "twos"));
  ASSERT_FALSE(c.isNil());
  std::string swapped = samples;
  for (size_t i = 0; i < swapped.size(); i += 2) std::swap(swapped[i], swapped[i + 1]);
  EXPECT_TRUE(convert(c, samples).bytes() == swapped);
}

// ffmpeg's IMA4 packets (a frame of 34 bytes per channel holds 64 samples) decode to ffmpeg's
// own samples, and ours survive a second Convert unchanged: each call is a fresh conversion.
TEST_F(SoundConverterTest, Ima4BothWays) {
  const std::string samples = Tones(30000, 2, 22050);
  const std::string raw = scratch.file("in.raw"), movie = scratch.file("ima4.mov");
  std::ofstream(raw, std::ios::binary) << samples;
  RunTool("ffmpeg -v error -y -f s16le -ar 22050 -ac 2 -i '" + raw +
          "' -map 0:a -c:a adpcm_ima_qt '" + movie + "'");
  const std::string packets = StreamBytes(movie, 0);
  const std::string decoded = RunTool("ffmpeg -v error -i '" + movie + "' -f s16le -");

  const Object ima4 = format(22050, 16, 2, "ima4"), pcm = format(22050, 16, 2, "sowt");
  const Value decoder = converter(ima4, pcm);
  ASSERT_FALSE(decoder.isNil());
  EXPECT_TRUE(convert(decoder, packets).bytes() == decoded);

  const Value encoder = converter(pcm, ima4);
  ASSERT_FALSE(encoder.isNil());
  const std::string once = convert(encoder, samples).bytes();
  EXPECT_EQ(once.size(), (30000 + 63) / 64 * 68);
  EXPECT_TRUE(convert(encoder, samples).bytes() == once);
}

// A rate change gives what the resampler still holds at the end: as many frames as sox gives.
TEST_F(SoundConverterTest, RateChangeKeepsTheTail) {
  const std::string samples = Tones(44100, 2, 44100);
  const Value c = converter(format(44100, 16, 2, "sowt"), format(48000, 16, 1, "ulaw"));
  ASSERT_FALSE(c.isNil());
  const std::string raw = scratch.file("in.raw");
  std::ofstream(raw, std::ios::binary) << samples;
  const std::string sox = RunTool("sox -D -t raw -e signed -b 16 -L -c 2 -r 44100 '" + raw +
                                  "' -t raw -e mu-law -b 8 -c 1 - rate -h 48000");
  EXPECT_EQ(convert(c, samples).bytes().size(), sox.size());
}

// Upward rate changes keep their end: the resampler holds back thousands of frames, the whole
// of a short sound, and the conversion gives them all, as many frames as sox does.
TEST_F(SoundConverterTest, UpwardRateChangesKeepEveryFrame) {
  struct RateCase {
    int from, to;
    size_t frames;
  };
  for (const RateCase r : {RateCase{8000, 44100, 8000}, RateCase{8000, 48000, 1000}, RateCase{200, 51200, 200}}) {
    SCOPED_TRACE(std::to_string(r.from) + " to " + std::to_string(r.to));
    const std::string samples = Tones(r.frames, 1, r.from);
    const std::string raw = scratch.file("in.raw");
    std::ofstream(raw, std::ios::binary) << samples;
    const size_t sox = RunTool("sox -D -t raw -e signed -b 16 -L -c 1 -r " + std::to_string(r.from) + " '" +
                               raw + "' -t raw -e signed -b 16 -L - rate -h " + std::to_string(r.to)).size();
    const Value c = converter(format(r.from, 16, 1, "sowt"), format(r.to, 16, 1, "sowt"));
    ASSERT_FALSE(c.isNil());
    const size_t ours = convert(c, samples).bytes().size();
    EXPECT_LE(std::max(ours, sox) - std::min(ours, sox), 2u) << ours / 2 << " frames, sox " << sox / 2;
  }
}

// Big-endian 32-bit float samples ('fl32').
std::string Floats(std::initializer_list<float> values) {
  std::string bytes;
  for (const float v : values) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<char>(bits >> shift));
  }
  return bytes;
}

// Float sound may hold what no integer form can: NaN becomes silence, infinities and values
// beyond ±1 the extremes, in every integer form (the G.711 ones once crashed on NaN).
TEST_F(SoundConverterTest, NonFiniteAndOversizedFloatsClamp) {
  const float inf = std::numeric_limits<float>::infinity();
  const std::string odd = Floats({std::numeric_limits<float>::quiet_NaN(), inf, -inf, 2.5f, -7.0f,
                                  0.25f, -std::numeric_limits<float>::quiet_NaN()});
  const std::string plain = Floats({0.0f, 1.0f, -1.0f, 1.0f, -1.0f, 0.25f, 0.0f});
  struct Target {
    int sampleSize;
    const char* compression;
  };
  for (const Target t : {Target{16, "ulaw"}, Target{16, "alaw"}, Target{8, "raw "},
                         Target{8, "twos"}, Target{16, "twos"}, Target{16, "sowt"},
                         Target{24, "in24"}, Target{32, "in32"}, Target{16, "ima4"}}) {
    SCOPED_TRACE(t.compression);
    const Value c = converter(format(8000, 32, 1, "fl32"), format(8000, t.sampleSize, 1, t.compression));
    ASSERT_FALSE(c.isNil());
    const Value ours = convert(c, odd);
    ASSERT_FALSE(ours.isNil());
    EXPECT_TRUE(ours.bytes() == convert(c, plain).bytes());
  }
  // Through the resampler too: the NaN's neighbourhood comes out as silence, not as a crash.
  const Value resampled = converter(format(8000, 32, 1, "fl32"), format(11025, 16, 1, "ulaw"));
  ASSERT_FALSE(resampled.isNil());
  EXPECT_FALSE(convert(resampled, odd).isNil());
}

TEST_F(SoundConverterTest, EmptyPartialAndWithoutConverter) {
  const Value c = converter(format(8000, 16, 2, "twos"), format(8000, 8, 1, "raw "));
  ASSERT_FALSE(c.isNil());
  const Value empty = convert(c, "");
  EXPECT_FALSE(empty.isNil());
  EXPECT_EQ(empty.bytes(), "");
  // Frames of 4 bytes: a trailing part of one makes the input something else than this sound.
  EXPECT_TRUE(convert(c, "abcdef").isNil());
  EXPECT_EQ(convert(c, "abcdefgh").bytes().size(), 2u);

  // One the program made itself has no converter.
  const Object own = host.newObject("SoundConverter");
  EXPECT_TRUE(host.invoke(own, "Convert", {"abcd"}).isNil());
}

TEST_F(SoundConverterTest, FactoryRefusesNilAndFormatsItCannotConvert) {
  const Object pcm = format(22050, 16, 1, "twos");
  EXPECT_TRUE(host.call("GetSoundConverter", {Nil, pcm}).isNil());
  EXPECT_TRUE(host.call("GetSoundConverter", {pcm, Nil}).isNil());
  EXPECT_TRUE(converter(pcm, format(22050, 8, 1, "MAC3")).isNil());
  EXPECT_TRUE(converter(format(22050, 16, 1, "what"), pcm).isNil());
  EXPECT_TRUE(converter(pcm, host.newObject("SoundFormat")).isNil());  // all fields 0
}

TEST_F(SoundConverterTest, DestructorClosesTheConverter) {
  Value c = converter(format(8000, 16, 1, "sowt"), format(8000, 16, 1, "ulaw"));
  ASSERT_FALSE(c.isNil());
  const SoundConverter sc = converterOf(c);
  ASSERT_NE(sc, nullptr);
  c = Value{};
  EXPECT_EQ(qt->SoundConverterClose(sc), paramErr);  // already closed
}

}  // namespace
}  // namespace kinetar::testing
