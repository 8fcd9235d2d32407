#include "qtlayer/movies/movie_atom_sources.h"

namespace qtl {
namespace {

// What the file gets for a part of the movie: the bytes it was read from (or last saved as)
// while the writer still makes of it what it made then, else the new bytes.
const std::vector<uint8_t>& ForFile(const std::vector<uint8_t>& built, const AtomSource& source) {
  if (source.original.empty()) return built;
  const std::vector<uint8_t>& then = source.rebuiltIsOriginal ? source.original : source.rebuilt;
  return built == then ? source.original : built;
}

// The source record of a part that the file holds as `inFile` and the writer made as `built`.
AtomSource SourceOf(std::vector<uint8_t> inFile, std::vector<uint8_t> built) {
  AtomSource source;
  source.rebuiltIsOriginal = built == inFile;
  source.original = std::move(inFile);
  if (!source.rebuiltIsOriginal) source.rebuilt = std::move(built);
  return source;
}

}  // namespace

MovieAtom BuildMovieAtomParts(const Movie& movie) {
  MovieAtom atom;
  BuildParts(movie, atom);
  AssembleMovieAtom(movie, atom);
  return atom;
}

void AssembleMovieAtom(const Movie& movie, MovieAtom& atom) {
  std::vector<const std::vector<uint8_t>*> tracks;
  tracks.reserve(movie.tracks.size());
  for (size_t i = 0; i < movie.tracks.size(); ++i)
    tracks.push_back(&ForFile(atom.tracks[i], movie.tracks[i].source));
  atom.bytes = WriteMovieAtom(movie, tracks, ForFile(atom.userData, movie.userDataSource));
}

std::vector<uint8_t> BuildMovieAtom(const Movie& movie) {
  return std::move(BuildMovieAtomParts(movie).bytes);
}

namespace {

// Records the durations as the file now holds them, with what the writer derives of them.
void StoreDurations(Movie& movie) {
  const auto store = [](uint64_t derived, uint64_t& derivedWhenStored, uint64_t& stored) {
    stored = DurationToWrite(derived, derivedWhenStored, stored);
    derivedWhenStored = derived;
  };
  for (Track& track : movie.tracks) {
    store(MediaDuration(track.media), track.media.derivedWhenStored, track.media.duration);
    store(TrackDuration(track, movie.timeScale), track.derivedWhenStored, track.duration);
  }
  store(MovieDuration(movie), movie.derivedWhenStored, movie.duration);
}

}  // namespace

void RememberSource(Movie& movie) {
  // As read, each duration is the file's own.
  for (Track& track : movie.tracks) {
    track.media.derivedWhenStored = MediaDuration(track.media);
    track.derivedWhenStored = TrackDuration(track, movie.timeScale);
  }
  movie.derivedWhenStored = MovieDuration(movie);
  MovieAtom atom;
  BuildParts(movie, atom);
  for (size_t i = 0; i < movie.tracks.size(); ++i) {
    Track& track = movie.tracks[i];
    track.source = SourceOf(std::move(track.source.original), std::move(atom.tracks[i]));
  }
  movie.userDataSource = SourceOf(std::move(movie.userDataSource.original), std::move(atom.userData));
  atom.tracks.assign(movie.tracks.size(), {});
  for (size_t i = 0; i < movie.tracks.size(); ++i) {
    const AtomSource& source = movie.tracks[i].source;
    atom.tracks[i] = source.rebuiltIsOriginal ? source.original : source.rebuilt;
  }
  const AtomSource& userData = movie.userDataSource;
  atom.userData = userData.rebuiltIsOriginal ? userData.original : userData.rebuilt;
  AssembleMovieAtom(movie, atom);
  movie.savedForm = std::move(atom.bytes);
}

bool IsSaved(const Movie& movie, const MovieAtom& atom) {
  return !movie.savedForm.empty() && atom.bytes == movie.savedForm;
}

void RememberSaved(Movie& movie, MovieAtom&& atom) {
  for (size_t i = 0; i < movie.tracks.size(); ++i) {
    Track& track = movie.tracks[i];
    std::vector<uint8_t> inFile = ForFile(atom.tracks[i], track.source);
    track.source = SourceOf(std::move(inFile), std::move(atom.tracks[i]));
  }
  std::vector<uint8_t> userData = ForFile(atom.userData, movie.userDataSource);
  movie.userDataSource = SourceOf(std::move(userData), std::move(atom.userData));
  movie.savedForm = std::move(atom.bytes);
  StoreDurations(movie);
}

}  // namespace qtl
