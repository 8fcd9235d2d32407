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

// The duration a header gets: the stored one while the writer derives what it derived when that
// was stored (a save changed nothing it depends on), else the derived one.
uint64_t DurationToWrite(uint64_t derived, uint64_t derivedWhenStored, uint64_t stored);

// The builders below throw std::bad_alloc when memory runs out.

// The parts of the movie atom that the writer makes anew each time: each track's `trak` and the
// movie's `udta` (empty: none).
struct MovieParts {
  std::vector<std::vector<uint8_t>> tracks;
  std::vector<uint8_t> userData;
};
void BuildParts(const Movie& movie, MovieParts& parts);

// The whole `moov` atom, header included, around the bytes given for each track (in the movie's
// order) and for the user data. Chunk offsets use `co64` for a track whose samples lie beyond
// 4 GiB.
std::vector<uint8_t> WriteMovieAtom(const Movie& movie,
                                   const std::vector<const std::vector<uint8_t>*>& tracks,
                                   const std::vector<uint8_t>& userData);

}  // namespace qtl

#endif  // QTLAYER_MOVIE_WRITER_H
