#include "kinetar/sound_format.h"

#include <cmath>

#include "kinetar/quicktime.h"

namespace kinetar {
namespace {

CompressionInfo InfoOf(xolm::ObjectRef self) {
  const SoundFormatData& f = SoundFormatDataOf(self);
  return CompressionInfoOf(f.compression, f.channelCount, f.sampleSize);
}

// The four settings of the standard sound dialog and the fields that hold them.
struct DialogField {
  OSType infoType;
  size_t offset;
};
constexpr DialogField kDialogFields[] = {
    {scSoundSampleRateType, offsetof(SoundFormatData, rate)},
    {scSoundSampleSizeType, offsetof(SoundFormatData, sampleSize)},
    {scSoundChannelCountType, offsetof(SoundFormatData, channelCount)},
    {scSoundCompressionType, offsetof(SoundFormatData, compression)},
};

}  // namespace

uint32_t RateField(double rate) noexcept {
  // The low 32 bits of the truncated product, taken arithmetically so that values beyond the
  // 64-bit range (where a conversion would be undefined) still give their low bits.
  constexpr double kTwo32 = 4294967296.0;
  double low = std::fmod(std::trunc(rate * 65536.0), kTwo32);
  if (std::isnan(low)) return 0;
  if (low < 0) low += kTwo32;
  return static_cast<uint32_t>(low);
}

CompressionInfo CompressionInfoOf(OSType format, int16_t channelCount, int16_t sampleSize) noexcept {
  CompressionInfo info{};
  qt::GetCompressionInfo(fixedCompression, format, channelCount, sampleSize, &info);
  return info;
}

double SoundFormatRate(xolm::ObjectRef self) noexcept {
  return SoundFormatDataOf(self).rate / 65536.0;
}

void SetSoundFormatRate(xolm::ObjectRef self, int32_t, double rate) noexcept {
  SoundFormatDataOf(self).rate = RateField(rate);
}

int32_t SoundFormatSampleSize(xolm::ObjectRef self) noexcept {
  return SoundFormatDataOf(self).sampleSize;
}

void SetSoundFormatSampleSize(xolm::ObjectRef self, int32_t, int32_t size) noexcept {
  SoundFormatDataOf(self).sampleSize = static_cast<int16_t>(size);
}

int32_t SoundFormatChannelCount(xolm::ObjectRef self) noexcept {
  return SoundFormatDataOf(self).channelCount;
}

void SetSoundFormatChannelCount(xolm::ObjectRef self, int32_t, int32_t count) noexcept {
  SoundFormatDataOf(self).channelCount = static_cast<int16_t>(count);
}

xolm::StringRef SoundFormatCompression(xolm::ObjectRef self) noexcept {
  return StringFromFourCharCode(SoundFormatDataOf(self).compression);
}

void SetSoundFormatCompression(xolm::ObjectRef self, int32_t, xolm::StringRef code) noexcept {
  SoundFormatDataOf(self).compression = FourCharCodeFromString(code);
}

int32_t SoundFormatSamplesPerPacket(xolm::ObjectRef self) noexcept {
  return InfoOf(self).samplesPerPacket;
}

int32_t SoundFormatBytesPerSample(xolm::ObjectRef self) noexcept {
  return InfoOf(self).bytesPerSample;
}

int32_t SoundFormatBytesPerFrame(xolm::ObjectRef self) noexcept {
  return InfoOf(self).bytesPerFrame;
}

int32_t SoundFormatBytesPerPacket(xolm::ObjectRef self) noexcept {
  return InfoOf(self).bytesPerPacket;
}

bool SelectSoundSettings(xolm::ObjectRef self) noexcept {
  ComponentInstance dialog =
      qt::OpenDefaultComponent(StandardCompressionType, StandardCompressionSubTypeSound);
  if (dialog == nullptr) return false;
  char* fields = reinterpret_cast<char*>(&SoundFormatDataOf(self));
  for (const DialogField& field : kDialogFields)
    qt::SCSetInfo(dialog, field.infoType, fields + field.offset);
  // The dialog's 16-bit result: negative for an error, scUserCancelled for a cancel.
  const auto shown = static_cast<int16_t>(qt::SCRequestImageSettings(dialog));
  const bool confirmed = shown >= 0 && shown != scUserCancelled;
  if (confirmed) {
    for (const DialogField& field : kDialogFields)
      qt::SCGetInfo(dialog, field.infoType, fields + field.offset);
  }
  qt::CloseComponent(dialog);
  return confirmed;
}

void ConstructSoundFormat(xolm::ObjectRef self, double rate, int32_t sampleSize,
                          int32_t channelCount, xolm::StringRef compression) noexcept {
  SetSoundFormatRate(self, 0, rate);
  SetSoundFormatSampleSize(self, 0, sampleSize);
  SetSoundFormatChannelCount(self, 0, channelCount);
  SetSoundFormatCompression(self, 0, compression);
}

}  // namespace kinetar
