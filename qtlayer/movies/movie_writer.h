// Writes the in-memory movie model as a QuickTime-format movie atom.
#ifndef QTLAYER_MOVIE_WRITER_H
#define QTLAYER_MOVIE_WRITER_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "qtlayer/movies/atoms.h"
#include "qtlayer/movies/movie_model.h"

namespace qtl {

// The values the writer derives: the media's duration is the sum of its sample durations; a
// track's is the sum of its edits (the media's duration in the movie time scale when it has no
// edits); the movie's is the longest track's.
uint64_t MediaDuration(const Media& media);
uint64_t TrackDuration(const Track& track, uint32_t movieTimeScale);
uint64_t MovieDuration(const Movie& movie);

// The builders below throw std::bad_alloc when memory runs out.

// The whole `moov` atom, header included. Chunk offsets use `co64` for a track whose samples lie
// beyond 4 GiB.
std::vector<uint8_t> BuildMovieAtom(const Movie& movie);

// A movie atom in the making: the atom, and the parts that the writer makes anew each time,
// from which the atom takes each unchanged part's bytes as the file holds them.
struct MovieAtom {
  std::vector<uint8_t> bytes;                // the whole `moov` atom
  std::vector<std::vector<uint8_t>> tracks;  // each track's `trak` as made now
  std::vector<uint8_t> userData;             // the movie's `udta` as made now (empty: none)
};
MovieAtom BuildMovieAtomParts(const Movie& movie);
// Makes `bytes` again from the parts, after a change of the movie header.
void AssembleMovieAtom(const Movie& movie, MovieAtom& atom);

// After a movie was read: records what the writer makes of it, so that a save can tell what
// changed. Tracks and user data keep their `original` bytes from the reader.
void RememberSource(Movie& movie);
// True when the file already holds the movie as `atom` would write it.
bool IsSaved(const Movie& movie, const MovieAtom& atom);
// After `atom` was written into the movie's file.
void RememberSaved(Movie& movie, MovieAtom&& atom);

}  // namespace qtl

#endif  // QTLAYER_MOVIE_WRITER_H
