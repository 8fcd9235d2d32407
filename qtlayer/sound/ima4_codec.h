// IMA4 sound through libavcodec's codec for this packet layout: one packet per channel of 34
// bytes (a 2-byte header with the predictor and step index, then 64 four-bit codes), the
// channels' packets one after the other in a group of 64 frames. Mono and stereo only.
#pragma once

#include <cstddef>
#include <cstdint>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace qtl::sound {

inline constexpr size_t kIma4FramesPerPacket = 64;
inline constexpr size_t kIma4BytesPerPacket = 34;

class Ima4Decoder {
 public:
  Ima4Decoder() = default;
  Ima4Decoder(const Ima4Decoder&) = delete;
  Ima4Decoder& operator=(const Ima4Decoder&) = delete;
  ~Ima4Decoder();

  bool Open(int channels, int rate) noexcept;
  // Decodes `groups` packet groups into 64 interleaved frames each; false on failure.
  bool Decode(const uint8_t* in, size_t groups, double* out) noexcept;

 private:
  AVCodecContext* context_ = nullptr;
  AVPacket* packet_ = nullptr;
  AVFrame* frame_ = nullptr;
  int channels_ = 0;
};

class Ima4Encoder {
 public:
  Ima4Encoder() = default;
  Ima4Encoder(const Ima4Encoder&) = delete;
  Ima4Encoder& operator=(const Ima4Encoder&) = delete;
  ~Ima4Encoder();

  // Opens, or opens again with fresh predictor state and nothing pending.
  bool Open(int channels, int rate) noexcept;
  // Takes `frames` interleaved frames and writes every group they complete; frames of a group
  // not yet complete wait for the next call. Returns the bytes written, or -1 on failure.
  long Encode(const double* in, size_t frames, uint8_t* out) noexcept;
  // Writes the waiting frames as a last group padded with silence: its bytes (0 when none
  // wait), or -1 on failure.
  long Flush(uint8_t* out) noexcept;

 private:
  long EncodeGroup(uint8_t* out) noexcept;
  void Close() noexcept;

  AVCodecContext* context_ = nullptr;
  AVPacket* packet_ = nullptr;
  AVFrame* frame_ = nullptr;  // holds the group being filled
  int channels_ = 0;
  size_t filled_ = 0;         // frames in frame_
};

}  // namespace qtl::sound
