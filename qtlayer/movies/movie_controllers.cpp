#include "qtlayer/movies/movie_controllers.h"

#include <algorithm>
#include <unordered_set>

#include "qtlayer/core/errors.h"
#include "qtlayer/movies/movie_files.h"
#include "qtlayer/movies/movies.h"
#include "qtlayer/movies/objects.h"
#include "qtlayer/movies/time_bases.h"

namespace qtl {
namespace {

std::unordered_set<const QTLMovieController*>& LiveControllers() {
  static std::unordered_set<const QTLMovieController*> controllers;
  return controllers;
}

QTLMovieController* ControllerOf(MovieController mc) {
  if (mc == nullptr || LiveControllers().count(mc) == 0) return nullptr;
  return mc;
}

// The controller's movie while it still exists.
QTLMovie* ShownMovie(QTLMovieController& controller) {
  return controller.movie != nullptr ? MovieOf(controller.movie) : nullptr;
}

MovieController MakeController(::Movie theMovie) {
  auto controller = std::make_unique<QTLMovieController>();
  controller->movie = theMovie;
  LiveControllers().insert(controller.get());
  return controller.release();
}

// Moves the movie to a time given in any scale, kept within the movie.
void GoToTime(QTLMovie& movie, const TimeRecord& record) {
  const auto scale = static_cast<TimeScale>(movie.model.timeScale);
  SetTimeBaseTo(movie.timeBase, TimeRecordValue(record), record.scale > 0 ? record.scale : scale);
  const int64_t duration = MovieTimelineDuration(movie);
  const int64_t now = TimeBaseValueIn(movie.timeBase, scale);
  if (now < 0) SetTimeBaseTo(movie.timeBase, 0, scale);
  else if (now > duration) SetTimeBaseTo(movie.timeBase, duration, scale);
}

}  // namespace

MovieController NewMovieController(::Movie theMovie, const Rect* /*movieRect*/,
                                   int32_t /*someFlags*/) noexcept {
  if (MovieOf(theMovie) == nullptr) return nullptr;
  return Guarded<MovieController>(nullptr, [&] {
    SetMoviesError(noErr);
    return MakeController(theMovie);
  });
}

void DisposeMovieController(MovieController mc) noexcept {
  QTLMovieController* controller = ControllerOf(mc);
  if (controller == nullptr) return;
  LiveControllers().erase(controller);
  if (controller->ownsMovie) {
    DisposeMovie(controller->movie);
    if (controller->fileRefNum != 0) CloseMovieFile(controller->fileRefNum);
  }
  delete controller;
}

::Movie MCGetIndMovie(MovieController mc, int16_t index) noexcept {
  QTLMovieController* controller = ControllerOf(mc);
  if (controller == nullptr || index != 0) return nullptr;
  return ShownMovie(*controller) != nullptr ? controller->movie : nullptr;
}

TimeValue MCGetCurrentTime(MovieController mc, TimeScale* scale) noexcept {
  QTLMovieController* controller = ControllerOf(mc);
  QTLMovie* movie = controller != nullptr ? ShownMovie(*controller) : nullptr;
  if (movie == nullptr) return 0;
  const auto movieScale = static_cast<TimeScale>(movie->model.timeScale);
  if (scale != nullptr) *scale = movieScale;
  return ClampToInt32(TimeBaseValueIn(movie->timeBase, movieScale));
}

ComponentResult MCDoAction(MovieController mc, int16_t action, void* params) noexcept {
  QTLMovieController* controller = ControllerOf(mc);
  if (controller == nullptr) return badComponentSelector;
  QTLMovie* movie = ShownMovie(*controller);
  return Guarded<ComponentResult>(memFullErr, [&]() -> ComponentResult {
    switch (action) {
      case mcActionIdle:
      case mcActionDraw:
        return noErr;
      case mcActionGoToTime:
        if (movie == nullptr || params == nullptr) return paramErr;
        GoToTime(*movie, *static_cast<const TimeRecord*>(params));
        return noErr;
      case mcActionPlay:
        if (movie == nullptr) return paramErr;
        movie->timeBase.rate = static_cast<Fixed>(reinterpret_cast<intptr_t>(params));
        return noErr;
      case mcActionGetPlayRate:
        if (movie == nullptr || params == nullptr) return paramErr;
        *static_cast<Fixed*>(params) = movie->timeBase.rate;
        return noErr;
      default:
        return badComponentSelector;
    }
  });
}

ComponentResult MCSetMovie(MovieController mc, ::Movie theMovie, void* /*movieWindow*/,
                           int32_t /*where*/) noexcept {
  QTLMovieController* controller = ControllerOf(mc);
  if (controller == nullptr) return badComponentSelector;
  if (theMovie != nullptr && MovieOf(theMovie) == nullptr) return invalidMovie;
  if (controller->ownsMovie) return paramErr;  // its movie goes only with the controller
  controller->movie = theMovie;
  return noErr;
}

OSErr OpenMovieController(const char* path, MovieController* mc) noexcept {
  if (mc == nullptr) return paramErr;
  *mc = nullptr;
  FSSpec spec;
  int16_t refNum = 0;
  ::Movie movie = nullptr;
  OSErr err = NativePathNameToFSSpec(path, &spec, 0);
  if (err == noErr) err = OpenMovieFile(&spec, &refNum, fsRdPerm);
  if (err == noErr) err = NewMovieFromFile(&movie, refNum, nullptr, nullptr, newMovieActive, nullptr);
  if (err == noErr) {
    err = Guarded<OSErr>(memFullErr, [&] {
      MovieController controller = MakeController(movie);
      controller->ownsMovie = true;
      controller->fileRefNum = refNum;
      *mc = controller;
      return noErr;
    });
  }
  if (err != noErr) {
    if (movie != nullptr) DisposeMovie(movie);
    if (refNum != 0) CloseMovieFile(refNum);
  }
  SetMoviesError(err);
  return err;
}

}  // namespace qtl
