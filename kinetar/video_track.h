// QTVideoTrack: a new video track of an EditableMovie (made by its NewVideoTrack method), filled
// picture by picture. Each picture is drawn into a frame world of the track's size and
// compressed, with default settings or with those the user picked in the standard compression
// dialog, into one sample of the track's media; the media goes into the track when the object
// is destroyed. The QTTrack part (the track and its locked movie) is the superclass's area.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/records.h"
#include "host/values.h"
#include "qtlayer/dispatch.h"

namespace kinetar {

extern xolm::ClassRecord kVideoTrackClass;

// The registered data size; the fields below take the first 56 bytes of it.
inline constexpr int32_t kVideoTrackDataSize = 68;

struct VideoTrackData {
  uint8_t mediaOpen;         // 1: media edits are open on the track's media
  uint8_t settingsReady;     // 1: the default settings below are filled
  int16_t depth;             // default path: depth of the frame world and the frames
  uint32_t spatialQuality;   // default path
  uint32_t temporalQuality;  // default path
  OSType codecType;          // default path
  CompressorComponent codec; // default path; null: any compressor of the type
  int32_t keyFrameRate;      // default path
  ComponentInstance dialogSettings;  // the dialog component holding the user's choices, or nil
  uint8_t buffersReady;      // 1: frame world, compressed-data buffer and description exist
  int32_t maxCompressedSize; // bytes of compressedData
  Handle compressedData;     // default path: receives one compressed frame
  GWorldPtr frameWorld;      // the world each picture is drawn into
  ImageSequence sequence;    // default path: the running sequence; 0 when none
  ImageDescriptionHandle imageDescription;  // of the frames being compressed
  uint8_t sequencePending;   // 1: the next frame begins a new sequence
};
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(offsetof(VideoTrackData, mediaOpen) == 0);
static_assert(offsetof(VideoTrackData, settingsReady) == 1);
static_assert(offsetof(VideoTrackData, depth) == 2);
static_assert(offsetof(VideoTrackData, spatialQuality) == 4);
static_assert(offsetof(VideoTrackData, temporalQuality) == 8);
static_assert(offsetof(VideoTrackData, codecType) == 12);
static_assert(offsetof(VideoTrackData, codec) == 16);
static_assert(offsetof(VideoTrackData, keyFrameRate) == 20);
static_assert(offsetof(VideoTrackData, dialogSettings) == 24);
static_assert(offsetof(VideoTrackData, buffersReady) == 28);
static_assert(offsetof(VideoTrackData, maxCompressedSize) == 32);
static_assert(offsetof(VideoTrackData, compressedData) == 36);
static_assert(offsetof(VideoTrackData, frameWorld) == 40);
static_assert(offsetof(VideoTrackData, sequence) == 44);
static_assert(offsetof(VideoTrackData, imageDescription) == 48);
static_assert(offsetof(VideoTrackData, sequencePending) == 52);
static_assert(sizeof(VideoTrackData) == 56 && sizeof(VideoTrackData) <= kVideoTrackDataSize);
#endif

inline VideoTrackData& VideoTrackDataOf(xolm::ObjectRef self) {
  return xolm::DataOf<VideoTrackData>(self, kVideoTrackClass);
}

// EditableMovie method "NewVideoTrack(width as integer, height as integer, timeScale as integer)
// As QTVideoTrack".
xolm::ObjectRef NewVideoTrack(xolm::ObjectRef movie, int32_t width, int32_t height,
                              int32_t timeScale) noexcept;

// "AppendPicture(pic As Picture)".
void AppendPicture(xolm::ObjectRef self, xolm::ObjectRef picture) noexcept;
// "SelectCompressionSettings As Boolean".
bool SelectCompressionSettings(xolm::ObjectRef self) noexcept;
void DestroyVideoTrack(xolm::ObjectRef self) noexcept;

}  // namespace kinetar
