// Fuzz target for the host's reader of WAV, AIFF and AIFC files: any bytes as a sound file. What
// it accepts must be a whole number of frames of a format the media library knows, at a rate a
// sound can carry.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "qtlayer/sound/sound_formats.h"
#include "xolmhost/classes/sound_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> bytes(data, data + size);
  const auto sound = xolmhost::ReadSoundFile(bytes);
  if (!sound) return 0;
  const qtl::SoundFormatInfo* row = qtl::FindSoundFormat(sound->format, sound->sampleSize);
  if (row == nullptr || sound->numChannels < 1 || !(sound->sampleRate > 0)) std::abort();
  const uint64_t frameBytes = uint64_t{row->bytesPerPacket} * static_cast<uint64_t>(sound->numChannels);
  if (uint64_t{sound->numFrames} * frameBytes != sound->samples.size() || sound->samples.size() > size)
    std::abort();
  return 0;
}
