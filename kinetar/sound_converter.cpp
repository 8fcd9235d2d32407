#include "kinetar/sound_converter.h"

#include <cmath>
#include <vector>

#include "host/services.h"
#include "kinetar/quicktime.h"
#include "kinetar/sound_format.h"

namespace kinetar {
namespace {

constexpr uint32_t kInputTarget = 8192;

SoundConverterData& ConverterDataOf(xolm::ObjectRef self) {
  return xolm::DataOf<SoundConverterData>(self, kSoundConverterClass);
}

SoundComponentData Describe(const SoundFormatData& format) {
  SoundComponentData data{};
  data.format = format.compression;
  data.numChannels = format.channelCount;
  data.sampleSize = format.sampleSize;
  data.sampleRate = format.rate;
  return data;
}

// Converts `length` bytes, a whole number of input frames, in steps of inputBytes; false when
// a step fails. The conversion is ended on every path, so the converter can run the next one.
bool ConvertAll(const SoundConverterData& c, const uint8_t* in, size_t length,
                std::vector<uint8_t>& out) {
  const uint32_t frameBytes = c.inputInfo.bytesPerFrame;
  const uint32_t framesPerFrame = c.inputInfo.samplesPerPacket;
  if (qt::SoundConverterBeginConversion(c.converter) != noErr) return false;
  size_t used = 0;
  bool ok = true;
  for (size_t at = 0; ok && at < length; at += c.inputBytes) {
    const size_t step = std::min<size_t>(c.inputBytes, length - at);
    out.resize(used + c.outputBytes);
    uint32_t frames = 0, bytes = 0;
    ok = qt::SoundConverterConvertBuffer(c.converter, in + at,
                                         static_cast<uint32_t>(step / frameBytes * framesPerFrame),
                                         out.data() + used, &frames, &bytes) == noErr;
    used += bytes;
  }
  out.resize(used + c.outputBytes);
  uint32_t frames = 0, bytes = 0;
  ok = qt::SoundConverterEndConversion(c.converter, out.data() + used, &frames, &bytes) == noErr && ok;
  out.resize(used + bytes);
  return ok;
}

}  // namespace

xolm::ObjectRef GetSoundConverter(xolm::ObjectRef inputFormat, xolm::ObjectRef outputFormat) noexcept {
  if (inputFormat == nullptr || outputFormat == nullptr) return nullptr;
  const SoundFormatData& from = SoundFormatDataOf(inputFormat);
  const SoundFormatData& to = SoundFormatDataOf(outputFormat);
  const SoundComponentData input = Describe(from), output = Describe(to);
  SoundConverter converter = nullptr;
  if (qt::SoundConverterOpen(&input, &output, &converter) != noErr) return nullptr;
  xolm::ObjectRef object = xolm::host::PluginNewInstance("SoundConverter");
  if (object == nullptr) {
    qt::SoundConverterClose(converter);  // nothing else would ever close it
    return nullptr;
  }
  SoundConverterData& data = ConverterDataOf(object);
  data.converter = converter;
  data.inputInfo = CompressionInfoOf(from.compression, from.channelCount, from.sampleSize);
  data.outputInfo = CompressionInfoOf(to.compression, to.channelCount, to.sampleSize);
  qt::SoundConverterGetBufferSizes(converter, kInputTarget, &data.inputFrames, &data.inputBytes,
                                   &data.outputBytes);
  return object;
}

xolm::StringRef ConvertSamples(xolm::ObjectRef self, xolm::StringRef samples) noexcept {
  const SoundConverterData& c = ConverterDataOf(self);
  if (c.converter == nullptr || c.inputBytes == 0 || c.inputInfo.bytesPerFrame == 0) return nullptr;
  const auto length = static_cast<size_t>(xolm::LengthOf(samples));
  if (length == 0) return xolm::host::XOLMBuildString("", 0);
  // A trailing part of a frame has no samples of its own: the input is not sound of this format.
  if (length % c.inputInfo.bytesPerFrame != 0) return nullptr;
  try {
    std::vector<uint8_t> out;
    // About the size of the whole result, so that the steps rarely grow it.
    const double steps = std::ceil(static_cast<double>(length) / c.inputBytes);
    out.reserve(static_cast<size_t>(std::min(steps * c.outputBytes, double{INT32_MAX})));
    if (!ConvertAll(c, xolm::TextOf(samples), length, out) || out.size() > INT32_MAX) return nullptr;
    return xolm::host::XOLMBuildString(out.data(), static_cast<int32_t>(out.size()));
  } catch (...) {
    return nullptr;  // no memory for the result
  }
}

void DestroySoundConverter(xolm::ObjectRef self) noexcept {
  SoundConverterData& c = ConverterDataOf(self);
  if (c.converter != nullptr) qt::SoundConverterClose(c.converter);
  c.converter = nullptr;
}

}  // namespace kinetar
