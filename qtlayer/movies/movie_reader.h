// Parses a QuickTime-format movie atom into the in-memory model.
//
// Every size and count in the file is checked against the bytes that hold it before anything is
// sized by it, so a truncated, garbage or hostile file makes the reader fail with a result code;
// memory use stays within a fixed multiple of the file's size.
#ifndef QTLAYER_MOVIE_READER_H
#define QTLAYER_MOVIE_READER_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "qtlayer/movies/atoms.h"
#include "qtlayer/dispatch.h"
#include "qtlayer/movies/movie_model.h"

namespace qtl {

// Parses the payload of a movie atom (the bytes after its header). Sample bytes must lie within
// the first `fileSize` bytes of the file.
OSErr ParseMovieAtom(const uint8_t* payload, size_t size, uint64_t fileSize, Movie& movie);

}  // namespace qtl

#endif  // QTLAYER_MOVIE_READER_H
