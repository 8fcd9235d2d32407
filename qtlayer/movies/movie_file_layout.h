// Where a movie file keeps its parts, and the file-level steps that read and change them: the
// walk over the top-level atoms that finds the movie atom, and the writes that lay out a file.
// A new file is `ftyp`, then the media data (`wide` + `mdat`) that samples are appended to as
// they come, then the movie atom. Sample bytes never move once written. None of these throw.
#ifndef QTLAYER_MOVIE_FILE_LAYOUT_H
#define QTLAYER_MOVIE_FILE_LAYOUT_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "qtlayer/movies/atoms.h"
#include "qtlayer/dispatch.h"
#include "qtlayer/movies/movie_file_io.h"
#include "qtlayer/movies/movie_model.h"
#include "qtlayer/movies/movie_atom_sources.h"

namespace qtl {

// Where a movie file keeps its movie atom and the media data that new samples go into.
struct MovieFileLayout {
  uint64_t movieAtomOffset = 0;  // the `moov` header; meaningful only when movieAtomSize != 0
  uint64_t movieAtomSize = 0;    // 0: the file has no movie atom yet
  size_t movieAtomDigest = 0;    // a hash of the movie atom's bytes after its header
  uint64_t mediaDataOffset = 0;  // the `wide` placeholder before the open `mdat` header
  uint64_t mediaDataSize = 0;    // bytes from mediaDataOffset to the end of the open media data
                                 // (both headers included); 0: none open
  bool lastAtomToEndOfFile = false;  // the file's last atom has size 0 ("to end of file"), so it
  uint64_t lastAtomOffset = 0;       // needs its real size before anything is appended
  uint64_t end = 0;          // the end of the last whole atom: appended atoms go here, over a
                             // tail too short to be an atom
  bool damagedTail = false;  // an atom after the movie atom that does not parse: what is appended
                             // would be unreachable, so nothing is
  bool fragmented = false;   // the file holds movie fragments (`moof`)
  std::vector<uint64_t> laterMovieAtoms;  // further `moov` atoms, which readers skip; they become
                                          // free space when a new movie atom is appended
  uint64_t fileSize = 0;     // the file's size when the layout was taken or last written: every
                             // write first checks that the file is still as the layout says
};

// Reads the first movie atom of the file, inflated when it is compressed, with the samples of
// the file's movie fragments (movie_fragments.h). On success `layout` says where it lies, and the
// movie remembers what the writer makes of it (so that a save writes only what changed); on
// failure `movie` is left in an unspecified state. Results: noErr; noMovieFound (no movie atom);
// ioErr; badPublicMovieAtom (a movie atom, fragment or top-level atom that does not parse);
// invalidSampleTable; featureUnsupported (a compression other than zlib); memFullErr;
// couldNotResolveDataRef (sample data in another file).
OSErr ReadMovieFile(MovieFileIO& file, Movie& movie, MovieFileLayout& layout);

// Writes the start of a new movie file into an empty file: `ftyp` and an empty media data atom.
OSErr StartMovieFile(MovieFileIO& file, MovieFileLayout& layout);

// Appends sample bytes to the media data and gives the file offset where they start. When the
// file has no open media data at its end (an opened file, or one whose movie atom was written
// after the media data), a new media data atom is started at the end of the file. The media data
// atom switches to a 64-bit size in place when it passes 4 GiB.
OSErr AppendMediaData(MovieFileIO& file, MovieFileLayout& layout, const void* data, size_t size,
                      uint64_t& offset);

// Appending fails with ioErr, before anything is written, when an atom after the movie atom does
// not parse: a reader could not walk past it to what was appended.
//
// Every write first checks the file against the layout (size, movie atom); a file that changed
// since (another movie over the same file saved into it) has its layout walked again first. A
// file of movie fragments takes no write: featureUnsupported, the file left as it is.

// Writes the movie atom whole into free space that no live atom uses (the first run of free atoms
// it fits, else the end of the file), makes it durable, then frees the movie atom(s) the file had
// before; the file is cut back where the old one ended it. At every moment the file holds a whole
// movie atom over intact samples, so a save that is killed leaves the version before or after
// it. A failed write takes back what was written and gives ioErr; a fragmented file gives
// featureUnsupported and is not written. The movie then remembers itself as saved.
OSErr AddMovieAtom(MovieFileIO& file, MovieFileLayout& layout, Movie& movie, MovieAtom&& atom);
OSErr AddMovieAtom(MovieFileIO& file, MovieFileLayout& layout, Movie& movie);

// As AddMovieAtom; the form that builds the atom writes nothing when the file already holds the
// movie as it is.
OSErr UpdateMovieAtom(MovieFileIO& file, MovieFileLayout& layout, Movie& movie, MovieAtom&& atom);
OSErr UpdateMovieAtom(MovieFileIO& file, MovieFileLayout& layout, Movie& movie);

// The digest of the movie atom of `size` bytes at `offset` as movieAtomDigest has it; false when
// no such movie atom is there.
bool DigestOfMovieAtom(MovieFileIO& file, uint64_t offset, uint64_t size, size_t& digest);

}  // namespace qtl

#endif  // QTLAYER_MOVIE_FILE_LAYOUT_H
