// The sound converter through the routine table, checked against sox and ffmpeg converting the
// same input in the same test.
#include <cmath>
#include <numbers>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "qtlayer/tests/api_fixture.h"
#include "test_support/command.h"

namespace qtl::testing {
namespace {

constexpr OSType FourCC(const char (&c)[5]) { return QTL_FOUR_CC(c[0], c[1], c[2], c[3]); }

SoundComponentData Format(const char (&format)[5], int16_t channels, int16_t sampleSize,
                          double rate) {
  SoundComponentData data{};
  data.format = FourCC(format);
  data.numChannels = channels;
  data.sampleSize = sampleSize;
  data.sampleRate = static_cast<uint32_t>(rate * 65536);
  return data;
}

// Runs a shell command; its standard output (a test failure when it exits non-zero).
std::string RunTool(const std::string& command) {
  const xolm::testing::CommandResult result = xolm::testing::RunCommand(command);
  EXPECT_EQ(result.status, 0) << command;
  return result.output;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// 16-bit little-endian samples of a string, and back.
std::vector<int16_t> Samples16(const std::string& bytes) {
  std::vector<int16_t> samples(bytes.size() / 2);
  std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
  return samples;
}

// Signal-to-noise ratio of `test` against `reference` in dB, over their common length.
double Snr(const std::vector<int16_t>& reference, const std::vector<int16_t>& test) {
  const size_t n = std::min(reference.size(), test.size());
  double signal = 0, noise = 0;
  for (size_t i = 0; i < n; ++i) {
    signal += static_cast<double>(reference[i]) * reference[i];
    noise += (static_cast<double>(reference[i]) - test[i]) * (static_cast<double>(reference[i]) - test[i]);
  }
  return noise == 0 ? INFINITY : 10 * std::log10(signal / noise);
}

// `seconds` of 16-bit little-endian stereo: two tones, a sweep and a little noise, so that
// every bit of the samples moves.
std::string TestSignal(double seconds, int rate, int channels = 2) {
  const size_t frames = static_cast<size_t>(seconds * rate);
  std::string bytes(frames * channels * 2, '\0');
  uint32_t noise = 12345;
  for (size_t f = 0; f < frames; ++f) {
    const double t = static_cast<double>(f) / rate;
    for (int c = 0; c < channels; ++c) {
      noise = noise * 1664525u + 1013904223u;
      const double v = 0.4 * std::sin(2 * std::numbers::pi * (440 + 220 * c) * t) +
                       0.25 * std::sin(2 * std::numbers::pi * (100 + 4000 * t / seconds) * t) +
                       0.02 * ((noise >> 8) / 16777216.0 - 0.5);
      const auto s = static_cast<int16_t>(std::lround(v * 32767));
      std::memcpy(&bytes[(f * channels + c) * 2], &s, 2);
    }
  }
  return bytes;
}

class SoundConverterTest : public ApiTest {
 protected:
  // Converts all of `input` in steps of the sizes the converter gives for `target` bytes,
  // checking that no call writes past the output size it gave.
  std::string Convert(const SoundComponentData& from, const SoundComponentData& to,
                      const std::string& input, uint32_t target = 8192) {
    SoundConverter sc = nullptr;
    EXPECT_EQ(qt.SoundConverterOpen(&from, &to, &sc), noErr);
    if (sc == nullptr) return {};
    uint32_t inFrames = 0, inBytes = 0, outBytes = 0;
    EXPECT_EQ(qt.SoundConverterGetBufferSizes(sc, target, &inFrames, &inBytes, &outBytes), noErr);
    EXPECT_EQ(qt.SoundConverterBeginConversion(sc), noErr);
    constexpr size_t kGuard = 64;
    std::vector<uint8_t> buffer(outBytes + kGuard, 0xA5);
    std::string output;
    auto take = [&](uint32_t bytes) {
      EXPECT_LE(bytes, outBytes);
      for (size_t i = outBytes; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], 0xA5) << "overrun";
      output.append(reinterpret_cast<const char*>(buffer.data()), bytes);
    };
    for (size_t at = 0; at < input.size(); at += inBytes) {
      const size_t bytes = std::min<size_t>(inBytes, input.size() - at);
      uint32_t madeFrames = 0, madeBytes = 0;
      EXPECT_EQ(qt.SoundConverterConvertBuffer(sc, input.data() + at,
                                               static_cast<uint32_t>(uint64_t{bytes} * inFrames / inBytes),
                                               buffer.data(), &madeFrames, &madeBytes),
                noErr);
      take(madeBytes);
    }
    uint32_t endFrames = 0, endBytes = 0;
    EXPECT_EQ(qt.SoundConverterEndConversion(sc, buffer.data(), &endFrames, &endBytes), noErr);
    take(endBytes);
    EXPECT_EQ(qt.SoundConverterClose(sc), noErr);
    return output;
  }

  // sox's conversion of a raw file: `from` and `to` are its format options.
  std::string Sox(const std::string& input, const std::string& from, const std::string& to,
                  const std::string& effects = "") {
    const std::string in = PathOf("sox-in.raw");
    WriteFile(in, input);
    return RunTool("sox -D -t raw " + from + " '" + in + "' -t raw " + to + " - " + effects);
  }
};

const SoundComponentData kSource = Format("sowt", 2, 16, 44100);
const char* const kSoxSource = "-e signed -b 16 -L -c 2 -r 44100";

struct PcmCase {
  SoundComponentData format;
  const char* sox;
};

// Every PCM form, written from 16-bit sound and read back to it, byte for byte as sox does.
TEST_F(SoundConverterTest, PcmFormsMatchSoxBothWays) {
  const PcmCase cases[] = {
      {Format("raw ", 2, 8, 44100), "-e unsigned -b 8"},
      {Format("twos", 2, 8, 44100), "-e signed -b 8"},
      {Format("twos", 2, 16, 44100), "-e signed -b 16 -B"},
      {Format("sowt", 2, 16, 44100), "-e signed -b 16 -L"},
      {Format("in24", 2, 24, 44100), "-e signed -b 24 -B"},
      {Format("in32", 2, 32, 44100), "-e signed -b 32 -B"},
      {Format("fl32", 2, 32, 44100), "-e floating-point -b 32 -B"},
      {Format("fl64", 2, 64, 44100), "-e floating-point -b 64 -B"},
  };
  const std::string source = TestSignal(0.5, 44100);
  for (const PcmCase& c : cases) {
    SCOPED_TRACE(c.sox);
    const std::string expected = Sox(source, kSoxSource, std::string(c.sox) + " -c 2");
    const std::string ours = Convert(kSource, c.format, source);
    EXPECT_TRUE(ours == expected) << ours.size() << " bytes against " << expected.size();
    // Back from what sox wrote, so that decoding is checked on bytes that we did not make.
    const std::string back = Convert(c.format, kSource, expected);
    EXPECT_TRUE(back == Sox(expected, std::string(c.sox) + " -c 2 -r 44100", "-e signed -b 16 -L"));
  }
}

// Wider forms narrowed to 16 bits round as sox does, halves included.
TEST_F(SoundConverterTest, NarrowingRoundsAsSox) {
  std::string wide;
  uint32_t x = 7;
  for (int i = 0; i < 40000; ++i) {
    x = x * 1103515245u + 12345u;
    const uint32_t v = (i % 4 == 0) ? (x & 0xFFFF00u) | 0x80u : x;  // many exact halves
    const uint8_t bytes[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
    wide.append(reinterpret_cast<const char*>(bytes), 4);
  }
  const std::string ours = Convert(Format("in32", 1, 32, 8000), Format("twos", 1, 16, 8000), wide);
  EXPECT_TRUE(ours == Sox(wide, "-e signed -b 32 -B -c 1 -r 8000", "-e signed -b 16 -B"));
}

struct LawCase {
  const char format[5];
  const char* sox;
};
constexpr LawCase kLaws[] = {{"ulaw", "-e mu-law -b 8"}, {"alaw", "-e a-law -b 8"}};

TEST_F(SoundConverterTest, G711DecodesEveryCodeAsSox) {
  std::string codes;
  for (int i = 0; i < 1024; ++i) codes.push_back(static_cast<char>(i));
  for (const LawCase& law : kLaws) {
    SCOPED_TRACE(law.format);
    const std::string ours =
        Convert(Format(law.format, 1, 16, 8000), Format("sowt", 1, 16, 8000), codes);
    EXPECT_TRUE(ours == Sox(codes, std::string(law.sox) + " -c 1 -r 8000", "-e signed -b 16 -L"));
  }
}

// Encoding picks the nearest level of the law for every 16-bit value, so its signal-to-noise
// ratio is at least that of sox's encoding.
TEST_F(SoundConverterTest, G711EncodesToTheNearestLevel) {
  std::string ramp;
  for (int v = -32768; v <= 32767; ++v) {
    const auto s = static_cast<int16_t>(v);
    ramp.append(reinterpret_cast<const char*>(&s), 2);
  }
  const std::string source = TestSignal(1, 44100);
  for (const LawCase& law : kLaws) {
    SCOPED_TRACE(law.format);
    const SoundComponentData g711 = Format(law.format, 1, 16, 44100);
    const SoundComponentData pcm = Format("sowt", 1, 16, 44100);
    // The levels of the law, as its decoder gives them.
    std::string codes;
    for (int i = 0; i < 256; ++i) codes.push_back(static_cast<char>(i));
    const std::vector<int16_t> levels = Samples16(Convert(g711, pcm, codes));
    ASSERT_EQ(levels.size(), 256u);
    const std::string ourCodes16 = Convert(pcm, g711, ramp);
    // The same values as 32-bit samples take the general route (no direct 16-bit one).
    std::string ramp32;
    for (size_t i = 0; i < ramp.size(); i += 2) {
      const char wide[4] = {ramp[i + 1], ramp[i], 0, 0};
      ramp32.append(wide, 4);
    }
    EXPECT_TRUE(Convert(Format("in32", 1, 32, 44100), g711, ramp32) == ourCodes16);
    const std::vector<int16_t> rounded = Samples16(Convert(g711, pcm, ourCodes16));
    ASSERT_EQ(rounded.size(), 65536u);
    for (int i = 0; i < 65536; ++i) {
      const int v = i - 32768;
      int best = 1 << 30;
      for (int16_t level : levels) best = std::min(best, std::abs(level - v));
      ASSERT_EQ(std::abs(rounded[i] - v), best) << "value " << v;
    }

    const SoundComponentData stereo = Format(law.format, 2, 16, 44100);
    const std::string soxCodes = Sox(source, kSoxSource, std::string(law.sox) + " -c 2");
    const std::string ourCodes = Convert(kSource, stereo, source);
    ASSERT_EQ(ourCodes.size(), soxCodes.size());
    const std::vector<int16_t> reference = Samples16(source);
    const double ours = Snr(reference, Samples16(Convert(stereo, kSource, ourCodes)));
    const double sox = Snr(reference, Samples16(Convert(stereo, kSource, soxCodes)));
    EXPECT_GE(ours, sox - 0.1);
    RecordProperty(std::string(law.format) + "_snr_ours_sox", std::to_string(ours) + " " + std::to_string(sox));
  }
}

// IMA4 packets that ffmpeg wrote decode to ffmpeg's own samples; ours decode at 27 dB or more
// against the source (4 bits a sample, on a signal with a sweep and noise), at most 1 dB below
// ffmpeg's packets.
TEST_F(SoundConverterTest, Ima4AgainstFfmpeg) {
  for (int channels : {1, 2}) {
    SCOPED_TRACE(channels);
    const std::string source = TestSignal(1, 44100, channels);
    const std::string raw = PathOf("source.raw"), movie = PathOf("ima4.mov");
    WriteFile(raw, source);
    const std::string input =
        "-f s16le -ar 44100 -ac " + std::to_string(channels) + " -i '" + raw + "' -map 0:a";
    RunTool("ffmpeg -v error -y " + input + " -c:a adpcm_ima_qt '" + movie + "'");
    const std::string packets = RunTool("ffmpeg -v error -i '" + movie + "' -map 0:a -c copy -f data -");
    const std::string decoded = RunTool("ffmpeg -v error -i '" + movie + "' -f s16le -");

    const SoundComponentData ima4 = Format("ima4", channels, 16, 44100);
    const SoundComponentData pcm = Format("sowt", channels, 16, 44100);
    ASSERT_EQ(packets.size() % (34 * channels), 0u);
    EXPECT_TRUE(Convert(ima4, pcm, packets) == decoded);

    // 44100 frames are 689 whole groups and 4 frames, which the end pads to a 690th group.
    const std::string ours = Convert(pcm, ima4, source);
    EXPECT_EQ(ours.size(), 690u * 34 * channels);
    const std::vector<int16_t> reference = Samples16(source);
    const double ourSnr = Snr(reference, Samples16(Convert(ima4, pcm, ours)));
    const double ffmpegSnr = Snr(reference, Samples16(decoded));
    EXPECT_GE(ourSnr, 27.0);
    EXPECT_GE(ourSnr, ffmpegSnr - 1.0);
    RecordProperty("ima4_snr_ours_ffmpeg", std::to_string(ourSnr) + " " + std::to_string(ffmpegSnr));
  }
}

// Rate changes against sox's high-quality resampler (no dither on either side): the same
// number of frames, within 50 dB of sox's output.
TEST_F(SoundConverterTest, RateChangesAgainstSox) {
  struct RateCase {
    int from, to;
  };
  for (const RateCase r : {RateCase{44100, 48000}, RateCase{48000, 22050}}) {
    SCOPED_TRACE(std::to_string(r.from) + " to " + std::to_string(r.to));
    const std::string source = TestSignal(1, r.from);
    const std::string ours =
        Convert(Format("sowt", 2, 16, r.from), Format("sowt", 2, 16, r.to), source);
    const std::string sox = Sox(source, "-e signed -b 16 -L -c 2 -r " + std::to_string(r.from),
                                "-e signed -b 16 -L", "rate -h " + std::to_string(r.to));
    EXPECT_EQ(ours.size(), sox.size());
    const double snr = Snr(Samples16(sox), Samples16(ours));
    EXPECT_GE(snr, 50.0);
    RecordProperty("snr_" + std::to_string(r.to), std::to_string(snr));
  }
}

// Every rate change gives sox's number of frames (within one), however the input is cut: the
// resampler's filter holds back up to thousands of frames, all of which the end must give.
TEST_F(SoundConverterTest, RateChangesKeepEveryFrame) {
  struct RateCase {
    int from, to;
    size_t frames;
  };
  const RateCase rates[] = {{8000, 44100, 8000}, {8000, 48000, 1000}, {200, 51200, 200},
                            {250, 64000, 1000},   {44100, 8000, 44101}, {48000, 44100, 1001},
                            {22050, 11025, 333},  {44100, 48000, 20000}};
  for (const RateCase& r : rates) {
    const std::string source = TestSignal(static_cast<double>(r.frames) / r.from, r.from, 1);
    const size_t sox = Sox(source, "-e signed -b 16 -L -c 1 -r " + std::to_string(r.from),
                           "-e signed -b 16 -L", "rate -h " + std::to_string(r.to)).size() / 2;
    // One frame a call, the usual 8 KB, and the whole input in one call.
    for (const uint32_t target : {2u, 8192u, 1u << 20}) {
      SCOPED_TRACE(std::to_string(r.from) + " to " + std::to_string(r.to) + " in steps of " +
                   std::to_string(target) + " bytes");
      const size_t ours =
          Convert(Format("sowt", 1, 16, r.from), Format("sowt", 1, 16, r.to), source, target).size() / 2;
      EXPECT_LE(std::max(ours, sox) - std::min(ours, sox), 1u) << ours << " frames, sox " << sox;
    }
  }
}

// Fewer channels average, more repeat; with a rate change too, both in one conversion.
TEST_F(SoundConverterTest, ChannelCountChanges) {
  const std::string stereo = TestSignal(0.2, 8000, 2);
  const std::vector<int16_t> s = Samples16(stereo);
  const std::vector<int16_t> mono = Samples16(
      Convert(Format("sowt", 2, 16, 8000), Format("sowt", 1, 16, 8000), stereo));
  ASSERT_EQ(mono.size(), s.size() / 2);
  for (size_t f = 0; f < mono.size(); ++f)
    ASSERT_EQ(mono[f], static_cast<int16_t>(std::floor((s[2 * f] + s[2 * f + 1]) / 2.0 + 0.5)));

  const std::string one = TestSignal(0.2, 8000, 1);
  const std::vector<int16_t> m = Samples16(one);
  const std::vector<int16_t> both = Samples16(
      Convert(Format("sowt", 1, 16, 8000), Format("sowt", 2, 16, 8000), one));
  ASSERT_EQ(both.size(), 2 * m.size());
  for (size_t f = 0; f < m.size(); ++f) {
    ASSERT_EQ(both[2 * f], m[f]);
    ASSERT_EQ(both[2 * f + 1], m[f]);
  }
  // Three channels to two fold the third onto the first; two to three repeat the first.
  const int16_t threeFrames[] = {1000, 2000, 3000, -400, 0, 801};
  const std::string three(reinterpret_cast<const char*>(threeFrames), sizeof threeFrames);
  EXPECT_EQ(Samples16(Convert(Format("sowt", 3, 16, 8000), Format("sowt", 2, 16, 8000), three)),
            (std::vector<int16_t>{2000, 2000, 201, 0}));
  EXPECT_EQ(Samples16(Convert(Format("sowt", 2, 16, 8000), Format("sowt", 3, 16, 8000),
                              three.substr(0, 8))),
            (std::vector<int16_t>{1000, 2000, 1000, 3000, -400, 3000}));

  // Mono at 8000 to stereo µ-law at 16000: twice the frames, both channels alike.
  const std::string up = Convert(Format("sowt", 1, 16, 8000), Format("ulaw", 2, 16, 16000), one);
  ASSERT_EQ(up.size(), 4 * m.size());
  for (size_t f = 0; f < up.size() / 2; ++f) ASSERT_EQ(up[2 * f], up[2 * f + 1]);
}

TEST_F(SoundConverterTest, BufferSizesAreWholePackets) {
  struct SizeCase {
    SoundComponentData from, to;
    uint32_t target, frames, bytes, outputBytes;
  };
  const SizeCase cases[] = {
      {Format("sowt", 2, 16, 44100), Format("ulaw", 2, 16, 44100), 8192, 2048, 8192, 4096},
      {Format("sowt", 2, 16, 44100), Format("twos", 2, 16, 44100), 8191, 2047, 8188, 8188},
      // 120 stereo groups of 68 bytes; the output's 7680 frames and one padded group.
      {Format("ima4", 2, 16, 44100), Format("sowt", 2, 16, 44100), 8192, 7680, 8160, 30720},
      {Format("sowt", 1, 16, 44100), Format("ima4", 1, 16, 44100), 8192, 4096, 8192, 65 * 34},
      // A target below one packet still gives one.
      {Format("ima4", 1, 16, 8000), Format("sowt", 1, 16, 8000), 10, 64, 34, 128},
  };
  for (const SizeCase& c : cases) {
    SoundConverter sc = nullptr;
    ASSERT_EQ(qt.SoundConverterOpen(&c.from, &c.to, &sc), noErr);
    uint32_t frames = 0, bytes = 0, outputBytes = 0;
    EXPECT_EQ(qt.SoundConverterGetBufferSizes(sc, c.target, &frames, &bytes, &outputBytes), noErr);
    EXPECT_EQ(frames, c.frames);
    EXPECT_EQ(bytes, c.bytes);
    EXPECT_EQ(outputBytes, c.outputBytes);
    EXPECT_EQ(qt.SoundConverterClose(sc), noErr);
  }
}

TEST_F(SoundConverterTest, RefusesWhatItCannotConvert) {
  struct RefusedCase {
    SoundComponentData from, to;
    OSErr err;
  };
  const SoundComponentData pcm = Format("twos", 1, 16, 22050);
  const RefusedCase cases[] = {
      {pcm, Format("MAC3", 1, 8, 22050), siInvalidCompression},
      {pcm, Format("MAC6", 1, 8, 22050), siInvalidCompression},
      {Format("MAC3", 1, 8, 22050), pcm, siInvalidCompression},
      {pcm, Format("abcd", 1, 16, 22050), siInvalidCompression},
      {Format("twos", 1, 24, 22050), pcm, siInvalidCompression},
      {pcm, Format("ima4", 3, 16, 22050), siInvalidCompression},
      {pcm, Format("twos", 0, 16, 22050), paramErr},
      {Format("twos", 17, 16, 22050), pcm, paramErr},
      {pcm, Format("twos", 1, 16, 0), paramErr},
      {Format("twos", 1, 16, 22050), Format("twos", 1, 16, 50), paramErr},
  };
  for (const RefusedCase& c : cases) {
    SoundConverter sc = reinterpret_cast<SoundConverter>(1);
    EXPECT_EQ(qt.SoundConverterOpen(&c.from, &c.to, &sc), c.err);
    EXPECT_EQ(sc, nullptr);
  }
}

TEST_F(SoundConverterTest, CallsOutOfOrderAndStaleConvertersAreRefused) {
  const SoundComponentData ima4 = Format("ima4", 1, 16, 8000), pcm = Format("sowt", 1, 16, 8000);
  SoundConverter sc = nullptr;
  ASSERT_EQ(qt.SoundConverterOpen(&ima4, &pcm, &sc), noErr);
  std::vector<uint8_t> in(34 * 2), out(4096);
  uint32_t frames = 0, bytes = 0;
  // Not begun yet.
  EXPECT_EQ(qt.SoundConverterConvertBuffer(sc, in.data(), 64, out.data(), &frames, &bytes), paramErr);
  EXPECT_EQ(qt.SoundConverterEndConversion(sc, out.data(), &frames, &bytes), paramErr);
  ASSERT_EQ(qt.SoundConverterBeginConversion(sc), noErr);
  // Not a whole packet.
  EXPECT_EQ(qt.SoundConverterConvertBuffer(sc, in.data(), 63, out.data(), &frames, &bytes), paramErr);
  EXPECT_EQ(qt.SoundConverterConvertBuffer(sc, in.data(), 128, out.data(), &frames, &bytes), noErr);
  EXPECT_EQ(frames, 128u);
  EXPECT_EQ(bytes, 256u);
  EXPECT_EQ(qt.SoundConverterEndConversion(sc, out.data(), &frames, &bytes), noErr);
  EXPECT_EQ(bytes, 0u);
  EXPECT_EQ(qt.SoundConverterClose(sc), noErr);
  EXPECT_EQ(qt.SoundConverterClose(sc), paramErr);
  EXPECT_EQ(qt.SoundConverterBeginConversion(sc), paramErr);
}

}  // namespace
}  // namespace qtl::testing
