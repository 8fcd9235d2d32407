// The library's runtime objects behind the opaque references of dispatch.h. A movie owns its
// plain model (movie_model.h) and, beside it, one runtime record per track that points into the
// model; the pointers are refreshed whenever the model's track list changes. Lookup indexes
// (sample_index.h) are caches over the model, brought up to date before each use.
#pragma once

#include <memory>
#include <vector>

#include "qtlayer/dispatch.h"
#include "qtlayer/movies/movie_model.h"
#include "qtlayer/movies/sample_index.h"
#include "qtlayer/core/reference_storage.h"

namespace qtl {
class FrameDecoder;
class MovieFileData;
}

struct QTLUserData : qtl::NeverReusedStorage {
  qtl::UserDataList* list = nullptr;           // the items; owned by a movie, track or `own`
  std::unique_ptr<qtl::UserDataList> own;      // set for lists made by NewUserData
};

struct QTLTimeBase {
  int64_t value = 0;       // current time in `scale` units
  TimeScale scale = 600;
  Fixed rate = 0;          // nothing advances the time on its own; the rate is only recorded
};

struct QTLMedia : qtl::NeverReusedStorage {
  QTLTrack* track = nullptr;
  qtl::SampleTimes times;  // the media's samples in display order, for the track's searches
  bool editing = false;    // between BeginMediaEdits and EndMediaEdits
  // The decoding state behind the movie's frame pictures, made on first use.
  std::shared_ptr<qtl::FrameDecoder> frames;
};

struct QTLTrack : qtl::NeverReusedStorage {
  QTLMovie* movie = nullptr;
  qtl::Track* model = nullptr;     // this track in movie->model.tracks
  std::unique_ptr<QTLMedia> media; // null until the track has media
  QTLUserData userData;            // over model->userData
  qtl::TrackTimeline timeline;     // the edit list in lookup form
  uint64_t editRevision = 0;       // bumped on every change of model->edits
};

struct QTLMovie : qtl::NeverReusedStorage {
  qtl::Movie model;
  std::vector<std::unique_ptr<QTLTrack>> tracks;  // parallel to model.tracks
  QTLUserData userData;                           // over model.userData
  QTLTimeBase timeBase;
  // Where the movie's sample bytes are read from and new ones are written to.
  std::shared_ptr<qtl::MovieFileData> dataFile;
};

struct QTLMovieController : qtl::NeverReusedStorage {
  Movie movie = nullptr;
  bool ownsMovie = false;  // made by OpenMovieController: the movie and its file go with it
  int16_t fileRefNum = 0;
};

namespace qtl {

// Validity checks for references that callers hand in: null and unknown references are refused
// with the given error (set as GetMoviesError) instead of being followed.
QTLMovie* MovieOf(::Movie m) noexcept;
QTLTrack* TrackOf(::Track t) noexcept;
QTLMedia* MediaOf(::Media m) noexcept;
QTLUserData* UserDataOf(::UserData u) noexcept;

// Bookkeeping of live objects, used by the checks above.
void RegisterMovie(QTLMovie* movie);
void UnregisterMovie(QTLMovie* movie) noexcept;
void RegisterTrack(QTLTrack* track);
void UnregisterTrack(QTLTrack* track) noexcept;
void RegisterMedia(QTLMedia* media);
void UnregisterMedia(QTLMedia* media) noexcept;
void RegisterUserData(QTLUserData* userData);
void UnregisterUserData(QTLUserData* userData) noexcept;

// Brings a track's lookup forms up to date with its model; returns the timeline. A track
// without media has an empty sample table.
const qtl::TrackTimeline& RefreshTimeline(QTLTrack& track);
const qtl::SampleTimes& TimesOf(QTLTrack& track);

// Disposes of a movie made by MakeMovie and of everything it owns.
void DestroyMovie(QTLMovie* movie) noexcept;
struct MovieDisposer {
  void operator()(QTLMovie* movie) const noexcept { DestroyMovie(movie); }
};
using OwnedMovie = std::unique_ptr<QTLMovie, MovieDisposer>;

// Makes a runtime movie over a model (tracks, media and user data records included).
OwnedMovie MakeMovie(qtl::Movie model);
// Re-points every track record (and its user data) after model.tracks changed.
void RelinkTracks(QTLMovie& movie) noexcept;
// Takes a track record and what it owns off the live lists (before it is destroyed).
void ForgetTrack(QTLTrack& track) noexcept;
// Disposes of a movie made by MakeMovie and of everything it owns.
void DestroyMovie(QTLMovie* movie) noexcept;

}  // namespace qtl
