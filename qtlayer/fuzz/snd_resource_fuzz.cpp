// Fuzz target for the sound resource reader: any bytes as a 'snd ' resource. What it accepts
// must describe samples that lie inside the bytes, a whole number of frames of a known format.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "qtlayer/sound/snd_resource.h"
#include "qtlayer/sound/sound_formats.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qtl::SndResourceSound sound;
  if (qtl::ReadSndResource(data, size, sound) != noErr) return 0;
  const qtl::SoundFormatInfo* row = qtl::FindSoundFormat(sound.format, sound.sampleSize);
  if (row == nullptr || sound.numChannels < 1) std::abort();
  if (uint64_t{sound.numFrames} * row->bytesPerPacket * uint64_t(sound.numChannels) !=
      sound.dataSize)
    std::abort();
  if (sound.dataOffset > size || sound.dataSize > size - sound.dataOffset) std::abort();
  // Touch every sample byte, so that the sanitizers see a read past the input.
  volatile uint8_t sum = 0;
  for (uint32_t i = 0; i < sound.dataSize; ++i) sum = sum + data[sound.dataOffset + i];
  return 0;
}
