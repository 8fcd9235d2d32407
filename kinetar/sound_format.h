// SoundFormat: a plain description of sampled sound (rate, sample size, channel count and
// compression) with the packet and frame sizes the media library derives from it, and the
// standard sound settings dialog over its four fields.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/records.h"
#include "host/values.h"
#include "qtlayer/dispatch.h"

namespace kinetar {

extern xolm::ClassRecord kSoundFormatClass;

// The layout the standard sound dialog reads and writes: each field's address is handed to it.
struct SoundFormatData {
  uint32_t rate;          // unsigned 16.16 samples per second
  int16_t sampleSize;     // bits per sample
  int16_t channelCount;
  OSType compression;
};
static_assert(sizeof(SoundFormatData) == 12);
static_assert(offsetof(SoundFormatData, sampleSize) == 4);
static_assert(offsetof(SoundFormatData, channelCount) == 6);
static_assert(offsetof(SoundFormatData, compression) == 8);

inline SoundFormatData& SoundFormatDataOf(xolm::ObjectRef self) {
  return xolm::DataOf<SoundFormatData>(self, kSoundFormatClass);
}

// The rate field for a rate in samples per second: the value times 65536 truncated toward zero,
// its low 32 bits (NaN and infinities give 0).
uint32_t RateField(double rate) noexcept;

double SoundFormatRate(xolm::ObjectRef self) noexcept;
void SetSoundFormatRate(xolm::ObjectRef self, int32_t param, double rate) noexcept;
int32_t SoundFormatSampleSize(xolm::ObjectRef self) noexcept;
void SetSoundFormatSampleSize(xolm::ObjectRef self, int32_t param, int32_t size) noexcept;
int32_t SoundFormatChannelCount(xolm::ObjectRef self) noexcept;
void SetSoundFormatChannelCount(xolm::ObjectRef self, int32_t param, int32_t count) noexcept;
xolm::StringRef SoundFormatCompression(xolm::ObjectRef self) noexcept;
void SetSoundFormatCompression(xolm::ObjectRef self, int32_t param, xolm::StringRef code) noexcept;
int32_t SoundFormatSamplesPerPacket(xolm::ObjectRef self) noexcept;
int32_t SoundFormatBytesPerSample(xolm::ObjectRef self) noexcept;
int32_t SoundFormatBytesPerFrame(xolm::ObjectRef self) noexcept;
int32_t SoundFormatBytesPerPacket(xolm::ObjectRef self) noexcept;

// "SelectSettings() As Boolean"
bool SelectSoundSettings(xolm::ObjectRef self) noexcept;
// "SoundFormat(rate As Double, SampleSize As Integer, ChannelCount As Integer, compression As String)"
void ConstructSoundFormat(xolm::ObjectRef self, double rate, int32_t sampleSize,
                          int32_t channelCount, xolm::StringRef compression) noexcept;

// The compression information of a format (compression id -1); all zero when the library gives
// none.
CompressionInfo CompressionInfoOf(OSType format, int16_t channelCount, int16_t sampleSize) noexcept;

}  // namespace kinetar
