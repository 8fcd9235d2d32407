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

  // Takes all `frames` of `in` (none when it is null) and writes at most `capacity` frames;
  // what does not fit stays inside, and a call without input writes more of it. Returns the
  // frames written (0 when nothing more is ready), or -1 on failure.
  long Process(const double* in, size_t frames, double* out, size_t capacity) noexcept;
  // The end of the input: writes at most `capacity` more of what the filter holds; called until
  // it gives 0, it gives up everything. -1 on failure.
  long Flush(double* out, size_t capacity) noexcept;

  // The most frames that the calls after one input of `frames` write, with what earlier input
  // left waiting inside; MaxOutput(0) is the most that the end of the input writes.
  size_t MaxOutput(size_t frames) const noexcept;

 private:
  soxr* resampler_ = nullptr;
  double ratio_ = 1;
};

}  // namespace qtl::sound
