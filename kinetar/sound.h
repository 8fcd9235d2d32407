// The properties kinetar adds to the host's Sound class: the sound's format and its sample
// bytes, read from the sound resource that the host keeps for the object. The resource's handle
// is locked only while one property is read, and left in the state it had.
#pragma once

#include "host/values.h"

namespace kinetar {

// "SampleFormat" (SoundFormat): a new SoundFormat describing the sound; nil without one.
xolm::ObjectRef SoundSampleFormat(xolm::ObjectRef sound) noexcept;
// "Samples" (String): the sample bytes; nil without a sound.
xolm::StringRef SoundSamples(xolm::ObjectRef sound) noexcept;

}  // namespace kinetar
