#include "qtlayer/codecs/av_video_encoder.h"

#include <cstring>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
#include <libswscale/swscale.h>
}

#include "qtlayer/imaging/pixel_formats.h"

namespace qtl {
namespace {

// A fixed number of encoder threads: the same frames then give the same bytes on every machine
// and platform (slice threading splits each frame by the thread count).
constexpr int kEncoderThreads = 4;
// A key frame rate of 0 asks for key frames only where the encoder must place them.
constexpr int kNoForcedKeyFrames = 1 << 20;
// Rows of the copy libswscale converts start this far apart, with as much again after the last.
constexpr int kStagingAlignment = 64;

void PutU16(std::vector<uint8_t>& out, size_t v) {
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v));
}
void PutU32(std::vector<uint8_t>& out, size_t v) {
  PutU16(out, v >> 16);
  PutU16(out, v & 0xFFFF);
}
void PutAtom(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& payload) {
  PutU32(out, payload.size() + 8);
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), payload.begin(), payload.end());
}

// ---- H.264: Annex B start codes to the length-prefixed NAL units of movie files ----------------

struct NalUnit {
  const uint8_t* data;
  size_t size;
};

// The NAL units of an Annex B stream, start codes removed.
std::vector<NalUnit> SplitAnnexB(const uint8_t* p, size_t size) {
  std::vector<NalUnit> units;
  size_t i = 0, start = SIZE_MAX;
  while (i + 3 <= size) {
    if (p[i] == 0 && p[i + 1] == 0 && p[i + 2] == 1) {
      if (start != SIZE_MAX) {
        size_t end = i;
        while (end > start && p[end - 1] == 0) --end;  // the zero of a four-byte start code
        units.push_back({p + start, end - start});
      }
      i += 3;
      start = i;
    } else {
      ++i;
    }
  }
  if (start != SIZE_MAX && start < size) units.push_back({p + start, size - start});
  return units;
}

// 'avcC' (AVC decoder configuration record): the sequence and picture parameter sets, with
// 4-byte NAL lengths in the samples.
bool AvcConfiguration(const uint8_t* extradata, size_t size, std::vector<uint8_t>& avcC) {
  std::vector<NalUnit> sps, pps;
  for (const NalUnit& unit : SplitAnnexB(extradata, size)) {
    if (unit.size == 0) continue;
    const int type = unit.data[0] & 0x1F;
    if (type == 7) sps.push_back(unit);
    if (type == 8) pps.push_back(unit);
  }
  if (sps.empty() || pps.empty() || sps[0].size < 4 || sps.size() > 31 || pps.size() > 255)
    return false;
  avcC = {1, sps[0].data[1], sps[0].data[2], sps[0].data[3], 0xFF,
          static_cast<uint8_t>(0xE0 | sps.size())};
  for (const NalUnit& unit : sps) {
    PutU16(avcC, unit.size);
    avcC.insert(avcC.end(), unit.data, unit.data + unit.size);
  }
  avcC.push_back(static_cast<uint8_t>(pps.size()));
  for (const NalUnit& unit : pps) {
    PutU16(avcC, unit.size);
    avcC.insert(avcC.end(), unit.data, unit.data + unit.size);
  }
  return true;
}

// ---- MPEG-4: the 'esds' elementary stream descriptor around the decoder configuration ----------

void PutDescriptor(std::vector<uint8_t>& out, uint8_t tag, const std::vector<uint8_t>& body) {
  out.push_back(tag);
  // Four 7-bit length groups, as movie files usually write them.
  const size_t n = body.size();
  out.push_back(static_cast<uint8_t>(0x80 | ((n >> 21) & 0x7F)));
  out.push_back(static_cast<uint8_t>(0x80 | ((n >> 14) & 0x7F)));
  out.push_back(static_cast<uint8_t>(0x80 | ((n >> 7) & 0x7F)));
  out.push_back(static_cast<uint8_t>(n & 0x7F));
  out.insert(out.end(), body.begin(), body.end());
}

std::vector<uint8_t> EsdsPayload(const uint8_t* extradata, size_t size, size_t bufferSize) {
  std::vector<uint8_t> decoderConfig = {0x20, 0x11};  // MPEG-4 visual; visual stream
  decoderConfig.push_back(static_cast<uint8_t>(bufferSize >> 16));
  PutU16(decoderConfig, bufferSize & 0xFFFF);
  PutU32(decoderConfig, 0);  // maximum bit rate: not known ahead
  PutU32(decoderConfig, 0);  // average bit rate
  PutDescriptor(decoderConfig, 5, std::vector<uint8_t>(extradata, extradata + size));
  std::vector<uint8_t> es = {0, 1, 0};  // ES id 1, no flags
  PutDescriptor(es, 4, decoderConfig);
  PutDescriptor(es, 6, {2});  // SL configuration: predefined for movie files
  std::vector<uint8_t> payload = {0, 0, 0, 0};  // version, flags
  PutDescriptor(payload, 3, es);
  return payload;
}

// ---- quality ---------------------------------------------------------------------------------

// Spatial quality 0...1023 onto x264's constant rate factor, monotonically: 512 (normal) is
// x264's usual 23, 1023 a visually lossless 12, 0 the coarsest 51.
double H264RateFactor(uint32_t spatialQuality) {
  const double q = spatialQuality > 1023 ? 1023 : spatialQuality;
  return q <= 512 ? 51.0 - q * 28.0 / 512.0 : 23.0 - (q - 512.0) * 11.0 / 511.0;
}

// The same onto MPEG-4's quantiser scale, 31 (coarsest) ... 2; 512 is 5.
int Mpeg4Scale(uint32_t spatialQuality) {
  const uint32_t q = spatialQuality > 1023 ? 1023 : spatialQuality;
  return q <= 512 ? 31 - static_cast<int>(q * 26 / 512) : 5 - static_cast<int>((q - 512) * 3 / 511);
}

AVPixelFormat AvFormatOf(OSType format) {
  switch (format) {
    case k16BE555PixelFormat: return AV_PIX_FMT_RGB555BE;
    case k24RGBPixelFormat: return AV_PIX_FMT_RGB24;
    case k24BGRPixelFormat: return AV_PIX_FMT_BGR24;
    case k32ARGBPixelFormat: return AV_PIX_FMT_ARGB;
    default: return AV_PIX_FMT_NONE;
  }
}

class AvCompressor final : public ImageCompressor {
 public:
  ~AvCompressor() override {
    av_free(staging_);
    sws_freeContext(scaler_);
    av_packet_free(&packet_);
    av_frame_free(&frame_);
    avcodec_free_context(&context_);
  }

  OSErr Open(const CompressorSettings& settings, int32_t width, int32_t height,
             std::vector<uint8_t>& extensions) {
    // The library reports through result codes and writes nothing to the console.
    av_log_set_level(AV_LOG_QUIET);
    const bool h264 = settings.codecType == kH264CodecType;
    const AVCodec* codec =
        h264 ? avcodec_find_encoder_by_name("libx264") : avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    if (codec == nullptr) return noCodecErr;
    context_ = avcodec_alloc_context3(codec);
    frame_ = av_frame_alloc();
    packet_ = av_packet_alloc();
    if (context_ == nullptr || frame_ == nullptr || packet_ == nullptr) return memFullErr;
    context_->width = width;
    context_->height = height;
    context_->pix_fmt = AV_PIX_FMT_YUV420P;
    context_->time_base = AVRational{1, 30};
    context_->framerate = AVRational{30, 1};
    context_->gop_size = settings.keyFrameRate > 0 ? settings.keyFrameRate : kNoForcedKeyFrames;
    context_->keyint_min = context_->gop_size;
    context_->max_b_frames = 0;
    context_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    context_->thread_count = kEncoderThreads;
    context_->thread_type = FF_THREAD_SLICE;
    AVDictionary* options = nullptr;
    if (h264) {
      // Each frame in, its packet out: no look-ahead, no reordering, sliced threads; key frames
      // exactly every gop_size frames (no scene-cut key frames).
      av_dict_set(&options, "preset", "veryfast", 0);
      av_dict_set(&options, "tune", "zerolatency", 0);
      av_dict_set(&options, "x264-params", "scenecut=0", 0);
      av_dict_set(&options, "crf", std::to_string(H264RateFactor(settings.spatialQuality)).c_str(), 0);
    } else {
      context_->flags |= AV_CODEC_FLAG_QSCALE;
      context_->global_quality = FF_QP2LAMBDA * Mpeg4Scale(settings.spatialQuality);
    }
    const int opened = avcodec_open2(context_, codec, &options);
    av_dict_free(&options);
    if (opened < 0) return memFullErr;
    frame_->format = context_->pix_fmt;
    frame_->width = width;
    frame_->height = height;
    if (av_frame_get_buffer(frame_, 0) < 0) return memFullErr;
    stagingRowBytes_ = (width * 4 + kStagingAlignment - 1) / kStagingAlignment * kStagingAlignment;
    staging_ = static_cast<uint8_t*>(av_malloc(size_t(stagingRowBytes_) * size_t(height) + kStagingAlignment));
    if (staging_ == nullptr) return memFullErr;
    if (context_->extradata == nullptr) return codecErr;
    std::vector<uint8_t> payload;
    if (h264) {
      if (!AvcConfiguration(context_->extradata, static_cast<size_t>(context_->extradata_size), payload))
        return codecErr;
      PutAtom(extensions, "avcC", payload);
    } else {
      PutAtom(extensions, "esds",
              EsdsPayload(context_->extradata, static_cast<size_t>(context_->extradata_size),
                          static_cast<size_t>(width) * static_cast<size_t>(height) * 3 / 2));
    }
    h264_ = h264;
    return noErr;
  }

  OSErr Compress(const SourceFrame& frame, uint8_t* out, size_t capacity, size_t& size,
                 bool& keyFrame) override {
    const AVPixelFormat format = AvFormatOf(frame.format);
    if (format == AV_PIX_FMT_NONE || frame.width != context_->width || frame.height != context_->height)
      return paramErr;
    scaler_ = sws_getCachedContext(scaler_, frame.width, frame.height, format, frame.width,
                                   frame.height, AV_PIX_FMT_YUV420P, SWS_BILINEAR | SWS_ACCURATE_RND,
                                   nullptr, nullptr, nullptr);
    if (scaler_ == nullptr || av_frame_make_writable(frame_) < 0) return memFullErr;
    // libswscale reads its input in wide loads, past the last pixel of a row: it converts a copy
    // in a padded buffer, never the caller's pixels.
    const size_t packed = size_t(frame.width) * size_t(BytesPerPixel(frame.format));
    for (int32_t y = 0; y < frame.height; ++y)
      std::memcpy(staging_ + size_t(y) * size_t(stagingRowBytes_),
                  frame.base + ptrdiff_t(y) * frame.rowBytes, packed);
    const uint8_t* const planes[4] = {staging_, nullptr, nullptr, nullptr};
    const int strides[4] = {stagingRowBytes_, 0, 0, 0};
    if (sws_scale(scaler_, planes, strides, 0, frame.height, frame_->data, frame_->linesize) != frame.height)
      return codecErr;
    frame_->pts = frameNumber_++;
    if (avcodec_send_frame(context_, frame_) < 0) return codecErr;
    // No delay: the packet of this frame comes out now.
    if (avcodec_receive_packet(context_, packet_) < 0) return codecErr;
    const OSErr err = h264_ ? PutLengthPrefixed(out, capacity, size) : PutAsIs(out, capacity, size);
    keyFrame = (packet_->flags & AV_PKT_FLAG_KEY) != 0;
    av_packet_unref(packet_);
    return err;
  }

 private:
  OSErr PutAsIs(uint8_t* out, size_t capacity, size_t& size) {
    if (static_cast<size_t>(packet_->size) > capacity) return codecErr;
    std::memcpy(out, packet_->data, static_cast<size_t>(packet_->size));
    size = static_cast<size_t>(packet_->size);
    return noErr;
  }

  OSErr PutLengthPrefixed(uint8_t* out, size_t capacity, size_t& size) {
    size = 0;
    for (const NalUnit& unit : SplitAnnexB(packet_->data, static_cast<size_t>(packet_->size))) {
      if (unit.size + 4 > capacity - size) return codecErr;
      out[size] = static_cast<uint8_t>(unit.size >> 24);
      out[size + 1] = static_cast<uint8_t>(unit.size >> 16);
      out[size + 2] = static_cast<uint8_t>(unit.size >> 8);
      out[size + 3] = static_cast<uint8_t>(unit.size);
      std::memcpy(out + size + 4, unit.data, unit.size);
      size += unit.size + 4;
    }
    return noErr;
  }

  AVCodecContext* context_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVPacket* packet_ = nullptr;
  SwsContext* scaler_ = nullptr;
  uint8_t* staging_ = nullptr;  // the frame's pixels as libswscale reads them
  int stagingRowBytes_ = 0;
  int64_t frameNumber_ = 0;
  bool h264_ = false;
};

}  // namespace

bool HasH264Encoder() noexcept {
#if XOLM_WITH_X264
  return avcodec_find_encoder_by_name("libx264") != nullptr;
#else
  return false;
#endif
}

OSErr NewAvCompressor(const CompressorSettings& settings, int32_t width, int32_t height,
                      std::unique_ptr<ImageCompressor>& compressor, std::vector<uint8_t>& extensions) {
  if (width % 2 != 0 || height % 2 != 0) return paramErr;
  auto made = std::make_unique<AvCompressor>();
  if (const OSErr err = made->Open(settings, width, height, extensions); err != noErr) return err;
  compressor = std::move(made);
  return noErr;
}

}  // namespace qtl
