// BlowFishEncrypt of a 64 MiB string through the reference host, beside libcrypto's own
// BF_ecb_encrypt loop over a buffer of the same size under the same key in the same run.
#include <benchmark/benchmark.h>
#include <openssl/blowfish.h>

#include <string>
#include <vector>

#include "bench/support/pairs.h"
#include "xolmhost/host.h"

namespace {

// Both benchmarks prepare the key and the same generated content before timing, so their loops
// measure encryption and, on the plug-in's side, the host call. The size is a multiple of the
// 8-byte Blowfish block, which leaves no partial block at the end. The pair below compares the two
// by name.
constexpr size_t kSize = 64u << 20;
const std::string kKey = "sixteen byte key";

std::string Content() {
  std::string text(kSize, '\0');
  // The product alone repeats every 256 bytes; the shifted term adds one every 512, so byte 512 is
  // 1 where byte 0 is 0.
  for (size_t i = 0; i < kSize; ++i) text[i] = static_cast<char>(i * 131 + (i >> 9));
  return text;
}

void BM_OpenSslEcbLoop(benchmark::State& state) {
  BF_KEY schedule;
  BF_set_key(&schedule, static_cast<int>(kKey.size()), reinterpret_cast<const unsigned char*>(kKey.data()));
  std::string text = Content();
  auto* bytes = reinterpret_cast<unsigned char*>(text.data());
  for (auto _ : state) {
    // Encrypts in place, so later passes work on earlier ciphertext; the block count stays the
    // same.
    for (size_t i = 0; i + 8 <= kSize; i += 8) BF_ecb_encrypt(bytes + i, bytes + i, &schedule, BF_ENCRYPT);
    benchmark::DoNotOptimize(bytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kSize);
}

void BM_BlowFishEncrypt(benchmark::State& state) {
  xolmhost::Host host;
  host.load(xolmhost::PluginPath(XOLM_PLUGIN_DIR, "kestrune"));
  const xolmhost::Value handle = host.call("CreateBlowFishKey", {kKey});
  xolmhost::Value data = Content();
  for (auto _ : state) {
    host.call("BlowFishEncrypt", {handle, data});
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kSize);
  // The handle serves every iteration, so it is disposed only after the last one.
  host.call("DisposeBlowFishKey", {handle});
}

}  // namespace

BENCHMARK(BM_OpenSslEcbLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlowFishEncrypt)->Unit(benchmark::kMillisecond);

constexpr xolm::bench::Pair kPairs[] = {
    {"BlowFishEncrypt 64 MiB vs BF_ecb_encrypt loop", "BM_BlowFishEncrypt", "BM_OpenSslEcbLoop", 0.95},
};
XOLM_BENCHMARK_MAIN(kPairs)
