// Sample codecs of the sound converter for the formats coded sample by sample: the PCM forms,
// µ-law and A-law. Each turns one format's bytes into interleaved samples scaled to [-1, 1) as
// doubles, or back. A converter picks its pair once, so the loops never branch on the format.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "qtlayer/sound/sound_formats.h"

namespace qtl::sound {

using DecodeSamples = void (*)(const uint8_t* in, size_t count, double* out);
// Integer and G.711 forms round to the nearest level (halves upward) and clip (infinities to
// the extremes, NaN to silence); float forms store the value as it is.
using EncodeSamples = void (*)(const double* in, size_t count, uint8_t* out);

struct SampleCodec {
  DecodeSamples decode;
  EncodeSamples encode;
  uint32_t bytesPerSample;
};

// The codec of a format of the sound format table, or null for one that is not coded sample by
// sample (IMA4, MACE).
const SampleCodec* SampleCodecFor(const SoundFormatInfo& format) noexcept;

// A conversion straight from one format's samples to another's, for pairs where that saves
// the two stages (16-bit PCM to G.711); null for other pairs. Same results as the two stages.
using TranscodeSamples = void (*)(const uint8_t* in, size_t count, uint8_t* out);
TranscodeSamples DirectTranscoder(const SoundFormatInfo& from, const SoundFormatInfo& to) noexcept;

// A sample that is not a number (a decoded float sound may hold one) stands for silence: no
// integer conversion may see it, whose result would be undefined.
inline double SilenceIfNaN(double x) { return std::isnan(x) ? 0.0 : x; }

// A sample as a 16-bit value: rounded to the nearest (halves upward) and clipped. Shifted to be
// non-negative and clamped first, the truncating conversion is a floor and always in range.
inline int16_t SampleToInt16(double x) {
  x = SilenceIfNaN(x);
  const double v = std::min(std::max(x * 32768.0 + 32768.5, 0.0), 65535.0);
  return static_cast<int16_t>(static_cast<int32_t>(v) - 32768);
}

}  // namespace qtl::sound
