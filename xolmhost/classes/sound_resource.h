// Building the 'snd ' sound resources that the host's Sound objects hold: format 1, one sampled
// sound data format, one buffer command pointing at the header that follows it. 8-bit offset
// binary mono gets a standard header, 8-bit offset binary and 16-bit big-endian samples an
// extended one, every other format a compressed header naming the format.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace xolmhost {

struct SoundResourceFormat {
  uint32_t format = 0;       // four-char code
  int16_t numChannels = 1;
  int16_t sampleSize = 16;   // bits of one decoded sample
  uint32_t sampleRate = 0;   // unsigned 16.16
  uint32_t numFrames = 0;    // frames (packets of every channel for packet formats)
};

// The resource: header fields from `format`, then the `size` sample bytes as they are.
std::vector<uint8_t> BuildSoundResource(const SoundResourceFormat& format, const uint8_t* samples,
                                        size_t size);

// Offset of the sound header in what BuildSoundResource makes.
inline constexpr size_t kSoundHeaderOffset = 20;

}  // namespace xolmhost
