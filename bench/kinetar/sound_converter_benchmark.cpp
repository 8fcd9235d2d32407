// SoundConverter.Convert of 60 s of 16-bit stereo at 44100 Hz, called through the reference
// host, beside sox making the same conversion from a file to a file in the same run. sox's time
// includes starting the process and reading and writing its files; ours starts from the host
// string and ends with the new host string. The pair lines give sox's time over ours.
//   to µ-law:   sox -t raw ... in.raw -t raw -e mu-law out.raw
//   to IMA4:    sox writes no 34-byte IMA4 packets; its nearest stereo IMA ADPCM is the WAV
//               block form (-e ima-adpcm), whose encoder searches each block's best start.
//   to 48000:   sox ... rate -h 48000 (16-bit out, no dither, as ours).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/support/pairs.h"
#include "xolmhost/host.h"

namespace {

namespace fs = std::filesystem;
constexpr int kRate = 44100;
constexpr int kSeconds = 60;

const fs::path& Dir() {
  static const fs::path dir = [] {
    std::string pattern = (fs::temp_directory_path() / "sound-bench-XXXXXX").string();
    return fs::path(mkdtemp(pattern.data()) ? pattern : fs::temp_directory_path().string());
  }();
  return dir;
}

// The input: two tones with a little noise, 16-bit little-endian stereo; also as a file for sox.
const std::string& Input() {
  static const std::string bytes = [] {
    const size_t frames = size_t{kRate} * kSeconds;
    std::string b(frames * 4, '\0');
    uint32_t noise = 1;
    for (size_t f = 0; f < frames; ++f)
      for (int c = 0; c < 2; ++c) {
        noise = noise * 1664525u + 1013904223u;
        const double v = 0.45 * std::sin(2 * M_PI * (440 + 110 * c) * f / kRate) +
                         0.02 * ((noise >> 8) / 16777216.0 - 0.5);
        const auto s = static_cast<int16_t>(std::lround(v * 32767));
        std::memcpy(&b[(f * 2 + c) * 2], &s, 2);
      }
    std::ofstream((Dir() / "in.raw").string(), std::ios::binary) << b;
    return b;
  }();
  return bytes;
}

// sox converting in.raw (16-bit little-endian stereo at 44100 Hz) to `outputAndEffects`.
void SoxBeside(benchmark::State& state, const std::string& outputAndEffects) {
  Input();
  const std::string command = "sox -D -t raw -e signed -b 16 -L -c 2 -r 44100 '" +
                              (Dir() / "in.raw").string() + "' " + outputAndEffects;
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("sox failed");
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Input().size()));
}

void Convert(benchmark::State& state, double outRate, int outSize, int outChannels,
             const char* compression) {
  const std::string& input = Input();
  xolmhost::Host host;
  host.load(xolmhost::PluginPath(XOLM_PLUGIN_DIR, "kinetar"));
  xolmhost::Object from = host.create("SoundFormat", {double{kRate}, 16, 2, "sowt"});
  xolmhost::Object to = host.create("SoundFormat", {outRate, outSize, outChannels, compression});
  xolmhost::Value converter = host.call("GetSoundConverter", {from, to});
  if (converter.isNil()) {
    state.SkipWithError("no converter");
    return;
  }
  const xolmhost::String samples = host.str(input);
  for (auto _ : state) {
    xolmhost::Value out = host.invoke(converter.obj(), "Convert", {samples});
    if (out.isNil()) state.SkipWithError("Convert failed");
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(input.size()));
}

void BM_ConvertToUlaw(benchmark::State& state) { Convert(state, kRate, 16, 2, "ulaw"); }
void BM_SoxToUlaw(benchmark::State& state) {
  SoxBeside(state, "-t raw -e mu-law -b 8 '" + (Dir() / "out.ulaw").string() + "'");
}
void BM_ConvertToIma4(benchmark::State& state) { Convert(state, kRate, 16, 2, "ima4"); }
void BM_SoxToImaAdpcmWav(benchmark::State& state) {
  SoxBeside(state, "-e ima-adpcm '" + (Dir() / "out-ima.wav").string() + "'");
}
void BM_Convert44100To48000(benchmark::State& state) { Convert(state, 48000, 16, 2, "sowt"); }
void BM_Sox44100To48000(benchmark::State& state) {
  SoxBeside(state, "-t raw -e signed -b 16 -L '" + (Dir() / "out48.raw").string() +
                       "' rate -h 48000");
}

}  // namespace

BENCHMARK(BM_ConvertToUlaw)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SoxToUlaw)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ConvertToIma4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SoxToImaAdpcmWav)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Convert44100To48000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Sox44100To48000)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr xolm::bench::Pair kPairs[] = {
    {"Convert 60 s stereo 16-bit to ulaw", "BM_ConvertToUlaw/real_time", "BM_SoxToUlaw/real_time", 1.0},
    {"Convert 60 s stereo 16-bit to ima4", "BM_ConvertToIma4/real_time",
     "BM_SoxToImaAdpcmWav/real_time", 1.0},
    {"Convert 60 s stereo 44100 to 48000 Hz", "BM_Convert44100To48000/real_time",
     "BM_Sox44100To48000/real_time", 1.0},
};
XOLM_BENCHMARK_MAIN(kPairs)
