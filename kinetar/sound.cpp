#include "kinetar/sound.h"

#include "host/services.h"
#include "kinetar/quicktime.h"
#include "kinetar/sound_format.h"

namespace kinetar {
namespace {

// What the header of a sound resource says.
struct ParsedSound {
  Handle handle;
  SoundComponentData description;
  uint32_t frames;
  uint32_t dataOffset;
};

// Runs `produce` on the parsed sound of a host Sound with its handle locked, and puts the
// handle back in the state it had on every path. Null when the host has no sound resource for
// the object or its header does not parse.
template <typename Result, typename Produce>
Result WithParsedSound(xolm::ObjectRef sound, Produce produce) {
  int32_t record[2] = {0, 0};  // soundKind, soundHandle
  xolm::host::SoundDataService(sound, record);
  if (record[0] != 1) return nullptr;
  ParsedSound parsed{reinterpret_cast<Handle>(static_cast<intptr_t>(record[1])), {}, 0, 0};
  const SignedByte state = qt::HGetState(parsed.handle);
  qt::HLock(parsed.handle);
  Result result = nullptr;
  if (qt::ParseSndHeader(parsed.handle, &parsed.description, &parsed.frames,
                         &parsed.dataOffset) == noErr)
    result = produce(parsed);
  qt::HSetState(parsed.handle, state);
  return result;
}

}  // namespace

xolm::ObjectRef SoundSampleFormat(xolm::ObjectRef sound) noexcept {
  return WithParsedSound<xolm::ObjectRef>(sound, [](const ParsedSound& parsed) -> xolm::ObjectRef {
    xolm::ObjectRef format = xolm::host::PluginNewInstance("SoundFormat");
    if (format == nullptr) return format;
    SoundFormatData& f = SoundFormatDataOf(format);
    f.rate = parsed.description.sampleRate;
    f.sampleSize = parsed.description.sampleSize;
    f.channelCount = parsed.description.numChannels;
    f.compression = parsed.description.format;
    return format;
  });
}

xolm::StringRef SoundSamples(xolm::ObjectRef sound) noexcept {
  return WithParsedSound<xolm::StringRef>(sound, [](const ParsedSound& parsed) -> xolm::StringRef {
    const SoundComponentData& d = parsed.description;
    const CompressionInfo info = CompressionInfoOf(d.format, d.numChannels, d.sampleSize);
    // Only bytes that lie inside the handle are copied.
    const uint64_t length = uint64_t{info.bytesPerFrame} * parsed.frames;
    const uint64_t size = static_cast<uint64_t>(qt::GetHandleSize(parsed.handle));
    if (parsed.dataOffset > size || length > size - parsed.dataOffset)
      return nullptr;
    return xolm::host::XOLMBuildString(*parsed.handle + parsed.dataOffset,
                                       static_cast<int32_t>(length));
  });
}

}  // namespace kinetar
