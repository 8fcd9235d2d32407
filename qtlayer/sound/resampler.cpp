#include "qtlayer/sound/resampler.h"

#include <soxr.h>

#include <cmath>

namespace qtl::sound {
namespace {
// Frames beyond the rate ratio that one call may write: room for the filter's delay, which
// Flush gives back at the end, and for the output of earlier calls that waited inside.
constexpr size_t kSlackFrames = 4096;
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
  channels_ = channels;
  return resampler_ != nullptr;
}

void Resampler::Restart() noexcept { soxr_clear(resampler_); }

long Resampler::Process(const double* in, size_t frames, double* out, size_t capacity) noexcept {
  size_t written = 0;
  // No count of used input is asked for, so soxr takes all of it.
  if (soxr_process(resampler_, in, frames, nullptr, out, capacity, &written) != nullptr) return -1;
  return static_cast<long>(written);
}

long Resampler::Flush(double* out, size_t capacity) noexcept {
  size_t total = 0;
  while (total < capacity) {
    size_t written = 0;
    if (soxr_process(resampler_, nullptr, 0, nullptr, out + total * channels_, capacity - total,
                     &written) != nullptr)
      return -1;
    if (written == 0) break;
    total += written;
  }
  return static_cast<long>(total);
}

size_t Resampler::MaxOutput(size_t frames) const noexcept {
  return static_cast<size_t>(std::ceil(static_cast<double>(frames) * ratio_)) + kSlackFrames;
}

}  // namespace qtl::sound
