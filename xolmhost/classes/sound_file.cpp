#include "xolmhost/classes/sound_file.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace xolmhost {
namespace {

constexpr uint32_t Code(const char (&c)[5]) {
  return (uint32_t(uint8_t(c[0])) << 24) | (uint32_t(uint8_t(c[1])) << 16) |
         (uint32_t(uint8_t(c[2])) << 8) | uint32_t(uint8_t(c[3]));
}

uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t Le32(const uint8_t* p) { return Le16(p) | (uint32_t(Le16(p + 2)) << 16); }
uint16_t Be16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }
uint32_t Be32(const uint8_t* p) { return (uint32_t(Be16(p)) << 16) | Be16(p + 2); }

// An 80-bit IEEE extended number (AIFF's sample rate); 0 for what no rate can be.
double Extended(const uint8_t* p) {
  const int exponent = (Be16(p) & 0x7FFF) - 16383 - 63;
  const uint64_t mantissa = (uint64_t(Be32(p + 2)) << 32) | Be32(p + 6);
  if ((p[0] & 0x80) || exponent > 1024) return 0;
  return std::ldexp(double(mantissa), exponent);
}

struct Chunk {
  uint32_t id;
  const uint8_t* data;
  size_t size;  // within the file
};

// The chunks of a RIFF or IFF file after its 12-byte header. Files written while streaming
// leave sizes they could not know: a chunk that claims more bytes than the file has, and a
// sample chunk (`samplesId`) of size 0, run to the end of the file and end the list, as other
// readers take them.
std::vector<Chunk> ChunksOf(const std::vector<uint8_t>& file, bool littleEndian, uint32_t samplesId) {
  std::vector<Chunk> chunks;
  size_t at = 12;
  while (file.size() - at >= 8) {
    const uint8_t* header = file.data() + at;
    const uint32_t id = Be32(header);
    const size_t available = file.size() - at - 8;
    uint32_t size = littleEndian ? Le32(header + 4) : Be32(header + 4);
    if (size == 0 && id == samplesId) size = UINT32_MAX;
    chunks.push_back({id, header + 8, std::min<size_t>(size, available)});
    if (size >= available) break;
    at += 8 + size + (size & 1);  // chunks are padded to even sizes
    if (at > file.size()) break;
  }
  return chunks;
}

const Chunk* Find(const std::vector<Chunk>& chunks, uint32_t id) {
  for (const Chunk& c : chunks)
    if (c.id == id) return &c;
  return nullptr;
}

// Reverses the bytes of each `width`-byte sample.
void SwapEach(std::vector<uint8_t>& bytes, size_t width) {
  for (size_t i = 0; i + width <= bytes.size(); i += width) std::reverse(&bytes[i], &bytes[i + width]);
}

// What a format stores per frame of `channels` and the size a sound gives its samples.
struct Layout {
  uint32_t format;
  int16_t sampleSize;
  uint32_t bytesPerPacket;     // of one channel
};

std::optional<SoundFileContents> Finish(const Layout& layout, int channels, double rate,
                                        const uint8_t* data, size_t size, uint64_t packets) {
  if (channels < 1 || channels > 0x7FFF || !(rate > 0)) return std::nullopt;
  const uint64_t packetBytes = uint64_t{layout.bytesPerPacket} * channels;
  packets = std::min<uint64_t>(packets, size / packetBytes);
  SoundFileContents c;
  c.format = layout.format;
  c.numChannels = int16_t(channels);
  c.sampleSize = layout.sampleSize;
  c.sampleRate = rate;
  c.numFrames = uint32_t(std::min<uint64_t>(packets, UINT32_MAX / packetBytes));
  c.samples.assign(data, data + c.numFrames * packetBytes);
  return c;
}

std::optional<SoundFileContents> ReadWave(const std::vector<uint8_t>& file) {
  const std::vector<Chunk> chunks = ChunksOf(file, true, Code("data"));
  const Chunk* fmt = Find(chunks, Code("fmt "));
  const Chunk* data = Find(chunks, Code("data"));
  if (!fmt || !data || fmt->size < 16) return std::nullopt;
  uint16_t tag = Le16(fmt->data);
  const int channels = Le16(fmt->data + 2);
  const double rate = Le32(fmt->data + 4);
  const int bits = Le16(fmt->data + 14);
  if (tag == 0xFFFE && fmt->size >= 26) tag = Le16(fmt->data + 24);  // extensible: the subformat

  std::optional<Layout> layout;
  size_t swapWidth = 0;
  if (tag == 1 && bits == 8) layout = Layout{Code("raw "), 8, 1};
  else if (tag == 1 && bits == 16) layout = Layout{Code("sowt"), 16, 2};
  else if (tag == 1 && bits == 24) layout = Layout{Code("in24"), 24, 3}, swapWidth = 3;
  else if (tag == 1 && bits == 32) layout = Layout{Code("in32"), 32, 4}, swapWidth = 4;
  else if (tag == 3 && bits == 32) layout = Layout{Code("fl32"), 32, 4}, swapWidth = 4;
  else if (tag == 3 && bits == 64) layout = Layout{Code("fl64"), 64, 8}, swapWidth = 8;
  else if (tag == 6 && bits == 8) layout = Layout{Code("alaw"), 16, 1};
  else if (tag == 7 && bits == 8) layout = Layout{Code("ulaw"), 16, 1};
  if (!layout) return std::nullopt;
  std::optional<SoundFileContents> c =
      Finish(*layout, channels, rate, data->data, data->size, UINT64_MAX);
  if (c && swapWidth) SwapEach(c->samples, swapWidth);
  return c;
}

std::optional<SoundFileContents> ReadAiff(const std::vector<uint8_t>& file, bool compressed) {
  const std::vector<Chunk> chunks = ChunksOf(file, false, Code("SSND"));
  const Chunk* comm = Find(chunks, Code("COMM"));
  const Chunk* ssnd = Find(chunks, Code("SSND"));
  if (!comm || !ssnd || comm->size < (compressed ? 22u : 18u) || ssnd->size < 8) return std::nullopt;
  const int channels = int16_t(Be16(comm->data));
  // IMA4: packets of every channel. A count of 0 (left by writers that stream) is "all of the
  // sample chunk".
  const uint32_t frames = Be32(comm->data + 2);
  const int bits = int16_t(Be16(comm->data + 6));
  const double rate = Extended(comm->data + 8);
  const uint32_t compression = compressed ? Be32(comm->data + 18) : Code("NONE");
  const int bytes = (bits + 7) / 8;

  std::optional<Layout> layout;
  switch (compression) {
    case Code("NONE"):
    case Code("twos"):
      if (bytes == 1) layout = Layout{Code("twos"), 8, 1};
      else if (bytes == 2) layout = Layout{Code("twos"), 16, 2};
      else if (bytes == 3) layout = Layout{Code("in24"), 24, 3};
      else if (bytes == 4) layout = Layout{Code("in32"), 32, 4};
      break;
    case Code("sowt"):
      if (bytes == 1 || bytes == 2) layout = Layout{Code("sowt"), int16_t(8 * bytes), uint32_t(bytes)};
      break;
    case Code("raw "): layout = Layout{Code("raw "), 8, 1}; break;
    case Code("in24"): layout = Layout{Code("in24"), 24, 3}; break;
    case Code("in32"): layout = Layout{Code("in32"), 32, 4}; break;
    case Code("fl32"):
    case Code("FL32"): layout = Layout{Code("fl32"), 32, 4}; break;
    case Code("fl64"):
    case Code("FL64"): layout = Layout{Code("fl64"), 64, 8}; break;
    case Code("ulaw"):
    case Code("ULAW"): layout = Layout{Code("ulaw"), 16, 1}; break;
    case Code("alaw"):
    case Code("ALAW"): layout = Layout{Code("alaw"), 16, 1}; break;
    case Code("ima4"): layout = Layout{Code("ima4"), 16, 34}; break;
    default: break;
  }
  if (!layout) return std::nullopt;
  const uint32_t offset = Be32(ssnd->data);
  if (offset > ssnd->size - 8) return std::nullopt;
  return Finish(*layout, channels, rate, ssnd->data + 8 + offset, ssnd->size - 8 - offset,
                frames != 0 ? frames : UINT64_MAX);
}

}  // namespace

std::optional<SoundFileContents> ReadSoundFile(const std::vector<uint8_t>& bytes) {
  if (bytes.size() < 12) return std::nullopt;
  const uint32_t container = Be32(bytes.data());
  const uint32_t kind = Be32(bytes.data() + 8);
  if (container == Code("RIFF") && kind == Code("WAVE")) return ReadWave(bytes);
  if (container == Code("FORM") && kind == Code("AIFF")) return ReadAiff(bytes, false);
  if (container == Code("FORM") && kind == Code("AIFC")) return ReadAiff(bytes, true);
  return std::nullopt;
}

}  // namespace xolmhost
