// What the movie's file holds of each part of its movie atom, so that a save rewrites only what
// changed: unchanged tracks and user data go back as the file has them.
#ifndef QTLAYER_MOVIE_ATOM_SOURCES_H
#define QTLAYER_MOVIE_ATOM_SOURCES_H

#include <cstdint>
#include <vector>

#include "qtlayer/movies/movie_model.h"
#include "qtlayer/movies/movie_writer.h"

namespace qtl {

// The builders below throw std::bad_alloc when memory runs out.

// The whole `moov` atom as a save would write it.
std::vector<uint8_t> BuildMovieAtom(const Movie& movie);

// A movie atom in the making: the atom, and the parts that the writer makes anew each time,
// from which the atom takes each unchanged part's bytes as the file holds them.
struct MovieAtom : MovieParts {
  std::vector<uint8_t> bytes;  // the whole `moov` atom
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

#endif  // QTLAYER_MOVIE_ATOM_SOURCES_H
