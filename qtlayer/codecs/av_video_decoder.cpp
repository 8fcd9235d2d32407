#include "qtlayer/codecs/av_video_decoder.h"

#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include "qtlayer/codecs/image_codecs.h"
#include "qtlayer/movies/description_extensions.h"

namespace qtl {
namespace {

uint32_t BigU32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}
uint16_t BigU16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

}  // namespace

std::unique_ptr<AvVideoDecoder> AvVideoDecoder::Open(const std::vector<uint8_t>& description) {
  if (description.size() < kImageDescriptionSize) return nullptr;
  // The library reports through result codes and writes nothing to the console.
  av_log_set_level(AV_LOG_QUIET);
  const uint8_t* d = description.data();
  // The container's tag tables name codecs by their four characters, first character lowest.
  const uint32_t code = BigU32(d + 4);
  const unsigned tag = ((code & 0xFF) << 24) | ((code & 0xFF00) << 8) | ((code >> 8) & 0xFF00) | (code >> 24);
  const AVCodecTag* const tables[] = {avformat_get_mov_video_tags(), nullptr};
  const AVCodecID id = av_codec_get_id(tables, tag);
  const AVCodec* codec = id == AV_CODEC_ID_NONE ? nullptr : avcodec_find_decoder(id);
  if (codec == nullptr) return nullptr;

  std::unique_ptr<AvVideoDecoder> decoder(new AvVideoDecoder);
  decoder->context_ = avcodec_alloc_context3(codec);
  decoder->frame_ = av_frame_alloc();
  decoder->packet_ = av_packet_alloc();
  AVCodecContext* context = decoder->context_;
  if (context == nullptr || decoder->frame_ == nullptr || decoder->packet_ == nullptr) return nullptr;
  context->codec_tag = tag;
  context->width = BigU16(d + 32);
  context->height = BigU16(d + 34);
  context->bits_per_coded_sample = BigU16(d + 82);
  const DescriptionBytes extra = CodecData(description);
  if (extra.size > 0) {
    context->extradata = static_cast<uint8_t*>(av_mallocz(extra.size + AV_INPUT_BUFFER_PADDING_SIZE));
    if (context->extradata == nullptr) return nullptr;
    std::memcpy(context->extradata, extra.data, extra.size);
    context->extradata_size = static_cast<int>(extra.size);
  }
  // As many threads as libavcodec picks for the machine, as ffmpeg itself decodes.
  context->thread_count = 0;
  context->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
  if (avcodec_open2(context, codec, nullptr) < 0) return nullptr;
  return decoder;
}

AvVideoDecoder::~AvVideoDecoder() {
  sws_freeContext(scaler_);
  av_packet_free(&packet_);
  av_frame_free(&frame_);
  avcodec_free_context(&context_);
}

bool AvVideoDecoder::Send(const uint8_t* bytes, size_t size, int64_t displayTime, int64_t decodeTime) {
  if (draining_) return false;
  if (size > static_cast<size_t>(INT32_MAX) - AV_INPUT_BUFFER_PADDING_SIZE) return false;
  // libavcodec reads a little past the end of a packet: give it a padded copy.
  if (av_new_packet(packet_, static_cast<int>(size)) < 0) return false;
  if (size > 0) std::memcpy(packet_->data, bytes, size);
  packet_->pts = displayTime;
  packet_->dts = decodeTime;
  const int sent = avcodec_send_packet(context_, packet_);
  av_packet_unref(packet_);
  // A sample the decoder refuses is skipped: its frame is then missing and asking for it fails.
  return sent >= 0 || sent == AVERROR_INVALIDDATA;
}

void AvVideoDecoder::Drain() {
  if (draining_) return;
  draining_ = true;
  avcodec_send_packet(context_, nullptr);
}

AvVideoDecoder::Result AvVideoDecoder::Receive(int64_t& displayTime) {
  const int got = avcodec_receive_frame(context_, frame_);
  if (got == AVERROR(EAGAIN)) return Result::needInput;
  if (got == AVERROR_EOF) return Result::finished;
  if (got < 0) return Result::failed;
  displayTime = frame_->pts;
  const bool damaged = (frame_->flags & AV_FRAME_FLAG_CORRUPT) != 0 || frame_->decode_error_flags != 0;
  return damaged ? Result::corrupt : Result::frame;
}

void AvVideoDecoder::Restart() {
  avcodec_flush_buffers(context_);
  draining_ = false;
}

int32_t AvVideoDecoder::Width() const { return frame_->width; }
int32_t AvVideoDecoder::Height() const { return frame_->height; }

bool AvVideoDecoder::ConvertTo(uint8_t* pixels, size_t rowBytes) {
  const auto format = static_cast<AVPixelFormat>(frame_->format);
  if (!IsAcceptableImageSize(frame_->width, frame_->height) || format == AV_PIX_FMT_NONE ||
      rowBytes > static_cast<size_t>(INT32_MAX))
    return false;
  // libswscale converts to B, G, R, A bytes with its fast paths (to A, R, G, B it has none); the
  // bytes are then turned around in place.
  scaler_ = sws_getCachedContext(scaler_, frame_->width, frame_->height, format, frame_->width,
                                 frame_->height, AV_PIX_FMT_BGRA, SWS_BICUBIC, nullptr, nullptr, nullptr);
  if (scaler_ == nullptr) return false;
  // The frame's own colour matrix and range, as ffmpeg converts it.
  const int space = frame_->colorspace == AVCOL_SPC_UNSPECIFIED ? SWS_CS_DEFAULT : frame_->colorspace;
  const bool fullRange = frame_->color_range == AVCOL_RANGE_JPEG || format == AV_PIX_FMT_YUVJ420P ||
                         format == AV_PIX_FMT_YUVJ422P || format == AV_PIX_FMT_YUVJ444P;
  const Setup setup{format, frame_->width, frame_->height, space, fullRange};
  if (!(setup == setup_)) {
    sws_setColorspaceDetails(scaler_, sws_getCoefficients(space), fullRange ? 1 : 0,
                             sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
    setup_ = setup;
  }
  uint8_t* planes[4] = {pixels, nullptr, nullptr, nullptr};
  int strides[4] = {static_cast<int>(rowBytes), 0, 0, 0};
  const int rows = sws_scale(scaler_, frame_->data, frame_->linesize, 0, frame_->height, planes, strides);
  if (rows != frame_->height) return false;
  // Byte order reversed word by word, opaque: frames are drawn as they are, without alpha.
  for (int32_t y = 0; y < frame_->height; ++y) {
    uint8_t* p = pixels + static_cast<size_t>(y) * rowBytes;
    for (int32_t x = 0; x < frame_->width; ++x, p += 4) {
      uint32_t v;
      std::memcpy(&v, p, 4);
      v = (v << 24) | ((v << 8) & 0xFF0000u) | ((v >> 8) & 0xFF00u) | 0xFFu;
      std::memcpy(p, &v, 4);
    }
  }
  return true;
}

}  // namespace qtl
