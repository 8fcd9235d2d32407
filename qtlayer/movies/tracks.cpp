#include "qtlayer/movies/tracks.h"

#include <algorithm>

#include "qtlayer/movies/edit_lists.h"
#include "qtlayer/core/errors.h"
#include "qtlayer/movies/movies.h"
#include "qtlayer/movies/objects.h"

namespace qtl {
namespace {

// The track's edit list made explicit, ready to be edited.
void PrepareEdits(QTLTrack& track) {
  MaterializeEdits(*track.model, TimesOf(track).ShownUntil(), track.movie->model.timeScale);
  ++track.editRevision;
}

OSErr Finish(QTLTrack& track, OSErr result) {
  NormalizeEdits(track.model->edits);
  ++track.editRevision;
  SetMoviesError(result);
  return result;
}

}  // namespace

::Track NewMovieTrack(::Movie theMovie, Fixed width, Fixed height, int16_t trackVolume) noexcept {
  QTLMovie* movie = MovieOf(theMovie);
  if (movie == nullptr) return nullptr;
  return Guarded<::Track>(nullptr, [&]() -> ::Track {
    uint32_t id = 0;
    for (const qtl::Track& existing : movie->model.tracks) id = std::max(id, existing.id);
    auto record = std::make_unique<QTLTrack>();
    record->movie = movie;
    movie->tracks.reserve(movie->tracks.size() + 1);
    qtl::Track model;
    model.id = id + 1;
    model.width = width;
    model.height = height;
    model.volume = trackVolume;
    model.media.timeScale = movie->model.timeScale;
    model.creationTime = model.modificationTime = movie->model.modificationTime;
    movie->model.tracks.push_back(std::move(model));
    movie->model.nextTrackId = id + 2;
    QTLTrack* track = record.get();
    movie->tracks.push_back(std::move(record));  // capacity reserved above: cannot throw
    RelinkTracks(*movie);
    try {
      RegisterTrack(track);
      RegisterUserData(&track->userData);
    } catch (...) {
      ForgetTrack(*track);
      movie->tracks.pop_back();
      movie->model.tracks.pop_back();
      RelinkTracks(*movie);
      throw;
    }
    SetMoviesError(noErr);
    return track;
  });
}

void DisposeMovieTrack(::Track theTrack) noexcept {
  QTLTrack* track = TrackOf(theTrack);
  if (track == nullptr) return;
  QTLMovie& movie = *track->movie;
  const auto at = std::find_if(movie.tracks.begin(), movie.tracks.end(),
                               [&](const auto& each) { return each.get() == track; });
  const auto index = at - movie.tracks.begin();
  ForgetTrack(*track);
  movie.tracks.erase(at);
  movie.model.tracks.erase(movie.model.tracks.begin() + index);
  RelinkTracks(movie);
  SetMoviesError(noErr);
}

::Movie GetTrackMovie(::Track theTrack) noexcept {
  QTLTrack* track = TrackOf(theTrack);
  if (track == nullptr) return nullptr;
  SetMoviesError(noErr);
  return track->movie;
}

::Media GetTrackMedia(::Track theTrack) noexcept {
  QTLTrack* track = TrackOf(theTrack);
  if (track == nullptr) return nullptr;
  SetMoviesError(track->media ? noErr : invalidMedia);
  return track->media.get();
}

int32_t GetTrackID(::Track theTrack) noexcept {
  QTLTrack* track = TrackOf(theTrack);
  if (track == nullptr) return 0;
  SetMoviesError(noErr);
  return static_cast<int32_t>(track->model->id);
}

Boolean GetTrackEnabled(::Track theTrack) noexcept {
  QTLTrack* track = TrackOf(theTrack);
  if (track == nullptr) return 0;
  SetMoviesError(noErr);
  return track->model->enabled ? 1 : 0;
}

void SetTrackEnabled(::Track theTrack, Boolean isEnabled) noexcept {
  QTLTrack* track = TrackOf(theTrack);
  if (track == nullptr) return;
  SetMoviesError(noErr);
  track->model->enabled = isEnabled != 0;
}

void GetTrackDimensions(::Track theTrack, Fixed* width, Fixed* height) noexcept {
  QTLTrack* track = TrackOf(theTrack);
  if (track == nullptr) return;
  SetMoviesError(noErr);
  if (width != nullptr) *width = track->model->width;
  if (height != nullptr) *height = track->model->height;
}

void SetTrackDimensions(::Track theTrack, Fixed width, Fixed height) noexcept {
  QTLTrack* track = TrackOf(theTrack);
  if (track == nullptr) return;
  SetMoviesError(noErr);
  track->model->width = width;
  track->model->height = height;
}

int16_t GetTrackVolume(::Track theTrack) noexcept {
  QTLTrack* track = TrackOf(theTrack);
  if (track == nullptr) return 0;
  SetMoviesError(noErr);
  return track->model->volume;
}

void SetTrackVolume(::Track theTrack, int16_t volume) noexcept {
  QTLTrack* track = TrackOf(theTrack);
  if (track == nullptr) return;
  SetMoviesError(noErr);
  track->model->volume = volume;
}

TimeValue GetTrackDuration(::Track theTrack) noexcept {
  QTLTrack* track = TrackOf(theTrack);
  if (track == nullptr) return 0;
  return Guarded<TimeValue>(0, [&] {
    SetMoviesError(noErr);
    return ClampToInt32(RefreshTimeline(*track).Duration());
  });
}

TimeValue GetTrackOffset(::Track theTrack) noexcept {
  QTLTrack* track = TrackOf(theTrack);
  if (track == nullptr) return 0;
  SetMoviesError(noErr);
  int64_t offset = 0;
  for (const Edit& edit : track->model->edits) {
    if (edit.mediaTime >= 0) break;
    offset += std::max<int64_t>(edit.trackDuration, 0);
  }
  return ClampToInt32(offset);
}

void SetTrackOffset(::Track theTrack, TimeValue movieOffsetTime) noexcept {
  QTLTrack* track = TrackOf(theTrack);
  if (track == nullptr) return;
  if (movieOffsetTime < 0) {
    SetMoviesError(invalidTime);
    return;
  }
  // The offset it has already: nothing changes (a track without edits keeps having none).
  if (movieOffsetTime == GetTrackOffset(theTrack)) return;
  Guarded([&] {
    PrepareEdits(*track);
    std::vector<Edit>& edits = track->model->edits;
    const auto firstShown = std::find_if(edits.begin(), edits.end(),
                                         [](const Edit& edit) { return edit.mediaTime >= 0; });
    edits.erase(edits.begin(), firstShown);
    if (movieOffsetTime > 0 && !edits.empty()) edits.insert(edits.begin(), {movieOffsetTime, -1, 0x10000});
    Finish(*track, noErr);
  });
}

int32_t GetTrackDataSize(::Track theTrack, TimeValue startTime, TimeValue duration) noexcept {
  QTLTrack* track = TrackOf(theTrack);
  if (track == nullptr) return 0;
  return Guarded<int32_t>(0, [&] {
    SetMoviesError(noErr);
    return ClampToInt32(RefreshTimeline(*track).DataSize(TimesOf(*track), startTime, duration));
  });
}

UserData GetTrackUserData(::Track theTrack) noexcept {
  QTLTrack* track = TrackOf(theTrack);
  if (track == nullptr) return nullptr;
  SetMoviesError(noErr);
  return &track->userData;
}

void GetTrackNextInterestingTime(::Track theTrack, int16_t interestingTimeFlags, TimeValue time,
                                 Fixed rate, TimeValue* interestingTime,
                                 TimeValue* interestingDuration) noexcept {
  QTLTrack* track = TrackOf(theTrack);
  if (track == nullptr) return;
  if (rate < 0) {
    // Only forward searches are supported.
    SetMoviesError(paramErr);
    return;
  }
  Guarded([&] {
    SetMoviesError(noErr);
    InterestingTime answer;
    if (!RefreshTimeline(*track).NextInterestingTime(TimesOf(*track), interestingTimeFlags, time,
                                                     answer))
      return;
    if (interestingTime != nullptr) *interestingTime = ClampToInt32(answer.time);
    if (interestingDuration != nullptr) *interestingDuration = ClampToInt32(answer.duration);
  });
}

TimeValue TrackTimeToMediaTime(TimeValue value, ::Track theTrack) noexcept {
  QTLTrack* track = TrackOf(theTrack);
  if (track == nullptr) return -1;
  return Guarded<TimeValue>(-1, [&] {
    SetMoviesError(noErr);
    return ClampToInt32(RefreshTimeline(*track).MediaTimeAt(value));
  });
}

OSErr InsertMediaIntoTrack(::Track theTrack, TimeValue trackStart, TimeValue mediaTime,
                           TimeValue mediaDuration, Fixed mediaRate) noexcept {
  QTLTrack* track = TrackOf(theTrack);
  if (track == nullptr) return GetMoviesError();
  OSErr check = noErr;
  if (!track->media) check = invalidMedia;
  else if (mediaRate <= 0 || (trackStart < 0 && trackStart != -1)) check = paramErr;
  else if (mediaTime < 0) check = invalidTime;
  else if (mediaDuration < 0 || int64_t{mediaTime} + mediaDuration > TimesOf(*track).TotalDuration())
    check = invalidDuration;
  if (check != noErr) {
    SetMoviesError(check);
    return check;
  }
  return Guarded<OSErr>(memFullErr, [&] {
    // A track without an edit list has not had media placed in it yet: this starts the list.
    const uint32_t movieScale = track->movie->model.timeScale;
    const int64_t at = trackStart == -1 ? EditsDuration(track->model->edits) : trackStart;
    const int64_t length =
        TrackLengthOf(mediaDuration, track->model->media.timeScale, movieScale, mediaRate);
    if (length > 0) {
      const size_t index = SplitEditsAt(*track->model, at, movieScale);
      track->model->edits.insert(track->model->edits.begin() + static_cast<std::ptrdiff_t>(index),
                                 {length, mediaTime, mediaRate});
    }
    return Finish(*track, noErr);
  });
}

OSErr InsertEmptyTrackSegment(::Track dstTrack, TimeValue dstIn, TimeValue dstDuration) noexcept {
  QTLTrack* track = TrackOf(dstTrack);
  if (track == nullptr) return GetMoviesError();
  if (dstIn < 0 || dstDuration < 0) {
    SetMoviesError(invalidTime);
    return invalidTime;
  }
  return Guarded<OSErr>(memFullErr, [&] {
    PrepareEdits(*track);
    const size_t index = SplitEditsAt(*track->model, dstIn, track->movie->model.timeScale);
    track->model->edits.insert(track->model->edits.begin() + static_cast<std::ptrdiff_t>(index),
                               {dstDuration, -1, 0x10000});
    return Finish(*track, noErr);
  });
}

OSErr DeleteTrackSegment(::Track theTrack, TimeValue startTime, TimeValue duration) noexcept {
  QTLTrack* track = TrackOf(theTrack);
  if (track == nullptr) return GetMoviesError();
  if (startTime < 0 || duration < 0) {
    SetMoviesError(invalidTime);
    return invalidTime;
  }
  return Guarded<OSErr>(memFullErr, [&] {
    PrepareEdits(*track);
    const uint32_t movieScale = track->movie->model.timeScale;
    const int64_t end = std::min(int64_t{startTime} + duration, EditsDuration(track->model->edits));
    if (startTime >= end) return Finish(*track, noErr);
    // Splitting at the end happens at or after the start's edit, so `first` stays valid.
    const size_t first = SplitEditsAt(*track->model, startTime, movieScale);
    const size_t last = SplitEditsAt(*track->model, end, movieScale);
    std::vector<Edit>& edits = track->model->edits;
    edits.erase(edits.begin() + static_cast<std::ptrdiff_t>(first),
                edits.begin() + static_cast<std::ptrdiff_t>(last));
    if (edits.empty()) edits.push_back({0, -1, 0x10000});  // still a list: it shows nothing
    return Finish(*track, noErr);
  });
}

}  // namespace qtl
