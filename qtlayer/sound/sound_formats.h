// The sound formats the library knows: one row per stored form, with the packet figures that
// compression information reports (samples per packet, bytes of one channel's packet, bytes of a
// decoded sample) and how the bytes encode the signal. The sound headers, compression
// information and the sound converter all read this one table.
#pragma once

#include <cstdint>

#include "qtlayer/dispatch.h"

namespace qtl {

// How the stored bytes of a format encode the signal.
enum class SoundEncoding : uint8_t {
  offsetBinary,        // unsigned integers, silence at the middle (0x80 for 8 bits)
  signedBigEndian,     // two's complement, most significant byte first
  signedLittleEndian,  // two's complement, least significant byte first
  floatBigEndian,      // IEEE float, most significant byte first
  muLaw,               // G.711 µ-law, one byte per sample
  aLaw,                // G.711 A-law, one byte per sample
  ima4,                // IMA ADPCM, 34-byte packets of 64 samples, whole packets per channel
  mace3,               // MACE 3:1
  mace6                // MACE 6:1
};

struct SoundFormatInfo {
  OSType format;
  int16_t sampleSize;         // bits of one decoded sample (8 for offsetBinary and MACE)
  int16_t compressionID;      // notCompressed, fixedCompression, threeToOne or sixToOne
  uint16_t samplesPerPacket;  // frames one packet yields
  uint16_t bytesPerPacket;    // bytes of one channel's packet
  uint16_t bytesPerSample;    // 1 for 8-bit samples, 2 otherwise (also for wider ones)
  SoundEncoding encoding;
};

// The row for `format` at `sampleSize` bits. 'twos' and 'sowt' have an 8-bit and a 16-bit row
// and need one of those sizes; every other format has one row and ignores the size. Null when
// the format is not known.
const SoundFormatInfo* FindSoundFormat(OSType format, int sampleSize) noexcept;

// The format that a sound header's compression id stands for: `format` itself for fixed and
// variable compression, 'raw ' (8 bits) or 'twos' for notCompressed, MACE for the two legacy
// ids. 0 for any other id.
OSType FormatOfCompressionID(int16_t compressionID, OSType format, int sampleSize) noexcept;

}  // namespace qtl
