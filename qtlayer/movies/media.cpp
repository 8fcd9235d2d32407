#include "qtlayer/movies/media.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "qtlayer/core/errors.h"
#include "qtlayer/core/handles.h"
#include "qtlayer/movies/movie_files.h"
#include "qtlayer/movies/movie_file_layout.h"
#include "qtlayer/movies/movies.h"
#include "qtlayer/movies/objects.h"
#include "qtlayer/movies/sample_descriptions.h"

namespace qtl {
namespace {

constexpr FourCC kMediaHandlerType = MakeFourCC('m', 'h', 'l', 'r');

struct HandlerName {
  OSType mediaType;
  const char* name;
};
constexpr HandlerName kHandlerNames[] = {
    {VideoMediaType, "Video Media Handler"},
    {SoundMediaType, "Sound Media Handler"},
    {TextMediaType, "Text Media Handler"},
};

const char* HandlerNameOf(OSType mediaType) {
  for (const HandlerName& entry : kHandlerNames)
    if (entry.mediaType == mediaType) return entry.name;
  return "Media Handler";
}

qtl::Media& ModelOf(QTLMedia& media) { return media.track->model->media; }
QTLMovie& MovieOfMedia(QTLMedia& media) { return *media.track->movie; }

// The media's samples; the media routines work in decoding times, as the table stores them.
const SampleTable& Samples(QTLMedia& media) { return ModelOf(media).samples; }

// The index (1-based) of a description equal to `bytes`, adding it when it is new.
uint32_t DescriptionIndexFor(qtl::Media& model, std::vector<uint8_t> bytes) {
  for (size_t i = model.descriptions.size(); i > 0; --i)
    if (model.descriptions[i - 1].bytes == bytes) return static_cast<uint32_t>(i);
  SampleDescription description;
  description.dataFormat = GetU32(bytes.data() + 4);
  description.bytes = std::move(bytes);
  model.descriptions.push_back(std::move(description));
  return static_cast<uint32_t>(model.descriptions.size());
}

// Fills descH with description `index` (1-based) in native order.
bool FillDescription(qtl::Media& model, uint32_t index, SampleDescriptionHandle descH) {
  if (index < 1 || index > model.descriptions.size()) return false;
  const std::vector<uint8_t> native = DescriptionToNativeOrder(
      model.handler.componentSubtype, model.descriptions[index - 1].bytes);
  return AssignHandle(reinterpret_cast<Handle>(descH), native.data(), native.size());
}

}  // namespace

::Media NewTrackMedia(::Track theTrack, OSType mediaType, TimeScale timeScale, Handle dataRef,
                      OSType /*dataRefType*/) noexcept {
  QTLTrack* track = TrackOf(theTrack);
  if (track == nullptr) return nullptr;
  // Media data lives in the movie's own file; other data references are not supported.
  if (dataRef != nullptr) {
    SetMoviesError(couldNotResolveDataRef);
    return nullptr;
  }
  if (track->media || timeScale < 0) {
    SetMoviesError(paramErr);
    return nullptr;
  }
  return Guarded<::Media>(nullptr, [&]() -> ::Media {
    auto media = std::make_unique<QTLMedia>();
    media->track = track;
    qtl::Media& model = track->model->media;
    model = qtl::Media{};
    model.timeScale = timeScale > 0 ? static_cast<uint32_t>(timeScale) : track->movie->model.timeScale;
    model.creationTime = model.modificationTime = track->movie->model.modificationTime;
    model.handler.componentType = kMediaHandlerType;
    model.handler.componentSubtype = mediaType;
    model.handler.name = HandlerNameOf(mediaType);
    RegisterMedia(media.get());  // last: nothing is registered when a step above fails
    track->media = std::move(media);
    ++track->editRevision;
    SetMoviesError(noErr);
    return track->media.get();
  });
}

void DisposeTrackMedia(::Media theMedia) noexcept {
  QTLMedia* media = MediaOf(theMedia);
  if (media == nullptr) return;
  QTLTrack& track = *media->track;
  UnregisterMedia(media);
  track.model->media = qtl::Media{};
  track.model->edits.clear();
  ++track.editRevision;
  track.media.reset();
  SetMoviesError(noErr);
}

::Track GetMediaTrack(::Media theMedia) noexcept {
  QTLMedia* media = MediaOf(theMedia);
  if (media == nullptr) return nullptr;
  SetMoviesError(noErr);
  return media->track;
}

TimeScale GetMediaTimeScale(::Media theMedia) noexcept {
  QTLMedia* media = MediaOf(theMedia);
  if (media == nullptr) return 0;
  SetMoviesError(noErr);
  return static_cast<TimeScale>(ModelOf(*media).timeScale);
}

void SetMediaTimeScale(::Media theMedia, TimeScale timeScale) noexcept {
  QTLMedia* media = MediaOf(theMedia);
  if (media == nullptr) return;
  if (timeScale <= 0) {
    SetMoviesError(paramErr);
    return;
  }
  SetMoviesError(noErr);
  ModelOf(*media).timeScale = static_cast<uint32_t>(timeScale);
  ++media->track->editRevision;
}

TimeValue GetMediaDuration(::Media theMedia) noexcept {
  QTLMedia* media = MediaOf(theMedia);
  if (media == nullptr) return 0;
  return Guarded<TimeValue>(0, [&] {
    SetMoviesError(noErr);
    return ClampToInt32(Samples(*media).TotalDuration());
  });
}

void GetMediaHandlerDescription(::Media theMedia, OSType* mediaType, StringPtr creatorName,
                                OSType* creatorManufacturer) noexcept {
  QTLMedia* media = MediaOf(theMedia);
  if (media == nullptr) return;
  SetMoviesError(noErr);
  const Handler& handler = ModelOf(*media).handler;
  if (mediaType != nullptr) *mediaType = handler.componentSubtype;
  if (creatorManufacturer != nullptr) *creatorManufacturer = handler.manufacturer;
  if (creatorName != nullptr) {
    const size_t length = std::min<size_t>(handler.name.size(), 255);
    creatorName[0] = static_cast<unsigned char>(length);
    std::memcpy(creatorName + 1, handler.name.data(), length);
  }
}

OSErr BeginMediaEdits(::Media theMedia) noexcept {
  QTLMedia* media = MediaOf(theMedia);
  if (media == nullptr) return GetMoviesError();
  return Guarded<OSErr>(memFullErr, [&] {
    QTLMovie& movie = MovieOfMedia(*media);
    if (!movie.dataFile) return Fail(dataNotOpenForWrite);
    if (const OSErr err = movie.dataFile->MakeWritable(); err != noErr) return Fail(err);
    media->editing = true;
    return Succeed();
  });
}

OSErr EndMediaEdits(::Media theMedia) noexcept {
  QTLMedia* media = MediaOf(theMedia);
  if (media == nullptr) return GetMoviesError();
  media->editing = false;
  return Succeed();
}

OSErr AddMediaSample(::Media theMedia, Handle dataIn, int32_t inOffset, uint32_t size,
                     TimeValue durationPerSample, SampleDescriptionHandle sampleDescriptionH,
                     int32_t numberOfSamples, int16_t sampleFlags, TimeValue* sampleTime) noexcept {
  QTLMedia* media = MediaOf(theMedia);
  if (media == nullptr) return GetMoviesError();
  if (!media->editing) return Fail(invalidEditState);
  if (!IsLiveHandle(dataIn)) return Fail(nilHandleErr);
  if (inOffset < 0 || numberOfSamples <= 0 || durationPerSample < 0 ||
      size % static_cast<uint32_t>(numberOfSamples) != 0 ||
      int64_t{inOffset} + size > GetHandleSize(dataIn))
    return Fail(paramErr);
  qtl::Media& model = ModelOf(*media);
  const bool hasDescription = sampleDescriptionH != nullptr;
  if (hasDescription && !IsLiveHandle(reinterpret_cast<Handle>(sampleDescriptionH)))
    return Fail(invalidSampleDescription);
  if (!hasDescription && model.samples.empty()) return Fail(invalidSampleDescription);
  return Guarded<OSErr>(memFullErr, [&] {
    uint32_t descriptionIndex = hasDescription ? 0 : model.samples.back().descriptionIndex;
    if (hasDescription) {
      const Size handleSize = GetHandleSize(reinterpret_cast<Handle>(sampleDescriptionH));
      const int32_t declared = handleSize >= 4 ? (*sampleDescriptionH)->descSize : 0;
      if (declared < 16 || declared > handleSize) return Fail(invalidSampleDescription);
      descriptionIndex = DescriptionIndexFor(
          model, DescriptionToFileOrder(model.handler.componentSubtype,
                                        reinterpret_cast<const uint8_t*>(*sampleDescriptionH),
                                        static_cast<size_t>(declared)));
    }
    // Sample numbers are 32 bits in the file's tables; refused before any byte is written.
    if (static_cast<uint64_t>(numberOfSamples) > SampleTable::kMaxSamples - model.samples.size())
      return Fail(memFullErr);
    MovieFileData& file = *MovieOfMedia(*media).dataFile;
    uint64_t offset = 0;
    if (const OSErr err = file.AppendSamples(*dataIn + inOffset, size, offset); err != noErr)
      return Fail(err);
    const int64_t startTime = model.samples.TotalDuration();
    Sample sample;
    sample.fileOffset = offset;
    sample.size = size / static_cast<uint32_t>(numberOfSamples);
    sample.duration = static_cast<uint32_t>(durationPerSample);
    sample.descriptionIndex = descriptionIndex;
    sample.sync = (sampleFlags & mediaSampleNotSync) == 0;
    // Equal samples extend the table's runs: a long sound costs no memory per sample.
    model.samples.Append(sample, static_cast<uint64_t>(numberOfSamples));
    if (sampleTime != nullptr) *sampleTime = ClampToInt32(startTime);
    return Succeed();
  });
}

int32_t GetMediaSampleCount(::Media theMedia) noexcept {
  QTLMedia* media = MediaOf(theMedia);
  if (media == nullptr) return 0;
  SetMoviesError(noErr);
  return ClampToInt32(static_cast<int64_t>(ModelOf(*media).samples.size()));
}

int32_t GetMediaSampleDescriptionCount(::Media theMedia) noexcept {
  QTLMedia* media = MediaOf(theMedia);
  if (media == nullptr) return 0;
  SetMoviesError(noErr);
  return ClampToInt32(static_cast<int64_t>(ModelOf(*media).descriptions.size()));
}

void GetMediaSampleDescription(::Media theMedia, int32_t index, SampleDescriptionHandle descH) noexcept {
  QTLMedia* media = MediaOf(theMedia);
  if (media == nullptr) return;
  if (!IsLiveHandle(reinterpret_cast<Handle>(descH))) {
    SetMoviesError(nilHandleErr);
    return;
  }
  Guarded([&] {
    qtl::Media& model = ModelOf(*media);
    if (index < 1 || static_cast<size_t>(index) > model.descriptions.size()) {
      SetMoviesError(invalidSampleDescIndex);
      return;
    }
    SetMoviesError(FillDescription(model, static_cast<uint32_t>(index), descH) ? noErr : memFullErr);
  });
}

OSErr GetMediaSample(::Media theMedia, Handle dataOut, int32_t maxSizeToGrow, int32_t* size,
                     TimeValue time, TimeValue* sampleTime, TimeValue* durationPerSample,
                     SampleDescriptionHandle sampleDescriptionH, int32_t* sampleDescriptionIndex,
                     int32_t /*maxNumberOfSamples*/, int32_t* numberOfSamples,
                     int16_t* sampleFlags) noexcept {
  QTLMedia* media = MediaOf(theMedia);
  if (media == nullptr) return GetMoviesError();
  if (dataOut != nullptr && !IsLiveHandle(dataOut)) return Fail(nilHandleErr);
  return Guarded<OSErr>(memFullErr, [&] {
    const SampleTable& samples = Samples(*media);
    const int64_t index = samples.SampleAt(time);
    if (index < 0) return Fail(invalidTime);
    qtl::Media& model = ModelOf(*media);
    const Sample sample = samples[static_cast<uint64_t>(index)];
    if (dataOut != nullptr) {
      if (maxSizeToGrow > 0 && sample.size > static_cast<uint32_t>(maxSizeToGrow))
        return Fail(maxSizeToGrowTooSmall);
      if (sample.size > static_cast<uint32_t>(kMaxHandleSize)) return Fail(memFullErr);
      SetHandleSize(dataOut, static_cast<Size>(sample.size));
      if (MemError() != noErr) return Fail(MemError());
      const std::shared_ptr<MovieFileData>& file = MovieOfMedia(*media).dataFile;
      if (!file || !file->IO().Read(sample.fileOffset, *dataOut, sample.size))
        return Fail(dataNotOpenForRead);
    }
    if (sampleDescriptionH != nullptr &&
        !FillDescription(model, sample.descriptionIndex, sampleDescriptionH))
      return Fail(invalidSampleDescription);
    if (size != nullptr) *size = ClampToInt32(sample.size);
    if (sampleTime != nullptr) *sampleTime = ClampToInt32(samples.StartOf(static_cast<uint64_t>(index)));
    if (durationPerSample != nullptr) *durationPerSample = ClampToInt32(sample.duration);
    if (sampleDescriptionIndex != nullptr) *sampleDescriptionIndex = ClampToInt32(sample.descriptionIndex);
    if (numberOfSamples != nullptr) *numberOfSamples = 1;
    if (sampleFlags != nullptr) *sampleFlags = sample.sync ? 0 : mediaSampleNotSync;
    return Succeed();
  });
}

void GetMediaNextInterestingTime(::Media theMedia, int16_t interestingTimeFlags, TimeValue time,
                                 Fixed rate, TimeValue* interestingTime,
                                 TimeValue* interestingDuration) noexcept {
  QTLMedia* media = MediaOf(theMedia);
  if (media == nullptr) return;
  if (rate < 0) {
    SetMoviesError(paramErr);
    return;
  }
  Guarded([&] {
    SetMoviesError(noErr);
    const SampleTable& samples = Samples(*media);
    const bool edgeOK = (interestingTimeFlags & nextTimeEdgeOK) != 0;
    int64_t sample = -1;
    if (interestingTimeFlags & (nextTimeMediaSample | nextTimeStep | nextTimeSyncSample))
      sample = samples.FirstStartingAfter(time, edgeOK);
    if (sample >= 0 && (interestingTimeFlags & nextTimeSyncSample))
      sample = samples.FirstSyncFrom(static_cast<uint64_t>(sample));
    if (sample < 0) return;
    const auto found = static_cast<uint64_t>(sample);
    if (interestingTime != nullptr) *interestingTime = ClampToInt32(samples.StartOf(found));
    if (interestingDuration != nullptr) *interestingDuration = ClampToInt32(samples.DurationOf(found));
  });
}

void MediaTimeToSampleNum(::Media theMedia, TimeValue time, int32_t* sampleNum,
                          TimeValue* sampleTime, TimeValue* sampleDuration) noexcept {
  QTLMedia* media = MediaOf(theMedia);
  if (media == nullptr) return;
  Guarded([&] {
    const SampleTable& samples = Samples(*media);
    const int64_t index = samples.SampleAt(time);
    if (index < 0) {
      SetMoviesError(invalidTime);
      return;
    }
    SetMoviesError(noErr);
    const auto found = static_cast<uint64_t>(index);
    if (sampleNum != nullptr) *sampleNum = ClampToInt32(index + 1);
    if (sampleTime != nullptr) *sampleTime = ClampToInt32(samples.StartOf(found));
    if (sampleDuration != nullptr) *sampleDuration = ClampToInt32(samples.DurationOf(found));
  });
}

void SampleNumToMediaTime(::Media theMedia, int32_t logicalSampleNum, TimeValue* sampleTime,
                          TimeValue* sampleDuration) noexcept {
  QTLMedia* media = MediaOf(theMedia);
  if (media == nullptr) return;
  Guarded([&] {
    const SampleTable& samples = Samples(*media);
    if (logicalSampleNum < 1 || static_cast<uint64_t>(logicalSampleNum) > samples.size()) {
      SetMoviesError(invalidSampleNum);
      return;
    }
    SetMoviesError(noErr);
    const auto index = static_cast<uint64_t>(logicalSampleNum - 1);
    if (sampleTime != nullptr) *sampleTime = ClampToInt32(samples.StartOf(index));
    if (sampleDuration != nullptr) *sampleDuration = ClampToInt32(samples.DurationOf(index));
  });
}

int32_t GetMediaDataSize(::Media theMedia, TimeValue startTime, TimeValue duration) noexcept {
  QTLMedia* media = MediaOf(theMedia);
  if (media == nullptr) return 0;
  return Guarded<int32_t>(0, [&] {
    SetMoviesError(noErr);
    if (duration <= 0) return 0;
    return ClampToInt32(Samples(*media).BytesBetween(startTime, int64_t{startTime} + duration));
  });
}

}  // namespace qtl
