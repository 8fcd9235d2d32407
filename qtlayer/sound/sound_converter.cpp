#include "qtlayer/sound/sound_converter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "qtlayer/core/errors.h"
#include "qtlayer/sound/ima4_codec.h"
#include "qtlayer/sound/resampler.h"
#include "qtlayer/sound/sound_codecs.h"
#include "qtlayer/sound/sound_formats.h"
#include "qtlayer/core/reference_storage.h"

namespace {

constexpr int kMaxChannels = 16;
// Rates may differ by at most this factor either way.
constexpr double kMaxRateRatio = 256;
// The most bytes that one call's input may take as doubles, and the most output bytes that one
// call may make (a rate change's output waits in the resampler's filter too: see MaxOutput).
constexpr uint64_t kMaxStageBytes = uint64_t{1} << 26;
constexpr uint64_t kMaxOutputBytes = uint64_t{1} << 28;
// The resampler's output is taken and encoded this many frames at a time.
constexpr size_t kPieceFrames = 8192;

// One side of a conversion.
struct SoundSide {
  const qtl::SoundFormatInfo* format = nullptr;
  int channels = 0;
  double rate = 0;
  const qtl::sound::SampleCodec* codec = nullptr;  // null for 'ima4'
  uint32_t framesPerPacket = 1;                    // 64 for 'ima4'
  uint32_t bytesPerPacket = 0;                     // of all channels together
};

}  // namespace

struct QTLSoundConverter : qtl::NeverReusedStorage {
  SoundSide in, out;
  std::unique_ptr<qtl::sound::Ima4Decoder> decoder;
  std::unique_ptr<qtl::sound::Ima4Encoder> encoder;
  std::unique_ptr<qtl::sound::Resampler> resampler;
  // Set when no rate or channel change lies between the two formats and a direct route exists.
  qtl::sound::TranscodeSamples direct = nullptr;
  bool converting = false;
  // Stages of one call, kept between calls so that steady conversion allocates nothing.
  std::vector<double> decoded, mixed, resampled, widened;
};

namespace qtl {
namespace {

std::vector<QTLSoundConverter*>& LiveConverters() {
  static std::vector<QTLSoundConverter*> live;
  return live;
}

QTLSoundConverter* ConverterOf(SoundConverter sc) {
  const auto& live = LiveConverters();
  return std::find(live.begin(), live.end(), sc) != live.end() ? sc : nullptr;
}

// The side a format describes, or the error that refuses it: formats the sound format table
// does not know, and MACE, which is neither read nor written.
OSErr DescribeSide(const SoundComponentData& data, SoundSide& side) {
  if (data.numChannels < 1 || data.numChannels > kMaxChannels || data.sampleRate == 0)
    return paramErr;
  const SoundFormatInfo* format = FindSoundFormat(data.format, data.sampleSize);
  if (format == nullptr) return siInvalidCompression;
  side.format = format;
  side.channels = data.numChannels;
  side.rate = data.sampleRate / 65536.0;
  side.framesPerPacket = format->samplesPerPacket;
  side.bytesPerPacket = uint32_t{format->bytesPerPacket} * side.channels;
  side.codec = sound::SampleCodecFor(*format);
  if (side.codec == nullptr && format->encoding != SoundEncoding::ima4) return siInvalidCompression;
  return noErr;
}

// Frames of `from` channels to `to` channels: fewer by averaging the channels that fold onto
// each output channel (channel i onto i mod to), more by repeating them in turn.
void MapChannels(const double* in, size_t frames, int from, double* out, int to) {
  if (from == 2 && to == 1) {
    for (size_t f = 0; f < frames; ++f) out[f] = (in[2 * f] + in[2 * f + 1]) * 0.5;
  } else if (from == 1) {
    for (size_t f = 0; f < frames; ++f) std::fill_n(out + f * to, to, in[f]);
  } else if (to > from) {
    for (size_t f = 0; f < frames; ++f)
      for (int c = 0; c < to; ++c) out[f * to + c] = in[f * from + c % from];
  } else {
    for (size_t f = 0; f < frames; ++f) {
      std::fill_n(out + f * to, to, 0.0);
      for (int c = 0; c < from; ++c) out[f * to + c % to] += in[f * from + c];
      for (int c = 0; c < to; ++c) out[f * to + c] /= (from - c + to - 1) / to;
    }
  }
}

// Frames that one call of `frames` in may give (0: the end of a conversion).
size_t ProducedFrames(const QTLSoundConverter& sc, size_t frames) {
  return sc.resampler ? sc.resampler->MaxOutput(frames) : frames;
}

// Output bytes that converting `frames` in, or ending a conversion after it, may make.
uint64_t OutputBound(const QTLSoundConverter& sc, uint64_t frames) {
  const uint64_t produced = ProducedFrames(sc, frames);
  if (sc.encoder) return ((produced + 63) / 64 + 1) * sc.out.bytesPerPacket;
  return produced * sc.out.bytesPerPacket;
}

// Whether `frames` in keeps every stage of a call within kMaxStageBytes and its output within
// kMaxOutputBytes.
bool FitsOneCall(const QTLSoundConverter& sc, uint64_t frames) {
  const uint64_t widest = std::max(sc.in.channels, sc.out.channels);
  return frames * widest * sizeof(double) <= kMaxStageBytes &&
         OutputBound(sc, frames) <= kMaxOutputBytes;
}

// Encodes frames of `channels` into `out`, repeating channels up to the output's count first;
// adds to the counts.
bool Emit(QTLSoundConverter& sc, const double* samples, size_t frames, int channels, uint8_t* out,
          uint32_t& outFrames, uint32_t& outBytes) {
  if (sc.out.channels > channels) {
    sc.widened.resize(frames * sc.out.channels);
    MapChannels(samples, frames, channels, sc.widened.data(), sc.out.channels);
    samples = sc.widened.data();
  }
  if (sc.encoder) {
    const long bytes = sc.encoder->Encode(samples, frames, out);
    if (bytes < 0) return false;
    outBytes += bytes;
    outFrames += bytes / sc.out.bytesPerPacket * sc.out.framesPerPacket;
    return true;
  }
  sc.out.codec->encode(samples, frames * sc.out.channels, out);
  outBytes += frames * sc.out.bytesPerPacket;
  outFrames += frames;
  return true;
}

// Resamples `frames` of `channels` and emits what the resampler gives, a piece at a time, at
// most MaxOutput(frames) in all: the rest waits inside for the next call. With `last` (and
// no samples) it ends the input and emits all that the resampler holds; more than
// MaxOutput(0) would not fit the caller's buffer, and is an error rather than a loss.
OSErr ResampleAndEmit(QTLSoundConverter& sc, const double* samples, size_t frames, int channels,
                      bool last, uint8_t* out, uint32_t& outFrames, uint32_t& outBytes) {
  if (!sc.resampler) {
    if (last) return noErr;
    return Emit(sc, samples, frames, channels, out, outFrames, outBytes) ? noErr
                                                                         : internalQuickTimeError;
  }
  const size_t limit = sc.resampler->MaxOutput(last ? 0 : frames);
  sc.resampled.resize(kPieceFrames * channels);
  double* piece = sc.resampled.data();
  const double* input = samples;  // given with the first call only
  for (size_t made = 0;;) {
    const size_t room = std::min(kPieceFrames, limit - made);
    if (room == 0) return last && sc.resampler->Flush(piece, 1) != 0 ? internalQuickTimeError : noErr;
    const long got = last ? sc.resampler->Flush(piece, room)
                          : sc.resampler->Process(input, frames, piece, room);
    input = nullptr;
    if (got <= 0) return got < 0 ? internalQuickTimeError : noErr;
    if (!Emit(sc, piece, static_cast<size_t>(got), channels, out + outBytes, outFrames, outBytes))
      return internalQuickTimeError;
    made += static_cast<size_t>(got);
  }
}

}  // namespace

OSErr QTL_CALL SoundConverterOpen(const SoundComponentData* inputFormat,
                                  const SoundComponentData* outputFormat,
                                  SoundConverter* sc) noexcept {
  return Guarded<OSErr>(memFullErr, [&]() -> OSErr {
    if (sc == nullptr) return Fail(paramErr);
    *sc = nullptr;
    if (inputFormat == nullptr || outputFormat == nullptr) return Fail(paramErr);
    auto converter = std::make_unique<QTLSoundConverter>();
    if (const OSErr err = DescribeSide(*inputFormat, converter->in); err != noErr) return Fail(err);
    if (const OSErr err = DescribeSide(*outputFormat, converter->out); err != noErr) return Fail(err);
    const double ratio = converter->out.rate / converter->in.rate;
    if (ratio > kMaxRateRatio || ratio < 1 / kMaxRateRatio) return Fail(paramErr);

    const int rate = std::max(1, static_cast<int>(std::lround(converter->in.rate)));
    if (!converter->in.codec) {
      converter->decoder = std::make_unique<sound::Ima4Decoder>();
      if (!converter->decoder->Open(converter->in.channels, rate)) return Fail(siInvalidCompression);
    }
    if (!converter->out.codec) {
      converter->encoder = std::make_unique<sound::Ima4Encoder>();
      if (!converter->encoder->Open(converter->out.channels, rate)) return Fail(siInvalidCompression);
    }
    if (converter->in.rate != converter->out.rate) {
      converter->resampler = std::make_unique<sound::Resampler>();
      const int channels = std::min(converter->in.channels, converter->out.channels);
      if (!converter->resampler->Open(converter->in.rate, converter->out.rate, channels))
        return Fail(internalQuickTimeError);
    }
    if (!converter->resampler && converter->in.channels == converter->out.channels)
      converter->direct = sound::DirectTranscoder(*converter->in.format, *converter->out.format);
    LiveConverters().push_back(converter.get());
    *sc = converter.release();
    return Fail(noErr);
  });
}

OSErr QTL_CALL SoundConverterClose(SoundConverter sc) noexcept {
  QTLSoundConverter* converter = ConverterOf(sc);
  if (converter == nullptr) return Fail(paramErr);
  auto& live = LiveConverters();
  live.erase(std::find(live.begin(), live.end(), converter));
  delete converter;
  return Fail(noErr);
}

OSErr QTL_CALL SoundConverterGetBufferSizes(SoundConverter sc, uint32_t inputBytesTarget,
                                            uint32_t* inputFrames, uint32_t* inputBytes,
                                            uint32_t* outputBytes) noexcept {
  const QTLSoundConverter* converter = ConverterOf(sc);
  if (converter == nullptr || inputFrames == nullptr || inputBytes == nullptr ||
      outputBytes == nullptr)
    return Fail(paramErr);
  // Whole packets, at least one, as many as fit the target and one call.
  uint64_t packets = std::max<uint64_t>(1, inputBytesTarget / converter->in.bytesPerPacket);
  while (packets > 1 && !FitsOneCall(*converter, packets * converter->in.framesPerPacket))
    packets /= 2;
  const uint64_t frames = packets * converter->in.framesPerPacket;
  *inputFrames = static_cast<uint32_t>(frames);
  *inputBytes = static_cast<uint32_t>(packets * converter->in.bytesPerPacket);
  *outputBytes = static_cast<uint32_t>(OutputBound(*converter, frames));
  return Fail(noErr);
}

OSErr QTL_CALL SoundConverterBeginConversion(SoundConverter sc) noexcept {
  QTLSoundConverter* converter = ConverterOf(sc);
  if (converter == nullptr) return Fail(paramErr);
  if (converter->resampler) converter->resampler->Restart();
  if (converter->encoder &&
      !converter->encoder->Open(converter->out.channels,
                                std::max(1, static_cast<int>(std::lround(converter->in.rate)))))
    return Fail(internalQuickTimeError);
  converter->converting = true;
  return Fail(noErr);
}

OSErr QTL_CALL SoundConverterConvertBuffer(SoundConverter sc, const void* inputPtr,
                                           uint32_t inputFrames, void* outputPtr,
                                           uint32_t* outputFrames, uint32_t* outputBytes) noexcept {
  return Guarded<OSErr>(memFullErr, [&]() -> OSErr {
    QTLSoundConverter* converter = ConverterOf(sc);
    if (converter == nullptr || !converter->converting || outputFrames == nullptr ||
        outputBytes == nullptr || (inputFrames > 0 && (inputPtr == nullptr || outputPtr == nullptr)))
      return Fail(paramErr);
    QTLSoundConverter& c = *converter;
    if (inputFrames % c.in.framesPerPacket != 0 || !FitsOneCall(c, inputFrames))
      return Fail(paramErr);
    *outputFrames = 0;
    *outputBytes = 0;
    if (inputFrames == 0) return Fail(noErr);

    const auto* in = static_cast<const uint8_t*>(inputPtr);
    if (c.direct) {
      c.direct(in, size_t{inputFrames} * c.in.channels, static_cast<uint8_t*>(outputPtr));
      *outputFrames = inputFrames;
      *outputBytes = inputFrames * c.out.bytesPerPacket;
      return Fail(noErr);
    }
    c.decoded.resize(size_t{inputFrames} * c.in.channels);
    if (c.decoder) {
      if (!c.decoder->Decode(in, inputFrames / c.in.framesPerPacket, c.decoded.data()))
        return Fail(internalQuickTimeError);
    } else {
      c.in.codec->decode(in, size_t{inputFrames} * c.in.channels, c.decoded.data());
    }
    const double* samples = c.decoded.data();
    int channels = c.in.channels;
    if (c.out.channels < channels) {
      c.mixed.resize(size_t{inputFrames} * c.out.channels);
      MapChannels(samples, inputFrames, channels, c.mixed.data(), c.out.channels);
      samples = c.mixed.data();
      channels = c.out.channels;
    }
    return Fail(ResampleAndEmit(c, samples, inputFrames, channels, false,
                                static_cast<uint8_t*>(outputPtr), *outputFrames, *outputBytes));
  });
}

OSErr QTL_CALL SoundConverterEndConversion(SoundConverter sc, void* outputPtr,
                                           uint32_t* outputFrames, uint32_t* outputBytes) noexcept {
  return Guarded<OSErr>(memFullErr, [&]() -> OSErr {
    QTLSoundConverter* converter = ConverterOf(sc);
    if (converter == nullptr || !converter->converting || outputPtr == nullptr ||
        outputFrames == nullptr || outputBytes == nullptr)
      return Fail(paramErr);
    QTLSoundConverter& c = *converter;
    c.converting = false;
    *outputFrames = 0;
    *outputBytes = 0;
    auto* out = static_cast<uint8_t*>(outputPtr);
    const int channels = std::min(c.in.channels, c.out.channels);
    if (const OSErr err = ResampleAndEmit(c, nullptr, 0, channels, true, out, *outputFrames, *outputBytes);
        err != noErr)
      return Fail(err);
    if (c.encoder) {
      const long bytes = c.encoder->Flush(out + *outputBytes);
      if (bytes < 0) return Fail(internalQuickTimeError);
      *outputBytes += bytes;
      if (bytes > 0) *outputFrames += c.out.framesPerPacket;
    }
    return Fail(noErr);
  });
}

}  // namespace qtl
