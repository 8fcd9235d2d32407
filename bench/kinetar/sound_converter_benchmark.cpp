// SoundConverter.Convert of 60 s of 16-bit stereo at 44100 Hz, called through the reference
// host, beside sox making the same conversion from a file to a file in the same run. sox's time
// includes starting the process and reading and writing its files; ours starts from the host
// string and ends with the new host string. Each benchmark reports ours per conversion and the
// counters sox_ms and ratio (sox's time over ours; above 1 means faster than sox).
//   to µ-law:   sox -t raw ... in.raw -t raw -e mu-law out.raw
//   to IMA4:    sox writes no 34-byte IMA4 packets; its nearest stereo IMA ADPCM is the WAV
//               block form (-e ima-adpcm), whose encoder searches each block's best start.
//   to 48000:   sox ... rate -h 48000 (16-bit out, no dither, as ours).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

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

double Seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// Mean wall time of `runs` runs of a sox command line.
double SoxSeconds(const std::string& outputAndEffects, int runs) {
  const std::string command = "sox -D -t raw -e signed -b 16 -L -c 2 -r 44100 '" +
                              (Dir() / "in.raw").string() + "' " + outputAndEffects;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < runs; ++i)
    if (std::system(command.c_str()) != 0) return NAN;
  return Seconds(std::chrono::steady_clock::now() - start) / runs;
}

void ConvertBeside(benchmark::State& state, double outRate, int outSize, int outChannels,
                   const char* compression, const std::string& soxOutput) {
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
  double ours = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    xolmhost::Value out = host.invoke(converter.obj(), "Convert", {samples});
    ours += Seconds(std::chrono::steady_clock::now() - start);
    if (out.isNil()) state.SkipWithError("Convert failed");
  }
  ours /= static_cast<double>(state.iterations());
  const double sox = SoxSeconds(soxOutput, 3);
  state.counters["sox_ms"] = sox * 1000;
  state.counters["ratio"] = sox / ours;
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(input.size()));
}

void BM_ConvertToUlaw(benchmark::State& state) {
  ConvertBeside(state, kRate, 16, 2, "ulaw",
                "-t raw -e mu-law -b 8 '" + (Dir() / "out.ulaw").string() + "'");
}
void BM_ConvertToIma4(benchmark::State& state) {
  ConvertBeside(state, kRate, 16, 2, "ima4",
                "-e ima-adpcm '" + (Dir() / "out-ima.wav").string() + "'");
}
void BM_Convert44100To48000(benchmark::State& state) {
  ConvertBeside(state, 48000, 16, 2, "sowt",
                "-t raw -e signed -b 16 -L '" + (Dir() / "out48.raw").string() + "' rate -h 48000");
}

}  // namespace

BENCHMARK(BM_ConvertToUlaw)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ConvertToIma4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Convert44100To48000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
