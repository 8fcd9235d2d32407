#include "kinetar/video_track.h"

#include "host/references.h"
#include "kinetar/editable_movie.h"
#include "kinetar/picture_conversion.h"
#include "kinetar/quicktime.h"
#include "kinetar/track.h"

namespace kinetar {
namespace {

constexpr OSType kRawCodec = 0x72617720;       // 'raw '
constexpr OSType kImageSubType = 0x696D6167;   // 'imag'
constexpr int16_t kDefaultDepth = 16;
constexpr uint32_t kNormalQuality = 512;
constexpr int32_t kDefaultKeyFrameRate = 16;
constexpr CodecFlags kUpdatePreviousFlags = 0x40;  // codecFlagUpdatePrevious
constexpr Fixed kNormalRate = 0x10000;

// The frame rectangle: the integer parts of the track's 16.16 dimensions.
Rect FrameRect(Track track) {
  Fixed width = 0, height = 0;
  qt::GetTrackDimensions(track, &width, &height);
  Rect frame{};
  qt::SetRect(&frame, 0, 0, static_cast<int16_t>(width >> 16), static_cast<int16_t>(height >> 16));
  return frame;
}

// A world of the frame, retried once from temporary memory.
bool MakeFrameWorld(VideoTrackData& v, int16_t depth, const Rect& frame) {
  if (qt::NewGWorld(&v.frameWorld, depth, &frame, nullptr, nullptr, 0) != noErr &&
      qt::NewGWorld(&v.frameWorld, depth, &frame, nullptr, nullptr, useTempMem) != noErr)
    v.frameWorld = nullptr;
  return v.frameWorld != nullptr;
}

void FillDefaultSettings(VideoTrackData& v) {
  v.depth = kDefaultDepth;
  v.spatialQuality = kNormalQuality;
  v.temporalQuality = 0;
  v.codecType = kRawCodec;
  v.codec = nullptr;
  v.keyFrameRate = kDefaultKeyFrameRate;
  v.settingsReady = 1;
}

// The frame world and the compression state for the next frame; false when they cannot be made.
bool PrepareCompression(VideoTrackData& v, const Rect& frame) {
  if (v.dialogSettings != nullptr) {
    if (v.sequencePending == 0) return v.frameWorld != nullptr;
    SCSpatialSettings spatial{};
    qt::SCGetInfo(v.dialogSettings, scSpatialSettingsType, &spatial);
    return MakeFrameWorld(v, spatial.depth != 0 ? spatial.depth : kDefaultDepth, frame);
  }
  if (v.settingsReady == 0) FillDefaultSettings(v);
  if (v.buffersReady == 1) return true;
  if (!MakeFrameWorld(v, v.depth, frame)) return false;
  v.buffersReady = 1;  // from here on EndCompression frees what was made
  v.sequencePending = 1;
  if (qt::GetMaxCompressionSize(qt::GetGWorldPixMap(v.frameWorld), &frame, v.depth,
                                v.spatialQuality, v.codecType, v.codec, &v.maxCompressedSize) != noErr)
    return false;
  v.compressedData = qt::NewHandle(v.maxCompressedSize);
  v.imageDescription = reinterpret_cast<ImageDescriptionHandle>(qt::NewHandle(sizeof(ImageDescription)));
  return v.compressedData != nullptr && v.imageDescription != nullptr;
}

// One compressed frame of the world's pixels: its data handle, size and sample flags (the
// compressor's report of whether it is a key frame).
struct CompressedFrame {
  Handle data = nullptr;
  int32_t size = 0;
  int16_t flags = 0;
};

bool CompressFrame(VideoTrackData& v, PixMapHandle pixels, const Rect& frame, CompressedFrame& out) {
  if (v.dialogSettings != nullptr) {
    if (v.sequencePending == 1) {
      if (qt::SCCompressSequenceBegin(v.dialogSettings, pixels, &frame, &v.imageDescription) != noErr)
        return false;
      v.sequencePending = 0;
    }
    return qt::SCCompressSequenceFrame(v.dialogSettings, pixels, &frame, &out.data, &out.size,
                                       &out.flags) == noErr;
  }
  if (v.sequencePending == 1) {
    if (qt::CompressSequenceBegin(&v.sequence, pixels, nullptr, &frame, nullptr, v.depth,
                                  v.codecType, v.codec, v.spatialQuality, v.temporalQuality,
                                  v.keyFrameRate, nullptr, kUpdatePreviousFlags,
                                  v.imageDescription) != noErr)
      return false;
    v.sequencePending = 0;
  }
  uint8_t similarity = 0;
  qt::HLock(v.compressedData);
  const OSErr err = qt::CompressSequenceFrame(v.sequence, pixels, &frame, kUpdatePreviousFlags,
                                              *v.compressedData, &out.size, &similarity, nullptr);
  qt::HUnlock(v.compressedData);
  out.data = v.compressedData;
  // A similarity of 0 marks a key frame; every other frame depends on those before it.
  out.flags = similarity == 0 ? 0 : mediaSampleNotSync;
  return err == noErr;
}

// Ends whatever compression runs and frees what belongs to it.
void EndCompression(VideoTrackData& v) {
  if (v.dialogSettings != nullptr) {
    if (v.sequencePending == 0) qt::SCCompressSequenceEnd(v.dialogSettings);
    v.sequencePending = 1;
    v.imageDescription = nullptr;  // the component's, gone with its sequence
    if (v.frameWorld != nullptr) qt::DisposeGWorld(v.frameWorld);
    v.frameWorld = nullptr;
    return;
  }
  if (v.sequence != 0) qt::CDSequenceEnd(v.sequence);
  v.sequence = 0;
  if (v.buffersReady == 1) {
    if (v.imageDescription != nullptr) qt::DisposeHandle(reinterpret_cast<Handle>(v.imageDescription));
    if (v.compressedData != nullptr) qt::DisposeHandle(v.compressedData);
    if (v.frameWorld != nullptr) qt::DisposeGWorld(v.frameWorld);
    v.imageDescription = nullptr;
    v.compressedData = nullptr;
    v.frameWorld = nullptr;
    v.maxCompressedSize = 0;
    v.buffersReady = 0;
  }
}

}  // namespace

xolm::ObjectRef NewVideoTrack(xolm::ObjectRef movie, int32_t width, int32_t height,
                              int32_t timeScale) noexcept {
  // 16.16 fixed point, wrapping as the 32-bit product does rather than overflowing.
  const auto fixed = [](int32_t v) { return static_cast<Fixed>(static_cast<uint32_t>(v) << 16); };
  const Track track = qt::NewMovieTrack(MovieData(movie).movie, fixed(width), fixed(height), 0);
  if (track == nullptr) return nullptr;
  const Media media = qt::NewTrackMedia(track, VideoMediaType, timeScale, nullptr, 0);
  if (media == nullptr) return nullptr;
  qt::BeginMediaEdits(media);
  xolm::ObjectRef object = xolm::host::PluginNewInstance("QTVideoTrack");
  if (object == nullptr) return nullptr;
  TrackData& trackPart = TrackDataOf(object);
  trackPart.track = track;
  xolm::Keep(trackPart.owner, movie);
  VideoTrackDataOf(object).mediaOpen = 1;
  return object;
}

// A frame that cannot be drawn or compressed is not added, and compression is ended so that
// nothing stays allocated for it; the next picture starts afresh.
void AppendPicture(xolm::ObjectRef self, xolm::ObjectRef picture) noexcept {
  const Track track = TrackDataOf(self).track;
  // An object the host made by itself has no track to fill.
  if (track == nullptr) return;
  VideoTrackData& v = VideoTrackDataOf(self);
  const Media media = qt::GetTrackMedia(track);
  const Rect frame = FrameRect(track);
  if (!PrepareCompression(v, frame)) {
    EndCompression(v);
    return;
  }
  const PixMapHandle pixels = qt::GetGWorldPixMap(v.frameWorld);
  qt::LockPixels(pixels);
  CGrafPtr savedPort = nullptr;
  GDHandle savedDevice = nullptr;
  qt::GetGWorld(&savedPort, &savedDevice);
  qt::SetGWorld(v.frameWorld, nullptr);
  qt::EraseRect(&frame);
  if (picture != nullptr) DrawHostPicture(picture, frame);
  CompressedFrame compressed;
  const bool ok = CompressFrame(v, pixels, frame, compressed);
  qt::SetGWorld(savedPort, savedDevice);
  qt::UnlockPixels(pixels);
  if (!ok) {
    EndCompression(v);
    return;
  }
  qt::AddMediaSample(media, compressed.data, 0, static_cast<uint32_t>(compressed.size), 1,
                     reinterpret_cast<SampleDescriptionHandle>(v.imageDescription), 1,
                     compressed.flags, nullptr);
}

bool SelectCompressionSettings(xolm::ObjectRef self) noexcept {
  VideoTrackData& v = VideoTrackDataOf(self);
  EndCompression(v);
  if (v.dialogSettings == nullptr)
    v.dialogSettings = qt::OpenDefaultComponent(StandardCompressionType, kImageSubType);
  if (v.dialogSettings == nullptr) return false;
  const ComponentResult result = qt::SCRequestSequenceSettings(v.dialogSettings);
  if (result < 0 || result == scUserCancelled) {
    qt::CloseComponent(v.dialogSettings);
    v.dialogSettings = nullptr;
    return false;
  }
  v.sequencePending = 1;
  return true;
}

void DestroyVideoTrack(xolm::ObjectRef self) noexcept {
  const Track track = TrackDataOf(self).track;
  VideoTrackData& v = VideoTrackDataOf(self);
  const Media media = qt::GetTrackMedia(track);
  EndCompression(v);
  if (v.dialogSettings != nullptr) qt::CloseComponent(v.dialogSettings);
  v.dialogSettings = nullptr;
  if (v.mediaOpen == 1) {
    const TimeValue duration = qt::GetMediaDuration(media);
    if (duration > 0) qt::InsertMediaIntoTrack(track, -1, 0, duration, kNormalRate);
    qt::EndMediaEdits(media);
    v.mediaOpen = 0;
  }
}

}  // namespace kinetar
