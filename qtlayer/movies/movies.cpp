#include "qtlayer/movies/movies.h"

#include <algorithm>
#include <limits>

#include "qtlayer/core/errors.h"
#include "qtlayer/movies/objects.h"
#include "qtlayer/movies/sample_index.h"
#include "qtlayer/movies/time_bases.h"

namespace qtl {

int32_t ClampToInt32(int64_t value) noexcept {
  return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

int64_t MovieTimelineDuration(QTLMovie& movie) {
  int64_t duration = 0;
  for (auto& track : movie.tracks) duration = std::max(duration, RefreshTimeline(*track).Duration());
  return duration;
}

void DisposeMovie(::Movie theMovie) noexcept {
  QTLMovie* movie = MovieOf(theMovie);
  if (movie == nullptr) return;
  SetMoviesError(noErr);
  DestroyMovie(movie);
}

TimeScale GetMovieTimeScale(::Movie theMovie) noexcept {
  QTLMovie* movie = MovieOf(theMovie);
  if (movie == nullptr) return 0;
  SetMoviesError(noErr);
  return static_cast<TimeScale>(movie->model.timeScale);
}

void SetMovieTimeScale(::Movie theMovie, TimeScale timeScale) noexcept {
  QTLMovie* movie = MovieOf(theMovie);
  if (movie == nullptr) return;
  if (timeScale <= 0) {
    SetMoviesError(paramErr);
    return;
  }
  SetMoviesError(noErr);
  const uint32_t from = movie->model.timeScale;
  const auto to = static_cast<uint32_t>(timeScale);
  if (from == to) return;
  auto convert = [&](uint32_t& value) {
    value = static_cast<uint32_t>(std::min<int64_t>(RescaleTime(value, from, to, Rounding::nearest), UINT32_MAX));
  };
  convert(movie->model.posterTime);
  convert(movie->model.previewTime);
  convert(movie->model.previewDuration);
  convert(movie->model.selectionTime);
  convert(movie->model.selectionDuration);
  for (auto& track : movie->tracks) {
    for (Edit& edit : track->model->edits) edit.trackDuration = RescaleTime(edit.trackDuration, from, to, Rounding::nearest);
    ++track->editRevision;
  }
  movie->model.timeScale = to;
}

TimeValue GetMovieDuration(::Movie theMovie) noexcept {
  QTLMovie* movie = MovieOf(theMovie);
  if (movie == nullptr) return 0;
  return Guarded<TimeValue>(0, [&] {
    SetMoviesError(noErr);
    return ClampToInt32(MovieTimelineDuration(*movie));
  });
}

TimeBase GetMovieTimeBase(::Movie theMovie) noexcept {
  QTLMovie* movie = MovieOf(theMovie);
  if (movie == nullptr) return nullptr;
  SetMoviesError(noErr);
  return &movie->timeBase;
}

TimeValue GetMovieTime(::Movie theMovie, TimeRecord* currentTime) noexcept {
  QTLMovie* movie = MovieOf(theMovie);
  if (movie == nullptr) return 0;
  SetMoviesError(noErr);
  const auto scale = static_cast<TimeScale>(movie->model.timeScale);
  const int64_t value = TimeBaseValueIn(movie->timeBase, scale);
  if (currentTime != nullptr) *currentTime = MakeTimeRecord(value, scale, &movie->timeBase);
  return ClampToInt32(value);
}

void SetMovieTime(::Movie theMovie, const TimeRecord* newTime) noexcept {
  QTLMovie* movie = MovieOf(theMovie);
  if (movie == nullptr) return;
  if (newTime == nullptr || newTime->scale <= 0) {
    SetMoviesError(paramErr);
    return;
  }
  SetMoviesError(noErr);
  SetTimeBaseTo(movie->timeBase, TimeRecordValue(*newTime), newTime->scale);
}

void SetMovieTimeValue(::Movie theMovie, TimeValue newTime) noexcept {
  QTLMovie* movie = MovieOf(theMovie);
  if (movie == nullptr) return;
  SetMoviesError(noErr);
  SetTimeBaseTo(movie->timeBase, newTime, static_cast<TimeScale>(movie->model.timeScale));
}

int32_t GetMovieTrackCount(::Movie theMovie) noexcept {
  QTLMovie* movie = MovieOf(theMovie);
  if (movie == nullptr) return 0;
  SetMoviesError(noErr);
  return static_cast<int32_t>(movie->tracks.size());
}

::Track GetMovieIndTrack(::Movie theMovie, int32_t index) noexcept {
  QTLMovie* movie = MovieOf(theMovie);
  if (movie == nullptr) return nullptr;
  if (index < 1 || static_cast<size_t>(index) > movie->tracks.size()) {
    SetMoviesError(badTrackIndex);
    return nullptr;
  }
  SetMoviesError(noErr);
  return movie->tracks[static_cast<size_t>(index) - 1].get();
}

::Track GetMovieTrack(::Movie theMovie, int32_t trackID) noexcept {
  QTLMovie* movie = MovieOf(theMovie);
  if (movie == nullptr) return nullptr;
  for (auto& track : movie->tracks) {
    if (trackID > 0 && track->model->id == static_cast<uint32_t>(trackID)) {
      SetMoviesError(noErr);
      return track.get();
    }
  }
  SetMoviesError(invalidTrack);
  return nullptr;
}

int32_t GetMovieDataSize(::Movie theMovie, TimeValue startTime, TimeValue duration) noexcept {
  QTLMovie* movie = MovieOf(theMovie);
  if (movie == nullptr) return 0;
  return Guarded<int32_t>(0, [&] {
    SetMoviesError(noErr);
    int64_t total = 0;
    for (auto& track : movie->tracks)
      total += RefreshTimeline(*track).DataSize(TimesOf(*track), startTime, duration);
    return ClampToInt32(total);
  });
}

UserData GetMovieUserData(::Movie theMovie) noexcept {
  QTLMovie* movie = MovieOf(theMovie);
  if (movie == nullptr) return nullptr;
  SetMoviesError(noErr);
  return &movie->userData;
}

TimeValue GetMoviePosterTime(::Movie theMovie) noexcept {
  QTLMovie* movie = MovieOf(theMovie);
  if (movie == nullptr) return 0;
  SetMoviesError(noErr);
  return ClampToInt32(movie->model.posterTime);
}

void SetMoviePosterTime(::Movie theMovie, TimeValue posterTime) noexcept {
  QTLMovie* movie = MovieOf(theMovie);
  if (movie == nullptr) return;
  if (posterTime < 0) {
    SetMoviesError(invalidTime);
    return;
  }
  SetMoviesError(noErr);
  movie->model.posterTime = static_cast<uint32_t>(posterTime);
}

Fixed GetMoviePreferredRate(::Movie theMovie) noexcept {
  QTLMovie* movie = MovieOf(theMovie);
  if (movie == nullptr) return 0;
  SetMoviesError(noErr);
  return movie->model.preferredRate;
}

void SetMoviePreferredRate(::Movie theMovie, Fixed rate) noexcept {
  QTLMovie* movie = MovieOf(theMovie);
  if (movie == nullptr) return;
  SetMoviesError(noErr);
  movie->model.preferredRate = rate;
}

void GetMovieNextInterestingTime(::Movie theMovie, int16_t interestingTimeFlags,
                                 int16_t numMediaTypes, const OSType* whichMediaTypes,
                                 TimeValue time, Fixed rate, TimeValue* interestingTime,
                                 TimeValue* interestingDuration) noexcept {
  QTLMovie* movie = MovieOf(theMovie);
  if (movie == nullptr) return;
  if (rate < 0 || (numMediaTypes > 0 && whichMediaTypes == nullptr)) {
    SetMoviesError(paramErr);
    return;
  }
  Guarded([&] {
    SetMoviesError(noErr);
    bool found = false;
    InterestingTime best;
    for (auto& track : movie->tracks) {
      if (!track->model->enabled || !track->media) continue;
      const OSType type = track->model->media.handler.componentSubtype;
      if (numMediaTypes > 0 &&
          std::find(whichMediaTypes, whichMediaTypes + numMediaTypes, type) ==
              whichMediaTypes + numMediaTypes)
        continue;
      InterestingTime answer;
      if (RefreshTimeline(*track).NextInterestingTime(TimesOf(*track), interestingTimeFlags, time,
                                                      answer) &&
          (!found || answer.time < best.time)) {
        best = answer;
        found = true;
      }
    }
    if (!found) return;
    if (interestingTime != nullptr) *interestingTime = ClampToInt32(best.time);
    if (interestingDuration != nullptr) *interestingDuration = ClampToInt32(best.duration);
  });
}

}  // namespace qtl
