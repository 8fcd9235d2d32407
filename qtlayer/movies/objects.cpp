#include "qtlayer/movies/objects.h"

#include <unordered_set>

#include "qtlayer/core/errors.h"

namespace qtl {
namespace {

template <typename T>
std::unordered_set<const T*>& Live() {
  static std::unordered_set<const T*> objects;
  return objects;
}

template <typename T>
T* Checked(T* object, OSErr error) noexcept {
  if (object == nullptr || Live<T>().count(object) == 0) {
    SetMoviesError(error);
    return nullptr;
  }
  return object;
}

}  // namespace

QTLMovie* MovieOf(::Movie m) noexcept { return Checked<QTLMovie>(m, invalidMovie); }
QTLTrack* TrackOf(::Track t) noexcept { return Checked<QTLTrack>(t, invalidTrack); }
QTLMedia* MediaOf(::Media m) noexcept { return Checked<QTLMedia>(m, invalidMedia); }
QTLUserData* UserDataOf(::UserData u) noexcept { return Checked<QTLUserData>(u, paramErr); }

void RegisterMovie(QTLMovie* movie) { Live<QTLMovie>().insert(movie); }
void UnregisterMovie(QTLMovie* movie) noexcept { Live<QTLMovie>().erase(movie); }
void RegisterTrack(QTLTrack* track) { Live<QTLTrack>().insert(track); }
void UnregisterTrack(QTLTrack* track) noexcept { Live<QTLTrack>().erase(track); }
void RegisterMedia(QTLMedia* media) { Live<QTLMedia>().insert(media); }
void UnregisterMedia(QTLMedia* media) noexcept { Live<QTLMedia>().erase(media); }
void RegisterUserData(QTLUserData* userData) { Live<QTLUserData>().insert(userData); }
void UnregisterUserData(QTLUserData* userData) noexcept { Live<QTLUserData>().erase(userData); }

const SampleTimes& TimesOf(QTLTrack& track) {
  if (!track.media) {
    static const qtl::Media noMedia;
    static SampleTimes noSamples;
    noSamples.Refresh(noMedia);
    return noSamples;
  }
  track.media->times.Refresh(track.model->media);
  return track.media->times;
}

const TrackTimeline& RefreshTimeline(QTLTrack& track) {
  track.timeline.Refresh(*track.model, TimesOf(track), track.movie->model.timeScale,
                         track.editRevision);
  return track.timeline;
}

void RelinkTracks(QTLMovie& movie) noexcept {
  for (size_t i = 0; i < movie.tracks.size(); ++i) {
    QTLTrack& track = *movie.tracks[i];
    track.model = &movie.model.tracks[i];
    track.userData.list = &track.model->userData;
  }
}

OwnedMovie MakeMovie(qtl::Movie model) {
  OwnedMovie movie(new QTLMovie);
  movie->model = std::move(model);
  movie->timeBase.scale = static_cast<TimeScale>(movie->model.timeScale);
  movie->userData.list = &movie->model.userData;
  for (size_t i = 0; i < movie->model.tracks.size(); ++i) {
    auto track = std::make_unique<QTLTrack>();
    track->movie = movie.get();
    // A track read from a file always has its media.
    track->media = std::make_unique<QTLMedia>();
    track->media->track = track.get();
    movie->tracks.push_back(std::move(track));
  }
  RelinkTracks(*movie);
  // Registration last: nothing is registered when an allocation above fails.
  RegisterMovie(movie.get());
  RegisterUserData(&movie->userData);
  for (auto& track : movie->tracks) {
    RegisterTrack(track.get());
    RegisterUserData(&track->userData);
    RegisterMedia(track->media.get());
  }
  return movie;
}

void ForgetTrack(QTLTrack& track) noexcept {
  UnregisterTrack(&track);
  UnregisterUserData(&track.userData);
  if (track.media) UnregisterMedia(track.media.get());
}

void DestroyMovie(QTLMovie* movie) noexcept {
  for (auto& track : movie->tracks) ForgetTrack(*track);
  UnregisterUserData(&movie->userData);
  UnregisterMovie(movie);
  delete movie;
}

}  // namespace qtl
