#include "qtlayer/sound/ima4_codec.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
}

#include <algorithm>
#include <cstring>

#include "qtlayer/sound/sound_codecs.h"

namespace qtl::sound {
namespace {

AVCodecContext* OpenContext(const AVCodec* codec, int channels, int rate) {
  if (codec == nullptr) return nullptr;
  // Failures come back as results; the library writes no log.
  av_log_set_level(AV_LOG_QUIET);
  AVCodecContext* context = avcodec_alloc_context3(codec);
  if (context == nullptr) return nullptr;
  context->sample_fmt = AV_SAMPLE_FMT_S16P;
  context->sample_rate = rate;
  av_channel_layout_default(&context->ch_layout, channels);
  if (avcodec_open2(context, codec, nullptr) < 0) avcodec_free_context(&context);
  return context;
}

}  // namespace

// ---- Decoder ----

Ima4Decoder::~Ima4Decoder() {
  av_frame_free(&frame_);
  av_packet_free(&packet_);
  avcodec_free_context(&context_);
}

bool Ima4Decoder::Open(int channels, int rate) noexcept {
  channels_ = channels;
  context_ = OpenContext(avcodec_find_decoder(AV_CODEC_ID_ADPCM_IMA_QT), channels, rate);
  packet_ = av_packet_alloc();
  frame_ = av_frame_alloc();
  return context_ != nullptr && packet_ != nullptr && frame_ != nullptr &&
         av_new_packet(packet_, static_cast<int>(kIma4BytesPerPacket) * channels) == 0;
}

bool Ima4Decoder::Decode(const uint8_t* in, size_t groups, double* out) noexcept {
  const size_t groupBytes = kIma4BytesPerPacket * channels_;
  for (size_t g = 0; g < groups; ++g) {
    // The decoder has let go of the previous group, so the packet's buffer is ours again.
    if (av_packet_make_writable(packet_) < 0) return false;
    std::memcpy(packet_->data, in + g * groupBytes, groupBytes);
    if (avcodec_send_packet(context_, packet_) < 0) return false;
    if (avcodec_receive_frame(context_, frame_) < 0) return false;
    if (frame_->nb_samples != static_cast<int>(kIma4FramesPerPacket) ||
        frame_->format != AV_SAMPLE_FMT_S16P) {
      av_frame_unref(frame_);
      return false;
    }
    double* group = out + g * kIma4FramesPerPacket * channels_;
    for (int c = 0; c < channels_; ++c) {
      const auto* samples = reinterpret_cast<const int16_t*>(frame_->extended_data[c]);
      for (size_t i = 0; i < kIma4FramesPerPacket; ++i)
        group[i * channels_ + c] = samples[i] * (1 / 32768.0);
    }
    av_frame_unref(frame_);
  }
  return true;
}

// ---- Encoder ----

Ima4Encoder::~Ima4Encoder() { Close(); }

void Ima4Encoder::Close() noexcept {
  av_frame_free(&frame_);
  av_packet_free(&packet_);
  avcodec_free_context(&context_);
}

bool Ima4Encoder::Open(int channels, int rate) noexcept {
  Close();
  channels_ = channels;
  filled_ = 0;
  context_ = OpenContext(avcodec_find_encoder(AV_CODEC_ID_ADPCM_IMA_QT), channels, rate);
  packet_ = av_packet_alloc();
  frame_ = av_frame_alloc();
  if (context_ == nullptr || packet_ == nullptr || frame_ == nullptr ||
      context_->frame_size != static_cast<int>(kIma4FramesPerPacket))
    return false;
  frame_->format = AV_SAMPLE_FMT_S16P;
  frame_->nb_samples = static_cast<int>(kIma4FramesPerPacket);
  if (av_channel_layout_copy(&frame_->ch_layout, &context_->ch_layout) < 0) return false;
  return av_frame_get_buffer(frame_, 0) == 0;
}

long Ima4Encoder::EncodeGroup(uint8_t* out) noexcept {
  if (avcodec_send_frame(context_, frame_) < 0) return -1;
  if (avcodec_receive_packet(context_, packet_) < 0) return -1;
  const long size = packet_->size;
  const bool whole = size == static_cast<long>(kIma4BytesPerPacket) * channels_;
  if (whole) std::memcpy(out, packet_->data, size);
  av_packet_unref(packet_);
  filled_ = 0;
  return whole ? size : -1;
}

long Ima4Encoder::Encode(const double* in, size_t frames, uint8_t* out) noexcept {
  long written = 0;
  for (size_t i = 0; i < frames;) {
    // The encoder has let go of the previous group, so the frame's buffers are ours again.
    if (filled_ == 0 && av_frame_make_writable(frame_) < 0) return -1;
    const size_t take = std::min(kIma4FramesPerPacket - filled_, frames - i);
    for (int c = 0; c < channels_; ++c) {
      auto* samples = reinterpret_cast<int16_t*>(frame_->extended_data[c]) + filled_;
      const double* from = in + i * channels_ + c;
      for (size_t k = 0; k < take; ++k) samples[k] = SampleToInt16(from[k * channels_]);
    }
    filled_ += take;
    i += take;
    if (filled_ == kIma4FramesPerPacket) {
      const long size = EncodeGroup(out + written);
      if (size < 0) return -1;
      written += size;
    }
  }
  return written;
}

long Ima4Encoder::Flush(uint8_t* out) noexcept {
  if (filled_ == 0) return 0;
  for (int c = 0; c < channels_; ++c) {
    auto* samples = reinterpret_cast<int16_t*>(frame_->extended_data[c]);
    std::fill(samples + filled_, samples + kIma4FramesPerPacket, int16_t{0});
  }
  return EncodeGroup(out);
}

}  // namespace qtl::sound
