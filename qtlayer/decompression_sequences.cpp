#include "qtlayer/decompression_sequences.h"

#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "qtlayer/codecs/image_compression.h"
#include "qtlayer/core/errors.h"
#include "qtlayer/core/handles.h"
#include "qtlayer/core/sequence_numbers.h"
#include "qtlayer/effect_renderer.h"
#include "qtlayer/imaging/quickdraw.h"
#include "qtlayer/movies/time_bases.h"

namespace qtl {
namespace {

struct DataSource {
  ImageSequenceDataSource id = 0;
  OSType type = 0;
  ImageDescription description{};
  EffectFrame frame;
};

struct Sequence {
  EffectDescription effect;
  GWorldPtr port = nullptr;
  Rect portBounds{};
  OSType portFormat = 0;
  TimeBase timeBase = nullptr;
  std::vector<DataSource> sources;
  EffectRenderer renderer;
};

// Single-threaded, as the whole library: the caller's thread owns these.
std::map<ImageSequence, std::unique_ptr<Sequence>>& Sequences() {
  static std::map<ImageSequence, std::unique_ptr<Sequence>> sequences;
  return sequences;
}

Sequence* SequenceOf(ImageSequence id) noexcept {
  auto& all = Sequences();
  const auto found = all.find(id);
  return found == all.end() ? nullptr : found->second.get();
}

// The data source with this number, and its sequence.
DataSource* SourceOf(ImageSequenceDataSource id, Sequence** owner) noexcept {
  for (auto& [number, sequence] : Sequences())
    for (DataSource& source : sequence->sources)
      if (source.id == id) {
        *owner = sequence.get();
        return &source;
      }
  return nullptr;
}

// The port's pixel map while it is the world the sequence was begun with, at the same size.
QTLPixMap* PortOf(const Sequence& sequence) noexcept {
  QTLPixMap* map = PixMapOf(GetGWorldPixMap(sequence.port));
  if (map == nullptr || map->format != sequence.portFormat ||
      std::memcmp(&map->bounds, &sequence.portBounds, sizeof(Rect)) != 0)
    return nullptr;
  return map;
}

const DataSource* SourceNamed(const Sequence& sequence, OSType type) noexcept {
  for (const DataSource& source : sequence.sources)
    if (source.type == type) return &source;
  return nullptr;
}

// n / d of the effect: within the virtual start and duration when the record has them.
bool Progress(const ICMFrameTimeRecord& time, int64_t* num, int64_t* den) noexcept {
  const TimeRecord value{time.value, time.scale, nullptr};
  if (time.flags & icmFrameTimeHasVirtualStartTimeAndDuration) {
    const TimeRecord start{time.virtualStartTime, time.scale, nullptr};
    *num = TimeRecordValue(value) - TimeRecordValue(start);
    *den = time.virtualDuration;
  } else {
    *num = TimeRecordValue(value);
    *den = time.duration;
  }
  return *den > 0;
}

}  // namespace

OSErr DecompressSequenceBeginS(ImageSequence* seqID, ImageDescriptionHandle desc, Ptr data, int32_t dataSize,
                               CGrafPtr port, GDHandle, const Rect*, MatrixRecordPtr, int16_t, RgnHandle, CodecFlags,
                               CodecQ, DecompressorComponent) noexcept {
  return Guarded(OSErr{memFullErr}, [&]() -> OSErr {
    if (seqID == nullptr) return Fail(paramErr);
    *seqID = 0;
    Handle h = reinterpret_cast<Handle>(desc);
    if (!IsLiveHandle(h) || GetHandleSize(h) < static_cast<Size>(sizeof(ImageDescription))) return Fail(paramErr);
    ImageDescription d;
    std::memcpy(&d, *h, sizeof d);
    if (!IsEffectType(d.cType)) return Fail(noCodecErr);
    auto sequence = std::make_unique<Sequence>();
    if (dataSize < 0 || (dataSize > 0 && data == nullptr) ||
        !ReadEffectDescription(reinterpret_cast<const uint8_t*>(data), static_cast<size_t>(dataSize),
                               &sequence->effect))
      return Fail(codecErr);
    const QTLPixMap* map = PixMapOf(GetGWorldPixMap(port));
    if (map == nullptr || !IsEffectPortFormat(map->format)) return Fail(paramErr);
    sequence->port = port;
    sequence->portBounds = map->bounds;
    sequence->portFormat = map->format;
    const ImageSequence id = NewSequenceNumber();
    Sequences()[id] = std::move(sequence);
    *seqID = id;
    return Succeed();
  });
}

OSErr CDSequenceNewDataSource(ImageSequence seqID, ImageSequenceDataSource* sourceID, OSType sourceType, int32_t,
                              Handle dataDescription, void*, void*) noexcept {
  return Guarded(OSErr{memFullErr}, [&]() -> OSErr {
    if (sourceID == nullptr) return Fail(paramErr);
    *sourceID = 0;
    Sequence* sequence = SequenceOf(seqID);
    if (sequence == nullptr || !IsLiveHandle(dataDescription) ||
        GetHandleSize(dataDescription) < static_cast<Size>(sizeof(ImageDescription)))
      return Fail(paramErr);
    DataSource source;
    source.id = NewSequenceNumber();  // one count with the sequences: no number means both
    source.type = sourceType;
    std::memcpy(&source.description, *dataDescription, sizeof source.description);
    sequence->sources.push_back(std::move(source));
    *sourceID = sequence->sources.back().id;
    return Succeed();
  });
}

OSErr CDSequenceSetSourceData(ImageSequenceDataSource sourceID, void* data, int32_t dataSize) noexcept {
  Sequence* sequence = nullptr;
  DataSource* source = SourceOf(sourceID, &sequence);
  if (source == nullptr) return Fail(paramErr);
  const QTLPixMap* port = PortOf(*sequence);
  if (port == nullptr) return Fail(paramErr);
  return Fail(ConvertEffectSource(source->description, static_cast<const uint8_t*>(data), dataSize, *port,
                                  &source->frame));
}

OSErr CDSequenceSetTimeBase(ImageSequence seqID, TimeBase base) noexcept {
  Sequence* sequence = SequenceOf(seqID);
  if (sequence == nullptr) return Fail(paramErr);
  sequence->timeBase = base;
  return Succeed();
}

OSErr DecompressSequenceFrameWhen(ImageSequence seqID, Ptr data, int32_t dataSize, CodecFlags, CodecFlags* outFlags,
                                  void*, const ICMFrameTimeRecord* frameTime) noexcept {
  if (outFlags != nullptr) *outFlags = 0;
  Sequence* sequence = SequenceOf(seqID);
  int64_t num = 0, den = 0;
  if (sequence == nullptr || frameTime == nullptr || !Progress(*frameTime, &num, &den)) return Fail(paramErr);
  // Each frame may carry the description again (with another wipe, say).
  if (dataSize > 0 && data != nullptr) {
    EffectDescription effect;
    if (!ReadEffectDescription(reinterpret_cast<const uint8_t*>(data), static_cast<size_t>(dataSize), &effect))
      return Fail(codecErr);
    sequence->effect = effect;
  }
  QTLPixMap* port = PortOf(*sequence);
  const DataSource* a = SourceNamed(*sequence, sequence->effect.sources[0]);
  const DataSource* b = SourceNamed(*sequence, sequence->effect.sources[1]);
  if (port == nullptr || a == nullptr || b == nullptr) return Fail(paramErr);
  return Fail(sequence->renderer.Render(sequence->effect, a->frame, b->frame, num, den, *port));
}

// Ends a decompression sequence, or else a compression sequence of that number.
OSErr CDSequenceEnd(ImageSequence seqID) noexcept {
  if (Sequences().erase(seqID) == 0) return EndCompressionSequence(seqID);
  return Succeed();
}

}  // namespace qtl
