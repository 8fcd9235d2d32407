// Compressed movie atoms: a movie atom whose child `cmov` holds the movie atom itself compressed
// with zlib, as authoring tools saved movies for the web: `dcom` names the method, `cmvd` gives
// the size of the uncompressed atom and then the compressed bytes. Read only; a save writes the
// movie atom uncompressed.
#ifndef QTLAYER_COMPRESSED_MOVIE_ATOM_H
#define QTLAYER_COMPRESSED_MOVIE_ATOM_H

#include <cstdint>
#include <vector>

#include "qtlayer/dispatch.h"
#include "qtlayer/movies/atoms.h"

namespace qtl {

constexpr FourCC kCmov = MakeFourCC('c', 'm', 'o', 'v');

// The uncompressed bytes of a `cmov` payload: noErr; featureUnsupported for a method other than
// zlib; badPublicMovieAtom when the atom does not parse, the data does not inflate to at most the
// size it gives, or that size is more than zlib can make of the compressed bytes (so memory stays
// within a fixed multiple of the file's size). May throw std::bad_alloc.
OSErr InflateMovieAtom(ByteReader compressed, std::vector<uint8_t>& inflated);

}  // namespace qtl

#endif  // QTLAYER_COMPRESSED_MOVIE_ATOM_H
