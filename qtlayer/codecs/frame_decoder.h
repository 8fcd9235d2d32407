// The pictures of one video media: which sample shows at a media time, and that sample decoded.
//
// Samples are kept in decoding order; a sample shows from its display time (decoding time plus
// its composition offset) until the next display time. 'raw ', 'png ' and 'jpeg' samples are
// decoded on their own by the library's codecs; every other codec goes through one libavcodec
// decoder per media, which starts at the sync sample before the wanted one and is kept for the
// next request, so that a walk forward through the media decodes each sample once. The frames
// that come out on the way to a wanted one are kept (up to a bound), so that a walk backward
// through a group of pictures decodes the group once too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "qtlayer/codecs/av_video_decoder.h"
#include "qtlayer/dispatch.h"
#include "qtlayer/movies/movie_model.h"
#include "qtlayer/imaging/pixel_image.h"

namespace qtl {

class MovieFileIO;

class FrameDecoder {
 public:
  FrameDecoder();
  ~FrameDecoder();
  FrameDecoder(const FrameDecoder&) = delete;
  FrameDecoder& operator=(const FrameDecoder&) = delete;

  // The 0-based number of the sample that shows at media time `time` (the first one in display
  // order for a time before it, the last one for a time after it), or -1 for a negative time or
  // a media without samples.
  int64_t SampleShownAt(const Media& media, int64_t time);
  // Decodes sample `sample` (0-based, from SampleShownAt): it becomes the current picture, which
  // the calls below give until the next Decode.
  // Errors: noCodecErr for a codec nothing here decodes, codecErr for a sample that does not
  // decode, dataNotOpenForRead when its bytes cannot be read.
  OSErr Decode(const Media& media, MovieFileIO* file, int64_t sample);
  // The current picture's size.
  int32_t Width() const;
  int32_t Height() const;
  // The current picture, opaque, in byte order `order`, written at `pixels` with rows `rowBytes`
  // apart: a frame of libavcodec is converted straight there. False when it cannot be converted.
  bool CopyTo(uint8_t* pixels, size_t rowBytes, PixelOrder order);
  // The current picture as an image of its own; null when it cannot be converted.
  const PixelImage* Image();

 private:
  struct Shown {
    int64_t displayTime;
    int64_t sample;
  };
  void Index(const Media& media);
  bool ReadSample(const Media& media, MovieFileIO* file, int64_t sample);
  OSErr DecodeOwn(const Media& media, int64_t sample);
  OSErr DecodeThroughLibrary(const Media& media, MovieFileIO* file, int64_t sample);
  // Decodes `sample` going on from where the decoder stands when `mayGoOn` allows and its run
  // leads there, else starting again at sync sample `sync`.
  OSErr DecodeFrom(const Media& media, MovieFileIO* file, int64_t sample, int64_t sync, bool mayGoOn);
  void Forget();
  // Makes the kept picture of `sample` the current one; false when it is not kept.
  bool TakeKept(int64_t sample);
  // Keeps the decoder's last frame, shown from `displayTime`.
  void Keep(int64_t displayTime);

  // Display-order index over the media's samples, rebuilt when the sample count changes.
  size_t indexedCount_ = 0;
  std::vector<int64_t> decodeTimes_;   // per sample, media units
  std::vector<int64_t> displayTimes_;  // per sample, media units
  std::vector<Shown> displayOrder_;    // by display time
  std::vector<int64_t> syncSamples_;   // ascending

  // The libavcodec decoder and how far it has come: it was given the samples from the sync
  // sample `runStart_` up to (not including) `nextToSend_`, and gave frames up to `lastShown_`.
  std::unique_ptr<AvVideoDecoder> decoder_;
  uint32_t decoderDescription_ = 0;  // 1-based description the decoder is for; 0 = none
  int64_t runStart_ = -1;
  int64_t nextToSend_ = 0;
  int64_t lastShown_ = 0;
  bool anyShown_ = false;
  bool finished_ = false;
  // Frames that came out of the current run before the wanted one, oldest first, together at
  // most kKeptBytes.
  struct Kept {
    int64_t sample;
    HeldFrame frame;
    size_t bytes;
  };
  std::vector<Kept> kept_;
  size_t keptBytes_ = 0;

  std::vector<uint8_t> bytes_;  // the sample being read
  // The current picture: sample `pictureSample_` (-1 = none), held in `picture_` or, for a frame
  // of libavcodec not yet converted (`inDecoder_`), in the decoder's last frame.
  PixelImage picture_;
  int64_t pictureSample_ = -1;
  bool inDecoder_ = false;
};

}  // namespace qtl
