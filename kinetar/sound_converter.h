// SoundConverter: a media library sound converter between two SoundFormats, made by the global
// method GetSoundConverter, with the sizes of one conversion step fixed when it is made.
// Convert runs one whole conversion of a string of samples.
#pragma once

#include <cstdint>

#include "host/records.h"
#include "host/values.h"
#include "qtlayer/dispatch.h"

namespace kinetar {

extern xolm::ClassRecord kSoundConverterClass;

struct SoundConverterData {
  SoundConverter converter;   // null in an object that GetSoundConverter did not make
  CompressionInfo inputInfo;
  CompressionInfo outputInfo;
  uint32_t inputFrames;       // frames in one input step of the 8192-byte target
  uint32_t inputBytes;        // bytes in that step
  uint32_t outputBytes;       // the most bytes that converting one step gives
};
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(SoundConverterData) == 56);
#endif

// "GetSoundConverter(inputFormat As SoundFormat, outputFormat As SoundFormat) As SoundConverter"
xolm::ObjectRef GetSoundConverter(xolm::ObjectRef inputFormat, xolm::ObjectRef outputFormat) noexcept;
// "Convert(samples As String) As String"
xolm::StringRef ConvertSamples(xolm::ObjectRef self, xolm::StringRef samples) noexcept;
// Closes the converter.
void DestroySoundConverter(xolm::ObjectRef self) noexcept;

}  // namespace kinetar
