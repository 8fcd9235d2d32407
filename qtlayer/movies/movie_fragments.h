// Movie fragments: a movie atom that announces them (`mvex`) holds only the start of its tracks'
// samples, or none; the rest come in `moof` atoms after it, each with runs of samples per track
// whose bytes lie in the media data that follows. Screen and stream recorders write movies so.
//
// The reader appends every fragment's samples to its track, in file order, so that the movie
// reads as one: its tracks, durations, walks and frames hold all of them. Decoding times follow on
// from sample to sample; a fragment's own start time (`tfdt`) is not used, so fragments are taken
// to follow each other without gaps or overlaps, as recorders write them.
#ifndef QTLAYER_MOVIE_FRAGMENTS_H
#define QTLAYER_MOVIE_FRAGMENTS_H

#include <cstdint>

#include "qtlayer/dispatch.h"
#include "qtlayer/movies/movie_file_io.h"
#include "qtlayer/movies/movie_model.h"

namespace qtl {

// Appends the samples of every movie fragment of a file of `fileSize` bytes to `movie`, read
// from its movie atom. Every count, size and offset is checked against the bytes that hold it
// and every sample against the file; a fragment that does not parse, names a track the movie
// does not announce, or places samples outside the file fails the read: noErr, ioErr,
// badPublicMovieAtom, invalidSampleTable, memFullErr.
OSErr ReadMovieFragments(MovieFileIO& file, uint64_t fileSize, Movie& movie);

}  // namespace qtl

#endif  // QTLAYER_MOVIE_FRAGMENTS_H
