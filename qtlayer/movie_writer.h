// Writes the in-memory movie model as a QuickTime-format movie atom, and lays out movie files:
// a new file is `ftyp`, then the media data (`wide` + `mdat`) that samples are appended to as
// they come, then the movie atom. Sample bytes never move once written.
#ifndef QTLAYER_MOVIE_WRITER_H
#define QTLAYER_MOVIE_WRITER_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "qtlayer/atoms.h"
#include "qtlayer/dispatch.h"
#include "qtlayer/movie_file_io.h"
#include "qtlayer/movie_model.h"

namespace qtl {

// The values the writer derives: the media's duration is the sum of its sample durations; a
// track's is the sum of its edits (the media's duration in the movie time scale when it has no
// edits); the movie's is the longest track's.
uint64_t MediaDuration(const Media& media);
uint64_t TrackDuration(const Track& track, uint32_t movieTimeScale);
uint64_t MovieDuration(const Movie& movie);

// The two builders below throw std::bad_alloc when memory runs out; the file functions do not
// throw.

// The whole `moov` atom, header included. Chunk offsets use `co64` for a track whose samples lie
// beyond 4 GiB.
std::vector<uint8_t> BuildMovieAtom(const Movie& movie);

// Writes the start of a new movie file into an empty file: `ftyp` and an empty media data atom.
OSErr StartMovieFile(MovieFileIO& file, MovieFileLayout& layout);

// Appends sample bytes to the media data and gives the file offset where they start. When the
// file has no open media data at its end (an opened file, or one whose movie atom was written
// after the media data), a new media data atom is started at the end of the file. The media data
// atom switches to a 64-bit size in place when it passes 4 GiB.
OSErr AppendMediaData(MovieFileIO& file, MovieFileLayout& layout, const void* data, size_t size,
                      uint64_t& offset);

// Appending fails with ioErr, before anything is written, when the file ends in bytes that are not
// a whole atom: a reader could not walk past them to what was appended.

// Appends the movie atom at the end of the file; a movie atom the file had before becomes `free`.
OSErr AddMovieAtom(MovieFileIO& file, MovieFileLayout& layout, const Movie& movie);

// Rewrites the movie atom in place when the new one fits in the old one and the free space right
// after it (or the old one ends the file); the rest becomes a `free` atom. Otherwise as
// AddMovieAtom. A file without a movie atom gets one appended.
OSErr UpdateMovieAtom(MovieFileIO& file, MovieFileLayout& layout, const Movie& movie);

}  // namespace qtl

#endif  // QTLAYER_MOVIE_WRITER_H
