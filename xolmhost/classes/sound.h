// The Sound host class: an object holding one 'snd ' sound resource in a handle of the media
// library. Plug-ins reach the handle through the sound service the host offers under an empty
// name; scripts make sounds with NewSound and FolderItem.OpenAsSound (WAV, AIFF and AIFC files,
// read by the host's own reader).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qtlayer/dispatch.h"

namespace xolmhost {

class Host;
class Object;

// Registers the class, NewSound, FolderItem.OpenAsSound and the sound service.
void InstallSound(Host& host);

// A Sound of `samples` in the format named by `compression` (its first four characters, space
// padded), at `rate` samples per second: a format 1 resource with one buffer command. Nil when
// the media library is missing, the format is unknown, the rate is not in (0, 65536), the
// channel count not in 1..32767, or the bytes are not a whole number of frames.
Object NewSound(Host& host, const std::string& samples, double rate, int32_t sampleSize,
                int32_t channels, const std::string& compression);
// A Sound whose handle holds exactly these bytes (for tests of what the host may hand over).
Object SoundWithResource(Host& host, const std::vector<uint8_t>& resource);
// The Sound of a WAV, AIFF or AIFC file; nil when it cannot be read or held.
Object OpenSoundFile(Host& host, const std::string& path);

// The handle a Sound holds; null for a Sound made without one (New Sound).
::Handle SoundHandle(const Object& sound);

}  // namespace xolmhost
