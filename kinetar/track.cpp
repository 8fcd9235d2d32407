#include "kinetar/track.h"

#include "host/references.h"
#include "kinetar/editable_movie.h"
#include "kinetar/quicktime.h"

namespace kinetar {

namespace {

constexpr Fixed kNormalRate = 0x10000;

// Moves the owning movie's cursor to the track's next interesting time after `start`. When
// the media library finds none it writes nothing, so the preset movie duration stands and the
// movie reads EOF; an error also leaves the movie at its end.
void Search(xolm::ObjectRef self, int16_t flags, bool fromCurrentTime) {
  const TrackData& track = TrackDataOf(self);
  // A QTTrack the host made without the Track method has no movie to move.
  if (track.owner == nullptr) return;
  EditableMovieData& movie = MovieData(track.owner);
  TimeValue answer = qt::GetMovieDuration(movie.movie);
  const TimeValue start = fromCurrentTime ? movie.currentTime : 0;
  qt::GetTrackNextInterestingTime(track.track, flags, start, kNormalRate, &answer, nullptr);
  movie.currentTime = qt::GetMoviesError() != noErr ? qt::GetMovieDuration(movie.movie) : answer;
}

Media MediaOf(xolm::ObjectRef self) { return qt::GetTrackMedia(TrackDataOf(self).track); }

}  // namespace

xolm::ObjectRef MovieTrack(xolm::ObjectRef movie, int32_t index) noexcept {
  const Track found = qt::GetMovieIndTrack(MovieData(movie).movie, index);
  if (found == nullptr) return nullptr;
  xolm::ObjectRef object = xolm::host::PluginNewInstance("QTTrack");
  if (object == nullptr) return nullptr;
  TrackData& data = TrackDataOf(object);
  data.track = found;
  xolm::Keep(data.owner, movie);
  return object;
}

void DestroyTrack(xolm::ObjectRef self) noexcept { xolm::Drop(TrackDataOf(self).owner); }

double TrackDuration(xolm::ObjectRef self) noexcept {
  const Track track = TrackDataOf(self).track;
  const TimeScale scale = qt::GetMovieTimeScale(qt::GetTrackMovie(track));
  // A track without a movie time scale (or without a movie) has no length in seconds.
  if (scale == 0) return 0.0;
  return static_cast<double>(qt::GetTrackDuration(track)) / scale;
}

bool TrackEnabled(xolm::ObjectRef self) noexcept {
  return qt::GetTrackEnabled(TrackDataOf(self).track) != 0;
}

void SetTrackEnabled(xolm::ObjectRef self, int32_t, int32_t enabled) noexcept {
  qt::SetTrackEnabled(TrackDataOf(self).track, enabled != 0 ? 1 : 0);
}

// Four characters, first character first; four spaces when the library reports no type.
xolm::StringRef TrackMediaType(xolm::ObjectRef self) noexcept {
  OSType type = 0x20202020u;
  qt::GetMediaHandlerDescription(MediaOf(self), &type, nullptr, nullptr);
  return StringFromFourCharCode(type);
}

int32_t TrackOffset(xolm::ObjectRef self) noexcept {
  return qt::GetTrackOffset(TrackDataOf(self).track);
}

void SetTrackOffset(xolm::ObjectRef self, int32_t, int32_t offset) noexcept {
  qt::SetTrackOffset(TrackDataOf(self).track, offset);
}

int32_t TrackTimeScale(xolm::ObjectRef self) noexcept { return qt::GetMediaTimeScale(MediaOf(self)); }

void SetTrackTimeScale(xolm::ObjectRef self, int32_t, int32_t scale) noexcept {
  qt::SetMediaTimeScale(MediaOf(self), scale);
}

int32_t TrackTimeDuration(xolm::ObjectRef self) noexcept {
  return qt::GetMediaDuration(MediaOf(self));
}

int32_t TrackID(xolm::ObjectRef self) noexcept { return qt::GetTrackID(TrackDataOf(self).track); }

void FindFirstSample(xolm::ObjectRef self) noexcept {
  Search(self, nextTimeMediaSample | nextTimeEdgeOK, false);
}

void FindNextSample(xolm::ObjectRef self) noexcept {
  Search(self, HasQT21 ? nextTimeStep : nextTimeMediaSample, true);
}

void FindFirstKeyFrame(xolm::ObjectRef self) noexcept {
  Search(self, nextTimeSyncSample | nextTimeEdgeOK, false);
}

void FindNextKeyFrame(xolm::ObjectRef self) noexcept { Search(self, nextTimeSyncSample, true); }

int32_t TrackDataSize(xolm::ObjectRef self, int32_t startTime, int32_t durationTime) noexcept {
  return qt::GetTrackDataSize(TrackDataOf(self).track, startTime, durationTime);
}

}  // namespace kinetar
