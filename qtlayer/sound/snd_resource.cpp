#include "qtlayer/sound/snd_resource.h"

#include "qtlayer/movies/atoms.h"
#include "qtlayer/sound/sound_formats.h"

namespace qtl {
namespace {

// Finds the header offset in the command list: the first sound or buffer command whose second
// parameter is an offset within the resource (a pointer, without the flag, cannot be followed).
bool FindHeaderOffset(ByteReader& commands, uint16_t count, size_t commandsEnd, size_t size,
                      size_t& headerOffset) {
  if (!commands.Holds(count, 8)) return false;
  for (uint16_t i = 0; i < count; ++i) {
    uint16_t cmd = 0;
    int16_t param1 = 0;
    uint32_t param2 = 0;
    commands.U16(cmd);
    commands.S16(param1);
    commands.U32(param2);
    const uint16_t command = cmd & ~kDataOffsetFlag;
    if (command != kSoundCmd && command != kBufferCmd) continue;
    if (!(cmd & kDataOffsetFlag)) return false;
    // The header follows the command list and lies inside the resource.
    if (param2 < commandsEnd || param2 >= size) return false;
    headerOffset = param2;
    return true;
  }
  return false;
}

// Reads the header at `offset` and checks that its samples fit in the resource.
OSErr ReadHeader(const uint8_t* bytes, size_t size, size_t offset, SndResourceSound& sound) {
  ByteReader header(bytes + offset, size - offset);
  uint32_t samplePtr = 0, lengthOrChannels = 0, rate = 0, loopStart = 0, loopEnd = 0;
  uint8_t encode = 0, baseFrequency = 0;
  if (!header.U32(samplePtr) || !header.U32(lengthOrChannels) || !header.U32(rate) ||
      !header.U32(loopStart) || !header.U32(loopEnd) || !header.U8(encode) ||
      !header.U8(baseFrequency))
    return badFormat;
  // A sample pointer means the samples are somewhere in memory, not in the resource.
  if (samplePtr != 0) return badFormat;
  sound.sampleRate = rate;

  uint64_t frameBytes = 0;
  if (encode == kStandardHeaderEncode) {
    sound.format = kOffsetBinary;
    sound.numChannels = 1;
    sound.sampleSize = 8;
    sound.numFrames = lengthOrChannels;
    sound.dataOffset = offset + kStandardHeaderSize;
    frameBytes = 1;
  } else if (encode == kExtendedHeaderEncode || encode == kCompressedHeaderEncode) {
    uint32_t frames = 0, marker = 0, formatOrInstruments = 0;
    if (!header.U32(frames) || !header.Skip(10) || !header.U32(marker) ||
        !header.U32(formatOrInstruments) || header.Remaining() < 20)
      return badFormat;
    if (lengthOrChannels < 1 || lengthOrChannels > 0x7FFF) return badFormat;
    sound.numChannels = int16_t(lengthOrChannels);
    sound.numFrames = frames;
    sound.dataOffset = offset + kExtendedHeaderSize;
    int16_t compressionID = 0;
    uint16_t sampleSize = 0;
    if (encode == kExtendedHeaderEncode) {
      header.Skip(4);  // AES recording
      header.U16(sampleSize);
      if (sampleSize != 8 && sampleSize != 16) return badFormat;
      sound.format = sampleSize == 8 ? kOffsetBinary : kTwosComplement;
    } else {
      header.Skip(12);  // future use, state variables, left-over samples
      header.S16(compressionID);
      header.Skip(4);  // packet size, synthesizer
      header.U16(sampleSize);
      sound.format = FormatOfCompressionID(compressionID, formatOrInstruments, sampleSize);
    }
    sound.sampleSize = int16_t(sampleSize);
    const SoundFormatInfo* row = FindSoundFormat(sound.format, sampleSize);
    if (!row) return encode == kCompressedHeaderEncode ? siInvalidCompression : badFormat;
    frameBytes = uint64_t{row->bytesPerPacket} * lengthOrChannels;
  } else {
    return badFormat;
  }

  // 64-bit products: a frame count times a frame size cannot wrap.
  const uint64_t dataSize = uint64_t{sound.numFrames} * frameBytes;
  if (sound.dataOffset > size || dataSize > size - sound.dataOffset) return badFormat;
  sound.dataSize = uint32_t(dataSize);
  return noErr;
}

}  // namespace

OSErr ReadSndResource(const uint8_t* bytes, size_t size, SndResourceSound& sound) noexcept {
  sound = SndResourceSound{};
  if (bytes == nullptr) return badFormat;
  ByteReader resource(bytes, size);
  uint16_t format = 0;
  if (!resource.U16(format)) return badFormat;

  if (format == 1) {
    uint16_t dataFormats = 0;
    if (!resource.U16(dataFormats) || !resource.Holds(dataFormats, 6)) return badFormat;
    // Only a sampled sound has samples to describe.
    for (uint16_t i = 0; i < dataFormats; ++i) {
      uint16_t id = 0;
      resource.U16(id);
      resource.Skip(4);  // init options
      if (id != kSampledSoundDataFormat) return badFormat;
    }
  } else if (format == 2) {
    if (!resource.Skip(2)) return badFormat;  // reference count
  } else {
    return badFormat;
  }

  uint16_t commandCount = 0;
  if (!resource.U16(commandCount)) return badFormat;
  const size_t commandsEnd = size - resource.Remaining() + size_t{commandCount} * 8;
  size_t headerOffset = 0;
  if (!FindHeaderOffset(resource, commandCount, commandsEnd, size, headerOffset))
    return badFormat;
  const OSErr err = ReadHeader(bytes, size, headerOffset, sound);
  if (err != noErr) sound = SndResourceSound{};
  return err;
}

}  // namespace qtl
