// Sample codecs of the sound converter for the formats coded sample by sample: the PCM forms,
// µ-law and A-law. Each turns one format's bytes into interleaved samples scaled to [-1, 1) as
// doubles, or back. A converter picks its pair once, so the loops never branch on the format.
#pragma once

#include <cstddef>
#include <cstdint>

#include "qtlayer/sound_formats.h"

namespace qtl::sound {

using DecodeSamples = void (*)(const uint8_t* in, size_t count, double* out);
// Integer and G.711 forms round to the nearest level (halves upward) and clip; float forms
// store the value as it is.
using EncodeSamples = void (*)(const double* in, size_t count, uint8_t* out);

struct SampleCodec {
  DecodeSamples decode;
  EncodeSamples encode;
  uint32_t bytesPerSample;
};

// The codec of a format of the sound format table, or null for one that is not coded sample by
// sample (IMA4, MACE).
const SampleCodec* SampleCodecFor(const SoundFormatInfo& format) noexcept;

// A sample as a 16-bit value: rounded to the nearest (halves upward) and clipped.
inline int16_t SampleToInt16(double x) {
  double v = x * 32768.0 + 0.5;
  v = v < -32768.0 ? -32768.0 : (v > 32767.0 ? 32767.0 : v);
  const auto t = static_cast<int32_t>(v);  // in range after the clamp; the comparison floors it
  return static_cast<int16_t>(t - (static_cast<double>(t) > v));
}

}  // namespace qtl::sound
