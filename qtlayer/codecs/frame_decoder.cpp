#include "qtlayer/codecs/frame_decoder.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "qtlayer/codecs/av_video_decoder.h"
#include "qtlayer/codecs/image_codecs.h"
#include "qtlayer/movies/movie_file_io.h"

namespace qtl {
namespace {

constexpr FourCC kRaw = MakeFourCC('r', 'a', 'w', ' ');
constexpr FourCC kPng = MakeFourCC('p', 'n', 'g', ' ');
constexpr FourCC kJpeg = MakeFourCC('j', 'p', 'e', 'g');
// A sample larger than this is not read: no picture the library holds needs it.
constexpr uint32_t kMaxSampleBytes = 256u << 20;
// At most this many bytes of decoded frames passed on the way to a wanted one are kept: for 4:2:0
// frames, a group of 290 pictures of 640 x 480, or 40 of 1920 x 1080.
constexpr size_t kKeptBytes = 128u << 20;

uint16_t BigU16At(const std::vector<uint8_t>& bytes, size_t at) {
  return at + 2 <= bytes.size() ? static_cast<uint16_t>((bytes[at] << 8) | bytes[at + 1]) : 0;
}

const SampleDescription* DescriptionOf(const Media& media, const Sample& sample) {
  const uint32_t index = sample.descriptionIndex;
  return index >= 1 && index <= media.descriptions.size() ? &media.descriptions[index - 1] : nullptr;
}

bool IsOwnCodec(FourCC format) { return format == kRaw || format == kPng || format == kJpeg; }

}  // namespace

FrameDecoder::FrameDecoder() = default;
FrameDecoder::~FrameDecoder() = default;

void FrameDecoder::Index(const Media& media) {
  if (indexedCount_ == media.samples.size() && !displayOrder_.empty()) return;
  Forget();
  const size_t count = media.samples.size();
  decodeTimes_.resize(count);
  displayTimes_.resize(count);
  displayOrder_.resize(count);
  syncSamples_.clear();
  int64_t decodeTime = 0;
  for (size_t i = 0; i < count; ++i) {
    const Sample& sample = media.samples[i];
    decodeTimes_[i] = decodeTime;
    displayTimes_[i] = decodeTime + sample.compositionOffset;
    displayOrder_[i] = {displayTimes_[i], static_cast<int64_t>(i)};
    if (sample.sync) syncSamples_.push_back(static_cast<int64_t>(i));
    decodeTime += sample.duration;
  }
  std::stable_sort(displayOrder_.begin(), displayOrder_.end(),
                   [](const Shown& a, const Shown& b) { return a.displayTime < b.displayTime; });
  indexedCount_ = count;
}

void FrameDecoder::Forget() {
  kept_.clear();
  keptBytes_ = 0;
  decoder_.reset();
  decoderDescription_ = 0;
  runStart_ = -1;
  pictureSample_ = -1;
  inDecoder_ = false;
}

int64_t FrameDecoder::SampleShownAt(const Media& media, int64_t time) {
  Index(media);
  // Past the last picture's own duration it stays shown for as long as the track shows the media
  // (a variable-rate writer may give the last sample less time than the track).
  if (displayOrder_.empty() || time < 0) return -1;
  auto it = std::upper_bound(displayOrder_.begin(), displayOrder_.end(), time,
                             [](int64_t t, const Shown& shown) { return t < shown.displayTime; });
  // Before the first display time (composition offsets without an edit list to hide them) the
  // first picture shows.
  if (it != displayOrder_.begin()) --it;
  return it->sample;
}

bool FrameDecoder::ReadSample(const Media& media, MovieFileIO* file, int64_t sample) {
  const Sample& entry = media.samples[static_cast<size_t>(sample)];
  if (file == nullptr || entry.size > kMaxSampleBytes) return false;
  bytes_.resize(entry.size);
  return entry.size == 0 || file->Read(entry.fileOffset, bytes_.data(), entry.size);
}

OSErr FrameDecoder::Decode(const Media& media, MovieFileIO* file, int64_t sample) {
  Index(media);
  if (sample < 0 || static_cast<size_t>(sample) >= media.samples.size()) return invalidTime;
  if (sample == pictureSample_) return noErr;
  const SampleDescription* description = DescriptionOf(media, media.samples[static_cast<size_t>(sample)]);
  if (description == nullptr) return invalidSampleDescription;
  if (IsOwnCodec(description->dataFormat)) {
    if (!ReadSample(media, file, sample)) return dataNotOpenForRead;
    return DecodeOwn(media, sample);
  }
  if (TakeKept(sample)) return noErr;
  return DecodeThroughLibrary(media, file, sample);
}

bool FrameDecoder::TakeKept(int64_t sample) {
  const auto it = std::find_if(kept_.begin(), kept_.end(), [&](const Kept& k) { return k.sample == sample; });
  if (it == kept_.end()) return false;
  picture_.width = it->frame.Width();
  picture_.height = it->frame.Height();
  picture_.pixels.resize(picture_.RowBytes() * static_cast<size_t>(picture_.height));
  if (!decoder_->ConvertTo(it->frame, picture_.pixels.data(), picture_.RowBytes(), PixelOrder::argb)) return false;
  pictureSample_ = sample;
  inDecoder_ = false;
  return true;
}

void FrameDecoder::Keep(int64_t displayTime) {
  // The sample that shows from this display time; none when the decoder made the time up. A
  // leading picture of an open group, shown before the run's sync sample, may lack its references.
  const auto it = std::lower_bound(displayOrder_.begin(), displayOrder_.end(), displayTime,
                                   [](const Shown& shown, int64_t t) { return shown.displayTime < t; });
  if (it == displayOrder_.end() || it->displayTime != displayTime ||
      displayTime < displayTimes_[static_cast<size_t>(runStart_)])
    return;
  std::optional<HeldFrame> held;
  if (!IsAcceptableImageSize(decoder_->Width(), decoder_->Height()) || !decoder_->Hold(held)) return;
  const size_t bytes = held->Bytes();
  if (bytes > kKeptBytes) return;
  // The oldest go first: a walk backward asks for the latest ones first.
  while (!kept_.empty() && keptBytes_ + bytes > kKeptBytes) {
    keptBytes_ -= kept_.front().bytes;
    kept_.erase(kept_.begin());
  }
  keptBytes_ += bytes;
  kept_.push_back({it->sample, std::move(*held), bytes});
}

int32_t FrameDecoder::Width() const { return inDecoder_ ? decoder_->Width() : picture_.width; }
int32_t FrameDecoder::Height() const { return inDecoder_ ? decoder_->Height() : picture_.height; }

bool FrameDecoder::CopyTo(uint8_t* pixels, size_t rowBytes, PixelOrder order) {
  if (pictureSample_ < 0) return false;
  if (inDecoder_) return decoder_->ConvertTo(pixels, rowBytes, order);
  for (int32_t y = 0; y < picture_.height; ++y) {
    uint8_t* row = pixels + static_cast<size_t>(y) * rowBytes;
    if (order == PixelOrder::bgra) ArgbRowToBgra(picture_.Row(y), row, picture_.width);
    else std::memcpy(row, picture_.Row(y), picture_.RowBytes());
  }
  return true;
}

const PixelImage* FrameDecoder::Image() {
  if (pictureSample_ < 0) return nullptr;
  if (inDecoder_) {
    picture_.width = decoder_->Width();
    picture_.height = decoder_->Height();
    if (!IsAcceptableImageSize(picture_.width, picture_.height)) return nullptr;
    picture_.pixels.resize(picture_.RowBytes() * static_cast<size_t>(picture_.height));
    if (!decoder_->ConvertTo(picture_.pixels.data(), picture_.RowBytes(), PixelOrder::argb)) return nullptr;
    inDecoder_ = false;
  }
  return &picture_;
}

OSErr FrameDecoder::DecodeOwn(const Media& media, int64_t sample) {
  const Sample& entry = media.samples[static_cast<size_t>(sample)];
  const SampleDescription& description = *DescriptionOf(media, entry);
  pictureSample_ = -1;
  inDecoder_ = false;
  bool ok = false;
  switch (description.dataFormat) {
    case kRaw:
      ok = DecodeRawPixels(bytes_.data(), bytes_.size(), BigU16At(description.bytes, 32),
                           BigU16At(description.bytes, 34), BigU16At(description.bytes, 82), picture_);
      break;
    case kPng: ok = DecodePng(bytes_.data(), bytes_.size(), picture_); break;
    case kJpeg: ok = DecodeJpeg(bytes_.data(), bytes_.size(), picture_); break;
  }
  if (!ok) return codecErr;
  // Frames are drawn as they are, without alpha.
  if (description.dataFormat != kJpeg)
    for (size_t at = 0; at < picture_.pixels.size(); at += 4) picture_.pixels[at] = 0xFF;
  pictureSample_ = sample;
  return noErr;
}

OSErr FrameDecoder::DecodeThroughLibrary(const Media& media, MovieFileIO* file, int64_t sample) {
  const int64_t wanted = displayTimes_[static_cast<size_t>(sample)];
  // start - 1: the last sync sample at or before the wanted one in decoding order.
  auto start = std::upper_bound(syncSamples_.begin(), syncSamples_.end(), sample);
  // A sample shown before its sync sample (a leading picture of an open group) may refer to the
  // group before: decoding starts one sync sample earlier then.
  if (start != syncSamples_.begin() && displayTimes_[static_cast<size_t>(*(start - 1))] > wanted &&
      start - 1 != syncSamples_.begin())
    --start;
  // Without a sync sample before it, decoding starts at the first sample.
  const int64_t sync = start == syncSamples_.begin() ? 0 : *(start - 1);
  const OSErr err = DecodeFrom(media, file, sample, sync, true);
  // A group that does not decode from its sync sample alone (one that only marks a recovery
  // point) gets one more start, at the sync sample before.
  if (err == codecErr && start - syncSamples_.begin() >= 2)
    return DecodeFrom(media, file, sample, *(start - 2), false);
  return err;
}

OSErr FrameDecoder::DecodeFrom(const Media& media, MovieFileIO* file, int64_t sample, int64_t sync,
                               bool mayGoOn) {
  const uint32_t description = media.samples[static_cast<size_t>(sample)].descriptionIndex;
  const int64_t wanted = displayTimes_[static_cast<size_t>(sample)];
  // The decoder moves on (or is replaced): its last frame is no longer the current picture.
  pictureSample_ = -1;
  inDecoder_ = false;

  // Go on from where the decoder stands when the wanted sample lies ahead in its run and its
  // frame has not come out yet; start again at the sync sample otherwise.
  const bool goOn = mayGoOn && decoder_ && decoderDescription_ == description && !finished_ &&
                    runStart_ >= 0 && runStart_ <= sync && sync <= nextToSend_ &&
                    (!anyShown_ || wanted > lastShown_);
  if (!goOn) {
    // A new run keeps the frames of its own group.
    kept_.clear();
    keptBytes_ = 0;
    if (!decoder_ || decoderDescription_ != description) {
      decoder_ = AvVideoDecoder::Open(media.descriptions[description - 1].bytes);
      decoderDescription_ = decoder_ ? description : 0;
      if (!decoder_) return noCodecErr;
    } else {
      decoder_->Restart();
    }
    runStart_ = nextToSend_ = sync;
    anyShown_ = finished_ = false;
  }
  for (;;) {
    int64_t shown = 0;
    switch (decoder_->Receive(shown)) {
      case AvVideoDecoder::Result::frame:
        lastShown_ = shown;
        anyShown_ = true;
        if (shown < wanted) {
          Keep(shown);
          break;
        }
        if (shown > wanted || !IsAcceptableImageSize(decoder_->Width(), decoder_->Height())) return codecErr;
        pictureSample_ = sample;
        inDecoder_ = true;
        return noErr;
      case AvVideoDecoder::Result::corrupt:
        // A damaged frame: the wanted one, or one before it that later ones may not need.
        lastShown_ = shown;
        anyShown_ = true;
        if (shown >= wanted) return codecErr;
        break;
      case AvVideoDecoder::Result::failed:
        runStart_ = -1;
        return codecErr;
      case AvVideoDecoder::Result::finished:
        finished_ = true;
        return codecErr;
      case AvVideoDecoder::Result::needInput: {
        const auto next = static_cast<size_t>(nextToSend_);
        if (next >= media.samples.size() || media.samples[next].descriptionIndex != description) {
          decoder_->Drain();
          break;
        }
        if (!ReadSample(media, file, nextToSend_)) {
          runStart_ = -1;
          return dataNotOpenForRead;
        }
        ++nextToSend_;
        if (!decoder_->Send(bytes_.data(), bytes_.size(), displayTimes_[next], decodeTimes_[next],
                            media.samples[next].sync)) {
          runStart_ = -1;
          return codecErr;
        }
        break;
      }
    }
  }
}

}  // namespace qtl
