#include "qtlayer/sound/resampler.h"

#include <soxr.h>

#include <cmath>

namespace qtl::sound {
namespace {
// What the filter may hold back at any moment, beyond the output of the input just given: up to
// this many input frames' worth (its delay and the block it works on; soxr's high quality holds
// at most about 2100 at any ratio), and this many output frames besides.
constexpr size_t kHeldInputFrames = 4096;
constexpr size_t kHeldOutputFrames = 4096;
}  // namespace

Resampler::~Resampler() { soxr_delete(resampler_); }

bool Resampler::Open(double inputRate, double outputRate, unsigned channels) noexcept {
  soxr_delete(resampler_);
  const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT64_I, SOXR_FLOAT64_I);
  soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, SOXR_LINEAR_PHASE);
  quality.passband_end = 0.95;
  const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
  soxr_error_t error = nullptr;
  resampler_ = soxr_create(inputRate, outputRate, channels, &error, &io, &quality, &runtime);
  if (error != nullptr) {
    soxr_delete(resampler_);
    resampler_ = nullptr;
  }
  ratio_ = outputRate / inputRate;
  return resampler_ != nullptr;
}

void Resampler::Restart() noexcept { soxr_clear(resampler_); }

long Resampler::Process(const double* in, size_t frames, double* out, size_t capacity) noexcept {
  // soxr reads a null input as the end of the signal: asking for more of what it holds takes
  // some other address with no frames. No count of used input is asked for, so soxr takes all.
  static const double nothing = 0;
  size_t written = 0;
  if (soxr_process(resampler_, in != nullptr ? in : &nothing, in != nullptr ? frames : 0, nullptr,
                   out, capacity, &written) != nullptr)
    return -1;
  return static_cast<long>(written);
}

long Resampler::Flush(double* out, size_t capacity) noexcept {
  size_t written = 0;
  if (soxr_process(resampler_, nullptr, 0, nullptr, out, capacity, &written) != nullptr) return -1;
  return static_cast<long>(written);
}

size_t Resampler::MaxOutput(size_t frames) const noexcept {
  return static_cast<size_t>(std::ceil(static_cast<double>(frames + kHeldInputFrames) * ratio_)) +
         kHeldOutputFrames;
}

}  // namespace qtl::sound
