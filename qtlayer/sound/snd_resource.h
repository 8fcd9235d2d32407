// Reading 'snd ' sound resources (format 1 and format 2, big-endian) down to their sampled
// sound: the header that the first sound or buffer command points at (standard, extended or
// compressed), what it says of the samples, and where they start. Every count and offset is
// checked against the resource's bytes, so a hostile resource is refused, never overread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "qtlayer/dispatch.h"

namespace qtl {

struct SndResourceSound {
  OSType format = 0;
  int16_t numChannels = 0;
  int16_t sampleSize = 0;   // bits of one decoded sample
  uint32_t sampleRate = 0;  // unsigned 16.16
  uint32_t numFrames = 0;   // frames; for packet formats, packets of every channel
  uint32_t dataOffset = 0;  // of the first sample byte, from the start of the resource
  uint32_t dataSize = 0;    // numFrames times the bytes of one frame; all inside the resource
};

// noErr and `sound` filled; badFormat for bytes that are not a sampled sound resource or whose
// samples do not lie inside `size`; siInvalidCompression for a compressed header of a format
// this library does not know (its size cannot be checked).
OSErr ReadSndResource(const uint8_t* bytes, size_t size, SndResourceSound& sound) noexcept;

// Header layouts that sound resources are built with.
inline constexpr uint8_t kStandardHeaderEncode = 0x00;
inline constexpr uint8_t kExtendedHeaderEncode = 0xFF;
inline constexpr uint8_t kCompressedHeaderEncode = 0xFE;
inline constexpr size_t kStandardHeaderSize = 22;
inline constexpr size_t kExtendedHeaderSize = 64;  // also the compressed header's
inline constexpr uint16_t kSampledSoundDataFormat = 5;
inline constexpr uint16_t kDataOffsetFlag = 0x8000;
inline constexpr uint16_t kSoundCmd = 80;
inline constexpr uint16_t kBufferCmd = 81;

}  // namespace qtl
