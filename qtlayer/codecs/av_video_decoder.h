// One libavcodec video decoder for the samples of one sample description: every codec the
// library does not implement itself (H.264, HEVC, MPEG-4, ProRes, Motion JPEG, Animation ...).
// The codec follows from the description's four-char code, its codec data (avcC, hvcC, esds ...)
// becomes the decoder's extradata. Samples go in in decoding order with their display and
// decoding times; frames come out in display order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "qtlayer/imaging/pixel_formats.h"

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

namespace qtl {

// A frame of a decoder held on to after later frames came out: it shares the frame's buffers with
// the decoder rather than copying them.
class HeldFrame {
 public:
  HeldFrame(HeldFrame&& other) noexcept : frame_(other.frame_) { other.frame_ = nullptr; }
  HeldFrame& operator=(HeldFrame&& other) noexcept;
  ~HeldFrame();
  int32_t Width() const;
  int32_t Height() const;
  // The bytes of the buffers it keeps alive.
  size_t Bytes() const;

 private:
  friend class AvVideoDecoder;
  explicit HeldFrame(AVFrame* frame) : frame_(frame) {}
  AVFrame* frame_;
};

class AvVideoDecoder {
 public:
  // A decoder for a video sample description in the file's byte order; null when libavcodec
  // has no decoder for its codec or cannot open one.
  static std::unique_ptr<AvVideoDecoder> Open(const std::vector<uint8_t>& description);
  ~AvVideoDecoder();
  AvVideoDecoder(const AvVideoDecoder&) = delete;
  AvVideoDecoder& operator=(const AvVideoDecoder&) = delete;

  enum class Result { frame, corrupt, needInput, finished, failed };
  // Hands the decoder one sample; `bytes` may be empty for a sample that holds nothing. `sync`
  // marks a sample that decodes on its own (some decoders, PNG's among them, read every other
  // sample as a change to the one before).
  bool Send(const uint8_t* bytes, size_t size, int64_t displayTime, int64_t decodeTime, bool sync);
  // Tells the decoder that no more samples follow, so that it gives out the frames it holds.
  void Drain();
  // The next frame in display order, with its display time; `corrupt` for a frame the decoder
  // marks as damaged (its display time is set too), `needInput` when the decoder wants another
  // sample first, `finished` when it is drained, `failed` when it cannot go on.
  Result Receive(int64_t& displayTime);
  // Forgets every sample given so far, so that decoding can start again at a sync sample.
  void Restart();
  // The size of the frame that Receive gave last.
  int32_t Width() const;
  int32_t Height() const;
  // That frame as opaque 32-bit pixels in byte order `order` at its own size, written at `pixels`
  // with rows `rowBytes` apart (straight into a picture or a bitmap; nothing outside the
  // width x height pixels is touched); false when it cannot be converted.
  bool ConvertTo(uint8_t* pixels, size_t rowBytes, PixelOrder order);
  // That frame, held on to; false when it cannot be.
  bool Hold(std::optional<HeldFrame>& held) const;
  // A held frame of this decoder as ConvertTo converts the last one.
  bool ConvertTo(const HeldFrame& held, uint8_t* pixels, size_t rowBytes, PixelOrder order);

 private:
  AvVideoDecoder() = default;
  bool Convert(const AVFrame& frame, uint8_t* pixels, size_t rowBytes, PixelOrder order);
  AVCodecContext* context_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVPacket* packet_ = nullptr;
  SwsContext* scaler_ = nullptr;
  // What the scaler was set up for (format, size, colour matrix, full range), so that it is set
  // up once per stream rather than per frame.
  struct Setup {
    int format = -1, width = 0, height = 0, space = 0;
    bool fullRange = false;
    bool operator==(const Setup&) const = default;
  };
  Setup setup_;
  bool SetUpScaler(const Setup& setup);
  // The frame that libswscale converts into before it is copied out (see SetUpScaler).
  AVFrame* converted_ = nullptr;
  bool draining_ = false;
};

}  // namespace qtl
