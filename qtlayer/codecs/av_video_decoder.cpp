#include "qtlayer/codecs/av_video_decoder.h"

#include <cstring>
#include <utility>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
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

// The codec an 'mp4v' entry holds, named by the object type of its decoder configuration:
// MPEG-4 Visual unless the type says otherwise.
AVCodecID CodecOfObjectType(uint8_t objectType) {
  switch (objectType) {
    case 0x21: return AV_CODEC_ID_H264;
    case 0x23: return AV_CODEC_ID_HEVC;
    case 0x60: case 0x61: case 0x62: case 0x63: case 0x64: case 0x65: return AV_CODEC_ID_MPEG2VIDEO;
    case 0x6A: return AV_CODEC_ID_MPEG1VIDEO;
    case 0x6C: return AV_CODEC_ID_MJPEG;
    case 0x6D: return AV_CODEC_ID_PNG;
    default: return AV_CODEC_ID_MPEG4;
  }
}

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
  AVCodecID id = av_codec_get_id(tables, tag);
  if (id == AV_CODEC_ID_MPEG4) id = CodecOfObjectType(EsdsObjectType(description));
  const AVCodec* codec = id == AV_CODEC_ID_NONE ? nullptr : avcodec_find_decoder(id);
  if (codec == nullptr) return nullptr;

  std::unique_ptr<AvVideoDecoder> decoder(new AvVideoDecoder);
  decoder->context_ = avcodec_alloc_context3(codec);
  decoder->frame_ = av_frame_alloc();
  decoder->packet_ = av_packet_alloc();
  decoder->converted_ = av_frame_alloc();
  AVCodecContext* context = decoder->context_;
  if (context == nullptr || decoder->frame_ == nullptr || decoder->packet_ == nullptr ||
      decoder->converted_ == nullptr)
    return nullptr;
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
  av_frame_free(&converted_);
  sws_freeContext(scaler_);
  av_packet_free(&packet_);
  av_frame_free(&frame_);
  avcodec_free_context(&context_);
}

bool AvVideoDecoder::Send(const uint8_t* bytes, size_t size, int64_t displayTime, int64_t decodeTime,
                          bool sync) {
  if (draining_) return false;
  if (size > static_cast<size_t>(INT32_MAX) - AV_INPUT_BUFFER_PADDING_SIZE) return false;
  // libavcodec reads a little past the end of a packet: give it a padded copy.
  if (av_new_packet(packet_, static_cast<int>(size)) < 0) return false;
  if (size > 0) std::memcpy(packet_->data, bytes, size);
  packet_->pts = displayTime;
  packet_->dts = decodeTime;
  if (sync) packet_->flags |= AV_PKT_FLAG_KEY;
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

HeldFrame& HeldFrame::operator=(HeldFrame&& other) noexcept {
  if (this != &other) {
    av_frame_free(&frame_);
    frame_ = other.frame_;
    other.frame_ = nullptr;
  }
  return *this;
}
HeldFrame::~HeldFrame() { av_frame_free(&frame_); }
int32_t HeldFrame::Width() const { return frame_->width; }
int32_t HeldFrame::Height() const { return frame_->height; }
size_t HeldFrame::Bytes() const {
  size_t bytes = 0;
  for (const AVBufferRef* buffer : frame_->buf)
    if (buffer != nullptr) bytes += buffer->size;
  return bytes;
}

bool AvVideoDecoder::Hold(std::optional<HeldFrame>& held) const {
  AVFrame* copy = av_frame_clone(frame_);
  if (copy == nullptr) return false;
  held.emplace(HeldFrame(copy));
  return true;
}

bool AvVideoDecoder::ConvertTo(uint8_t* pixels, size_t rowBytes, PixelOrder order) {
  return Convert(*frame_, pixels, rowBytes, order);
}
bool AvVideoDecoder::ConvertTo(const HeldFrame& held, uint8_t* pixels, size_t rowBytes, PixelOrder order) {
  return Convert(*held.frame_, pixels, rowBytes, order);
}

bool AvVideoDecoder::SetUpScaler(const Setup& setup) {
  setup_ = {};
  sws_freeContext(scaler_);
  av_frame_unref(converted_);
  // libswscale converts to B, G, R, A bytes with its fast paths (to A, R, G, B it has none). Those
  // write whole blocks of 16 pixels per row, past the row's end, and leave the last pixels out
  // when the stride has no room for that: so the frame goes into a frame of our own with the
  // padded, aligned rows libavutil allocates for them, and is copied out from there. One thread,
  // as ffmpeg converts: the library's slice threads round chroma differently at their seams.
  scaler_ = sws_alloc_context();
  if (scaler_ == nullptr) return false;
  const std::pair<const char*, int64_t> options[] = {
      {"srcw", setup.width}, {"srch", setup.height}, {"src_format", setup.format}, {"dstw", setup.width},
      {"dsth", setup.height}, {"dst_format", AV_PIX_FMT_BGRA}, {"sws_flags", SWS_BICUBIC}};
  for (const auto& [name, value] : options)
    if (av_opt_set_int(scaler_, name, value, 0) < 0) return false;
  if (sws_init_context(scaler_, nullptr, nullptr) < 0) return false;
  sws_setColorspaceDetails(scaler_, sws_getCoefficients(setup.space), setup.fullRange ? 1 : 0,
                           sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
  converted_->format = AV_PIX_FMT_BGRA;
  converted_->width = setup.width;
  converted_->height = setup.height;
  if (av_frame_get_buffer(converted_, 0) < 0) return false;
  setup_ = setup;
  return true;
}

bool AvVideoDecoder::Convert(const AVFrame& frame, uint8_t* pixels, size_t rowBytes, PixelOrder order) {
  const auto format = static_cast<AVPixelFormat>(frame.format);
  const int32_t width = frame.width, height = frame.height;
  if (!IsAcceptableImageSize(width, height) || format == AV_PIX_FMT_NONE) return false;
  // The frame's own colour matrix and range, as ffmpeg converts it.
  const int space = frame.colorspace == AVCOL_SPC_UNSPECIFIED ? SWS_CS_DEFAULT : frame.colorspace;
  const bool fullRange = frame.color_range == AVCOL_RANGE_JPEG || format == AV_PIX_FMT_YUVJ420P ||
                         format == AV_PIX_FMT_YUVJ422P || format == AV_PIX_FMT_YUVJ444P;
  const Setup setup{format, width, height, space, fullRange};
  if (!(setup == setup_) && !SetUpScaler(setup)) return false;
  if (sws_scale_frame(scaler_, converted_, &frame) < 0) return false;
  const uint8_t* const rows = converted_->data[0];
  const auto convertedRowBytes = static_cast<size_t>(converted_->linesize[0]);
  // libswscale's order is a bitmap's already, its alpha opaque: the rows are copied as they are.
  if (order == PixelOrder::bgra) {
    for (int32_t y = 0; y < height; ++y)
      std::memcpy(pixels + static_cast<size_t>(y) * rowBytes, rows + static_cast<size_t>(y) * convertedRowBytes,
                  static_cast<size_t>(width) * 4);
    return true;
  }
  // Out to the picture with the bytes of each pixel reversed, opaque: frames are drawn as they
  // are, without alpha.
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* in = rows + static_cast<size_t>(y) * convertedRowBytes;
    uint8_t* out = pixels + static_cast<size_t>(y) * rowBytes;
    for (int32_t x = 0; x < width; ++x, in += 4, out += 4) {
      uint32_t v;
      std::memcpy(&v, in, 4);
      v = (v << 24) | ((v << 8) & 0xFF0000u) | ((v >> 8) & 0xFF00u) | 0xFFu;
      std::memcpy(out, &v, 4);
    }
  }
  return true;
}

}  // namespace qtl
