#include "xolmhost/classes/sound_resource.h"

#include <cmath>

namespace xolmhost {
namespace {

constexpr uint32_t kOffsetBinary = 0x72617720;   // 'raw '
constexpr uint32_t kTwosComplement = 0x74776F73; // 'twos'
constexpr int16_t kFixedCompression = -1;

void Put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(uint8_t(v >> 8));
  out.push_back(uint8_t(v));
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, uint16_t(v >> 16));
  Put16(out, uint16_t(v));
}

// The rate as an 80-bit IEEE extended number, as AIFF files carry it.
void PutExtendedRate(std::vector<uint8_t>& out, uint32_t rate16_16) {
  const double rate = rate16_16 / 65536.0;
  if (rate16_16 == 0) {
    out.insert(out.end(), 10, 0);
    return;
  }
  int exponent = 0;
  const double mantissa = std::frexp(rate, &exponent);  // in [0.5, 1)
  const uint64_t bits = uint64_t(std::ldexp(mantissa, 64));
  Put16(out, uint16_t(16382 + exponent));
  Put32(out, uint32_t(bits >> 32));
  Put32(out, uint32_t(bits));
}

}  // namespace

std::vector<uint8_t> BuildSoundResource(const SoundResourceFormat& f, const uint8_t* samples,
                                        size_t size) {
  std::vector<uint8_t> out;
  out.reserve(kSoundHeaderOffset + 64 + size);
  Put16(out, 1);           // format 1
  Put16(out, 1);           // one data format: sampled sound, mono or stereo init option
  Put16(out, 5);
  Put32(out, f.numChannels == 2 ? 0xC0 : 0x80);
  Put16(out, 1);           // one command: play the buffer whose header follows
  Put16(out, 0x8051);
  Put16(out, 0);
  Put32(out, kSoundHeaderOffset);

  const bool offsetBinary = f.format == kOffsetBinary && f.sampleSize == 8;
  const bool extended = offsetBinary || (f.format == kTwosComplement && f.sampleSize == 16);
  Put32(out, 0);  // the samples follow the header
  if (offsetBinary && f.numChannels == 1) {
    Put32(out, f.numFrames);
    Put32(out, f.sampleRate);
    Put32(out, 0);  // no loop
    Put32(out, 0);
    out.push_back(0x00);  // standard header
    out.push_back(60);    // base frequency: middle C
  } else {
    Put32(out, uint32_t(f.numChannels));
    Put32(out, f.sampleRate);
    Put32(out, 0);
    Put32(out, 0);
    out.push_back(extended ? 0xFF : 0xFE);
    out.push_back(60);
    Put32(out, f.numFrames);
    PutExtendedRate(out, f.sampleRate);
    Put32(out, 0);  // marker chunk
    if (extended) {
      Put32(out, 0);  // instrument chunks
      Put32(out, 0);  // AES recording
      Put16(out, uint16_t(f.sampleSize));
      out.insert(out.end(), 14, 0);  // future use
    } else {
      Put32(out, f.format);
      out.insert(out.end(), 12, 0);  // future use, state variables, left-over samples
      Put16(out, uint16_t(kFixedCompression));
      Put16(out, 0);  // packet size: taken from the format
      Put16(out, 0);  // synthesizer
      Put16(out, uint16_t(f.sampleSize));
    }
  }
  out.insert(out.end(), samples, samples + size);
  return out;
}

}  // namespace xolmhost
