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

#include "qtlayer/atoms.h"
#include "qtlayer/dispatch.h"
#include "qtlayer/movie_model.h"

namespace qtl {

// Parses the payload of a movie atom (the bytes after its header). Sample bytes must lie within
// the first `fileSize` bytes of the file.
OSErr ParseMovieAtom(const uint8_t* payload, size_t size, uint64_t fileSize, Movie& movie);

// The entries of an international text item: {u16 length, u16 region code, text} repeated. A
// length that runs past the item is cut at its end; a tail shorter than an entry header is ignored.
std::vector<TextEntry> DecodeTextEntries(const uint8_t* data, size_t size);

}  // namespace qtl

#endif  // QTLAYER_MOVIE_READER_H
