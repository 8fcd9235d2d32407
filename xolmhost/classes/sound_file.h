// Reading WAV, AIFF and AIFC files into the form a sound resource holds: the samples' format
// code, channel count, sample size, rate and bytes. Sample bytes are kept as the file stores
// them where a sound format has that layout (8-bit offset binary, 16-bit little-endian,
// big-endian PCM, G.711, IMA4) and put in big-endian order otherwise (24- and 32-bit integers
// and floats of WAV files). Every chunk size is checked against the file; lengths of 0 that
// streaming writers leave (a WAV's data size, an AIFF's frame count or sound data size) read as
// "to the end of the chunk or file".
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace xolmhost {

struct SoundFileContents {
  uint32_t format = 0;       // four-char code of the sample format
  int16_t numChannels = 0;
  int16_t sampleSize = 0;    // bits of one decoded sample
  double sampleRate = 0;
  uint32_t numFrames = 0;    // frames, or packets of every channel for IMA4
  std::vector<uint8_t> samples;
};

// Nothing for bytes that are not a WAV, AIFF or AIFC file in a format a sound can hold.
std::optional<SoundFileContents> ReadSoundFile(const std::vector<uint8_t>& bytes);

}  // namespace xolmhost
