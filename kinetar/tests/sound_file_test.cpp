// Sounds the host opens from WAV, AIFF and AIFC files that sox and ffmpeg wrote: the format
// kinetar reads back and the sample bytes, compared with what sox itself decodes the file to.
#include <fstream>
#include <iterator>
#include <utility>

#include "kinetar/tests/movie_fixture.h"

namespace kinetar::testing {
namespace {

using xolmhost::Object;
using xolmhost::Value;

class SoundFileTest : public KinetarTest {
 protected:
  void SetUp() override {
    KinetarTest::SetUp();
    source = scratch.file("source.wav");
    RunTool("sox -n -r 8000 -c 2 -b 16 '" + source + "' synth 0.05 sine 440 sine 660 vol 0.8");
  }
  Value open(const std::string& path) {
    return host.invoke(host.folderItem(path), "OpenAsSound");
  }
  std::string source;
};

TEST_F(SoundFileTest, SamplesAreTheFilesInTheFormatItNames) {
  struct Case {
    const char* file;
    std::string make;  // the command that writes it from `source` (IN) to OUT
    const char* compression;
    int sampleSize;
    std::string raw;   // sox's output options for the same bytes
  };
  const Case cases[] = {
      {"u8.wav", "sox IN -e unsigned -b 8 OUT", "raw ", 8, "-e unsigned -b 8"},
      {"s16.wav", "sox IN OUT", "sowt", 16, "-e signed -b 16 -L"},
      {"s24.wav", "sox IN -b 24 OUT", "in24", 24, "-e signed -b 24 -B"},  // extensible
      {"s32.wav", "sox IN -b 32 OUT", "in32", 32, "-e signed -b 32 -B"},
      {"f32.wav", "sox IN -e float -b 32 OUT", "fl32", 32, "-e float -b 32 -B"},
      {"ulaw.wav", "sox IN -e u-law OUT", "ulaw", 16, "-e u-law -b 8"},
      {"alaw.wav", "ffmpeg -v error -i IN -c:a pcm_alaw OUT", "alaw", 16, "-e a-law -b 8"},
      {"s16.aiff", "sox IN OUT", "twos", 16, "-e signed -b 16 -B"},
      {"s8.aiff", "sox IN -b 8 OUT", "twos", 8, "-e signed -b 8"},
      {"f32.aifc", "sox IN -t aifc -e float -b 32 OUT", "fl32", 32, "-e float -b 32 -B"},
      {"sowt.aifc", "ffmpeg -v error -i IN -c:a pcm_s16le -f aiff OUT", "sowt", 16,
       "-e signed -b 16 -L"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = scratch.file(c.file);
    std::string make = c.make;
    make.replace(make.find("IN"), 2, "'" + source + "'");
    make.replace(make.find("OUT"), 3, "'" + path + "'");
    RunTool(make);
    const Value sound = open(path);
    ASSERT_FALSE(sound.isNil());
    const Value format = host.get(sound.obj(), "SampleFormat");
    ASSERT_FALSE(format.isNil());
    EXPECT_EQ(host.get(format.obj(), "Compression").bytes(), c.compression);
    EXPECT_EQ(host.get(format.obj(), "SampleSize").i(), c.sampleSize);
    EXPECT_EQ(host.get(format.obj(), "ChannelCount").i(), 2);
    EXPECT_EQ(host.get(format.obj(), "Rate").d(), 8000.0);
    const std::string samples = host.get(sound.obj(), "Samples").bytes();
    EXPECT_EQ(samples.size(), 400u * host.get(format.obj(), "BytesPerFrame").i());
    EXPECT_EQ(samples, RunTool("sox '" + path + "' -t raw " + c.raw + " -"));
  }
}

TEST_F(SoundFileTest, ImaPacketsAreKeptAsTheFileHasThem) {
  const std::string path = scratch.file("ima4.aifc");
  RunTool("ffmpeg -v error -i '" + source + "' -c:a adpcm_ima_qt -f aiff '" + path + "'");
  const Value sound = open(path);
  ASSERT_FALSE(sound.isNil());
  const Value format = host.get(sound.obj(), "SampleFormat");
  EXPECT_EQ(host.get(format.obj(), "Compression").bytes(), "ima4");
  EXPECT_EQ(host.get(format.obj(), "BytesPerFrame").i(), 68);
  // 400 frames make 7 packets of 64 for each channel.
  const std::string samples = host.get(sound.obj(), "Samples").bytes();
  EXPECT_EQ(samples.size(), 7u * 68u);
  EXPECT_EQ(samples, StreamBytes(path, 0));
}

// Writers that stream cannot go back to fill in lengths: ffmpeg piping an AIFF leaves the frame
// count and the sound data size 0, and a WAV's data size may stay 0. Each reads to the end.
TEST_F(SoundFileTest, LengthsLeftZeroReadToTheEnd) {
  const std::string aiff = scratch.file("streamed.aiff");
  RunTool("ffmpeg -v error -i '" + source + "' -f aiff - | cat > '" + aiff + "'");
  std::string wave;
  {
    std::ifstream in(source, std::ios::binary);
    wave.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  const size_t data = wave.find("data");
  ASSERT_NE(data, std::string::npos);
  wave.replace(data + 4, 4, std::string(4, '\0'));
  const std::string wav = scratch.file("streamed.wav");
  std::ofstream(wav, std::ios::binary) << wave;

  const std::string expected = RunTool("sox '" + source + "' -t raw -e signed -b 16 -B -");
  for (const std::string& path : {aiff, wav}) {
    SCOPED_TRACE(path);
    const Value sound = open(path);
    ASSERT_FALSE(sound.isNil());
    std::string samples = host.get(sound.obj(), "Samples").bytes();
    if (path == wav)  // 'sowt': little-endian
      for (size_t i = 0; i + 1 < samples.size(); i += 2) std::swap(samples[i], samples[i + 1]);
    EXPECT_EQ(samples.size(), 1600u);
    EXPECT_TRUE(samples == expected);
  }
}

TEST_F(SoundFileTest, UnreadableFilesGiveNil) {
  const std::string text = scratch.file("text.wav");
  std::ofstream(text) << "RIFF, but not a sound at all";
  const std::string fast = scratch.file("fast.wav");  // a rate 16.16 cannot carry
  RunTool("sox '" + source + "' -r 96000 '" + fast + "'");
  const std::string cut = scratch.file("cut.wav");  // the header ends inside the format chunk
  RunTool("head -c 30 '" + source + "' > '" + cut + "'");
  const std::string adpcm = scratch.file("adpcm.wav");  // a codec a sound resource has no code for
  RunTool("sox '" + source + "' -e ms-adpcm '" + adpcm + "'");
  for (const std::string& path : {text, fast, cut, adpcm, scratch.file("missing.wav")}) {
    SCOPED_TRACE(path);
    EXPECT_TRUE(open(path).isNil());
  }
}

}  // namespace
}  // namespace kinetar::testing
