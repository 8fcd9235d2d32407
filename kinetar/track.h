// QTTrack: one track of an EditableMovie. It keeps the movie object alive, and its sample and
// key-frame searches move the movie's own cursor (currentTime), which every track object of
// that movie shares.
#pragma once

#include <cstdint>

#include "host/records.h"
#include "host/values.h"
#include "qtlayer/dispatch.h"

namespace kinetar {

extern xolm::ClassRecord kTrackClass;

struct TrackData {
  Track track;
  xolm::ObjectRef owner;  // the EditableMovie the track came from; locked while this lives
};
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(TrackData) == 8);
#endif

inline TrackData& TrackDataOf(xolm::ObjectRef self) {
  return xolm::DataOf<TrackData>(self, kTrackClass);
}

// EditableMovie method "Track(index as integer) As QTTrack".
xolm::ObjectRef MovieTrack(xolm::ObjectRef movie, int32_t index) noexcept;
void DestroyTrack(xolm::ObjectRef self) noexcept;

double TrackDuration(xolm::ObjectRef self) noexcept;
bool TrackEnabled(xolm::ObjectRef self) noexcept;
void SetTrackEnabled(xolm::ObjectRef self, int32_t param, int32_t enabled) noexcept;
xolm::StringRef TrackMediaType(xolm::ObjectRef self) noexcept;
int32_t TrackOffset(xolm::ObjectRef self) noexcept;
void SetTrackOffset(xolm::ObjectRef self, int32_t param, int32_t offset) noexcept;
int32_t TrackTimeScale(xolm::ObjectRef self) noexcept;
void SetTrackTimeScale(xolm::ObjectRef self, int32_t param, int32_t scale) noexcept;
int32_t TrackTimeDuration(xolm::ObjectRef self) noexcept;
int32_t TrackID(xolm::ObjectRef self) noexcept;

void FindFirstSample(xolm::ObjectRef self) noexcept;
void FindNextSample(xolm::ObjectRef self) noexcept;
void FindFirstKeyFrame(xolm::ObjectRef self) noexcept;
void FindNextKeyFrame(xolm::ObjectRef self) noexcept;
int32_t TrackDataSize(xolm::ObjectRef self, int32_t startTime, int32_t durationTime) noexcept;

}  // namespace kinetar
