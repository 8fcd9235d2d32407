#include "qtlayer/sound/sound_codecs.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace qtl::sound {
namespace {

// ---- Byte access (the PCM forms other than 'sowt' are big-endian) ----

inline uint32_t Be16(const uint8_t* p) { return uint32_t{p[0]} << 8 | p[1]; }
inline uint32_t Be24(const uint8_t* p) { return uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2]; }
inline uint32_t Be32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}
inline uint64_t Be64(const uint8_t* p) { return uint64_t{Be32(p)} << 32 | Be32(p + 4); }
inline void PutBe16(uint8_t* p, uint32_t v) { p[0] = uint8_t(v >> 8); p[1] = uint8_t(v); }
inline void PutBe24(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 16); p[1] = uint8_t(v >> 8); p[2] = uint8_t(v);
}
inline void PutBe32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24); p[1] = uint8_t(v >> 16); p[2] = uint8_t(v >> 8); p[3] = uint8_t(v);
}

// Scale, then round to the nearest integer (halves upward) within [lo, hi], as an offset from
// lo. Shifted to be non-negative and clamped first (branch-free min/max), the truncating
// conversion is a floor and always in range. For spans below 2^31.
inline int32_t QuantizeFromLow(double x, double scale, double lo, double hi) {
  x = SilenceIfNaN(x);
  const double v = std::min(std::max(x * scale + (0.5 - lo), 0.0), hi - lo);
  return static_cast<int32_t>(v);
}
inline int32_t Quantize(double x, double scale, double lo, double hi) {
  return QuantizeFromLow(x, scale, lo, hi) + static_cast<int32_t>(lo);
}
// The same for the full 32-bit range, whose span does not fit: clamp, then floor.
inline int32_t Quantize32(double x) {
  x = SilenceIfNaN(x);
  const double v = std::min(std::max(x * 2147483648.0 + 0.5, -2147483648.0), 2147483647.0);
  const auto t = static_cast<int32_t>(v);
  return t - (static_cast<double>(t) > v);
}

constexpr double k8 = 128.0, k16 = 32768.0, k24 = 8388608.0, k32 = 2147483648.0;

// ---- G.711: decoding is the standard expansion; encoding picks the nearest level ----

int16_t ExpandUlaw(uint8_t code) {
  const int u = ~code & 0xFF;
  const int t = (((u & 0x0F) << 3) + 0x84) << ((u >> 4) & 7);
  return static_cast<int16_t>((u & 0x80) ? 0x84 - t : t - 0x84);
}

int16_t ExpandAlaw(uint8_t code) {
  const int a = code ^ 0x55;
  const int segment = (a >> 4) & 7;
  int t = (a & 0x0F) << 4;
  t += segment == 0 ? 8 : 0x108;
  if (segment > 1) t <<= segment - 1;
  return static_cast<int16_t>((a & 0x80) ? t : -t);
}

struct G711Tables {
  std::array<double, 256> decoded;      // code → sample
  std::array<uint8_t, 65536> encoded;   // 16-bit value + 32768 → code of the nearest level
};

// Both tables of one law. Of two codes of the same level (µ-law's two zeros) the lower code
// wins; a value halfway between two levels takes the one nearer zero.
G711Tables MakeTables(int16_t (*expand)(uint8_t)) {
  G711Tables tables{};
  std::array<std::pair<int32_t, int>, 256> levels{};
  for (int code = 0; code < 256; ++code) {
    const int16_t level = expand(static_cast<uint8_t>(code));
    tables.decoded[code] = level / k16;
    levels[code] = {level, code};
  }
  std::sort(levels.begin(), levels.end());
  const size_t count = std::unique(levels.begin(), levels.end(), [](const auto& a, const auto& b) {
                         return a.first == b.first;
                       }) - levels.begin();
  size_t above = 0;  // the first level above v
  for (int32_t v = -32768; v <= 32767; ++v) {
    while (above < count && levels[above].first <= v) ++above;
    size_t pick;
    if (above == 0) pick = 0;
    else if (above == count) pick = count - 1;
    else {
      const int32_t low = levels[above - 1].first, high = levels[above].first;
      const bool up = high - v < v - low || (high - v == v - low && std::abs(high) < std::abs(low));
      pick = up ? above : above - 1;
    }
    tables.encoded[v + 32768] = static_cast<uint8_t>(levels[pick].second);
  }
  return tables;
}

const G711Tables& Ulaw() {
  static const G711Tables tables = MakeTables(ExpandUlaw);
  return tables;
}
const G711Tables& Alaw() {
  static const G711Tables tables = MakeTables(ExpandAlaw);
  return tables;
}

// ---- Decoders ----

void DecodeOffset8(const uint8_t* in, size_t n, double* out) {
  for (size_t i = 0; i < n; ++i) out[i] = (int32_t{in[i]} - 128) * (1 / k8);
}
void DecodeSigned8(const uint8_t* in, size_t n, double* out) {
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<int8_t>(in[i]) * (1 / k8);
}
void DecodeBe16(const uint8_t* in, size_t n, double* out) {
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<int16_t>(Be16(in + 2 * i)) * (1 / k16);
}
void DecodeLe16(const uint8_t* in, size_t n, double* out) {
  for (size_t i = 0; i < n; ++i)
    out[i] = static_cast<int16_t>(in[2 * i] | in[2 * i + 1] << 8) * (1 / k16);
}
void DecodeBe24(const uint8_t* in, size_t n, double* out) {
  for (size_t i = 0; i < n; ++i)
    out[i] = (static_cast<int32_t>(Be24(in + 3 * i) << 8) >> 8) * (1 / k24);
}
void DecodeBe32(const uint8_t* in, size_t n, double* out) {
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<int32_t>(Be32(in + 4 * i)) * (1 / k32);
}
void DecodeFloat32(const uint8_t* in, size_t n, double* out) {
  for (size_t i = 0; i < n; ++i) {
    const uint32_t bits = Be32(in + 4 * i);
    float f;
    std::memcpy(&f, &bits, 4);
    out[i] = f;
  }
}
void DecodeFloat64(const uint8_t* in, size_t n, double* out) {
  for (size_t i = 0; i < n; ++i) {
    const uint64_t bits = Be64(in + 8 * i);
    std::memcpy(&out[i], &bits, 8);
  }
}
void DecodeUlaw(const uint8_t* in, size_t n, double* out) {
  const double* table = Ulaw().decoded.data();
  for (size_t i = 0; i < n; ++i) out[i] = table[in[i]];
}
void DecodeAlaw(const uint8_t* in, size_t n, double* out) {
  const double* table = Alaw().decoded.data();
  for (size_t i = 0; i < n; ++i) out[i] = table[in[i]];
}

// ---- Encoders ----

void EncodeOffset8(const double* in, size_t n, uint8_t* out) {
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(QuantizeFromLow(in[i], k8, -128, 127));
}
void EncodeSigned8(const double* in, size_t n, uint8_t* out) {
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(Quantize(in[i], k8, -128, 127));
}
void EncodeBe16(const double* in, size_t n, uint8_t* out) {
  for (size_t i = 0; i < n; ++i) PutBe16(out + 2 * i, Quantize(in[i], k16, -k16, k16 - 1));
}
void EncodeLe16(const double* in, size_t n, uint8_t* out) {
  for (size_t i = 0; i < n; ++i) {
    const int32_t v = Quantize(in[i], k16, -k16, k16 - 1);
    out[2 * i] = static_cast<uint8_t>(v);
    out[2 * i + 1] = static_cast<uint8_t>(v >> 8);
  }
}
void EncodeBe24(const double* in, size_t n, uint8_t* out) {
  for (size_t i = 0; i < n; ++i) PutBe24(out + 3 * i, Quantize(in[i], k24, -k24, k24 - 1));
}
void EncodeBe32(const double* in, size_t n, uint8_t* out) {
  for (size_t i = 0; i < n; ++i) PutBe32(out + 4 * i, Quantize32(in[i]));
}
void EncodeFloat32(const double* in, size_t n, uint8_t* out) {
  for (size_t i = 0; i < n; ++i) {
    const float f = static_cast<float>(in[i]);
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    PutBe32(out + 4 * i, bits);
  }
}
void EncodeFloat64(const double* in, size_t n, uint8_t* out) {
  for (size_t i = 0; i < n; ++i) {
    uint64_t bits;
    std::memcpy(&bits, &in[i], 8);
    PutBe32(out + 8 * i, static_cast<uint32_t>(bits >> 32));
    PutBe32(out + 8 * i + 4, static_cast<uint32_t>(bits));
  }
}
void EncodeUlaw(const double* in, size_t n, uint8_t* out) {
  const uint8_t* table = Ulaw().encoded.data();
  for (size_t i = 0; i < n; ++i) out[i] = table[QuantizeFromLow(in[i], k16, -k16, k16 - 1)];
}
void EncodeAlaw(const double* in, size_t n, uint8_t* out) {
  const uint8_t* table = Alaw().encoded.data();
  for (size_t i = 0; i < n; ++i) out[i] = table[QuantizeFromLow(in[i], k16, -k16, k16 - 1)];
}

// 16-bit PCM straight to G.711: one table look-up a sample, the same codes as the two stages.
template <bool bigEndian, const G711Tables& (*law)()>
void Transcode16ToG711(const uint8_t* in, size_t n, uint8_t* out) {
  const uint8_t* table = law().encoded.data();
  for (size_t i = 0; i < n; ++i) {
    const uint32_t v = bigEndian ? Be16(in + 2 * i) : uint32_t{in[2 * i]} | uint32_t{in[2 * i + 1]} << 8;
    out[i] = table[(v ^ 0x8000u) & 0xFFFFu];
  }
}

constexpr SampleCodec kOffset8{DecodeOffset8, EncodeOffset8, 1};
constexpr SampleCodec kSigned8{DecodeSigned8, EncodeSigned8, 1};
constexpr SampleCodec kBe16{DecodeBe16, EncodeBe16, 2};
constexpr SampleCodec kLe16{DecodeLe16, EncodeLe16, 2};
constexpr SampleCodec kBe24{DecodeBe24, EncodeBe24, 3};
constexpr SampleCodec kBe32{DecodeBe32, EncodeBe32, 4};
constexpr SampleCodec kFloat32{DecodeFloat32, EncodeFloat32, 4};
constexpr SampleCodec kFloat64{DecodeFloat64, EncodeFloat64, 8};
constexpr SampleCodec kUlaw{DecodeUlaw, EncodeUlaw, 1};
constexpr SampleCodec kAlaw{DecodeAlaw, EncodeAlaw, 1};

}  // namespace

const SampleCodec* SampleCodecFor(const SoundFormatInfo& format) noexcept {
  switch (format.encoding) {
    case SoundEncoding::offsetBinary: return format.bytesPerPacket == 1 ? &kOffset8 : nullptr;
    case SoundEncoding::signedBigEndian:
      switch (format.bytesPerPacket) {
        case 1: return &kSigned8;
        case 2: return &kBe16;
        case 3: return &kBe24;
        case 4: return &kBe32;
        default: return nullptr;
      }
    case SoundEncoding::signedLittleEndian:
      return format.bytesPerPacket == 1 ? &kSigned8 : format.bytesPerPacket == 2 ? &kLe16 : nullptr;
    case SoundEncoding::floatBigEndian:
      return format.bytesPerPacket == 4 ? &kFloat32 : format.bytesPerPacket == 8 ? &kFloat64 : nullptr;
    case SoundEncoding::muLaw: return &kUlaw;
    case SoundEncoding::aLaw: return &kAlaw;
    default: return nullptr;
  }
}

TranscodeSamples DirectTranscoder(const SoundFormatInfo& from, const SoundFormatInfo& to) noexcept {
  if (from.bytesPerPacket != 2) return nullptr;
  const bool big = from.encoding == SoundEncoding::signedBigEndian;
  if (!big && from.encoding != SoundEncoding::signedLittleEndian) return nullptr;
  if (to.encoding == SoundEncoding::muLaw)
    return big ? Transcode16ToG711<true, Ulaw> : Transcode16ToG711<false, Ulaw>;
  if (to.encoding == SoundEncoding::aLaw)
    return big ? Transcode16ToG711<true, Alaw> : Transcode16ToG711<false, Alaw>;
  return nullptr;
}

}  // namespace qtl::sound
