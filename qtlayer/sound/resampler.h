// Sample-rate conversion of interleaved double samples through libsoxr at its high quality
// (20-bit precision, linear phase, 95 % of the band kept).
#pragma once

#include <cstddef>

struct soxr;

namespace qtl::sound {

class Resampler {
 public:
  Resampler() = default;
  Resampler(const Resampler&) = delete;
  Resampler& operator=(const Resampler&) = delete;
  ~Resampler();

  // False when the resampler cannot be made.
  bool Open(double inputRate, double outputRate, unsigned channels) noexcept;
  // Forgets the signal so far, for a new conversion.
  void Restart() noexcept;

  // Takes all `frames` and writes at most `capacity` frames; what does not fit stays inside
  // for the next call or Flush. Returns the frames written, or -1 on failure.
  long Process(const double* in, size_t frames, double* out, size_t capacity) noexcept;
  // Writes out what the filter still holds, at most `capacity` frames; -1 on failure.
  long Flush(double* out, size_t capacity) noexcept;

  // Frames that one Process call of `frames` may write, beyond which output waits inside;
  // also enough for a Flush after it.
  size_t MaxOutput(size_t frames) const noexcept;

 private:
  soxr* resampler_ = nullptr;
  double ratio_ = 1;
  unsigned channels_ = 1;
};

}  // namespace qtl::sound
