// File specifications and movie files. A file specification is the native path of a file in an
// existing directory. Open movie files are known by positive reference numbers; a movie made
// from (or into) a file shares the file's data with its reference number, so the movie can still
// read its samples after CloseMovieFile, and the file is closed once both are gone.
//
// Files opened for reading only become writable when a movie is saved into them or samples are
// added: saving an edited movie back into the file it came from is what callers open it for.
//
// Nothing is written into a file that another program changed since it was opened (rewritten in
// place, or another file renamed over its path): the file kept open is checked against what this
// process last left in it (identity, size, modification time where the platform keeps it current,
// movie atom) and against the file its path names now. Movies over one file in this process
// share that record, so each of them still saves after another one did.
#pragma once

#include <memory>
#include <set>
#include <string>

#include "qtlayer/dispatch.h"
#include "qtlayer/movies/movie_file_io.h"
#include "qtlayer/movies/movie_file_layout.h"

namespace qtl {

// What this process last left in a file, shared by the open movie files over it.
struct FileState {
  FileStamp stamp;
  uint64_t movieAtomOffset = 0;
  uint64_t movieAtomSize = 0;  // 0: none
  size_t movieAtomDigest = 0;
};

class MovieFileData {
 public:
  MovieFileData(std::string path, std::unique_ptr<MovieFileIO> io, bool writable);
  ~MovieFileData();
  MovieFileData(const MovieFileData&) = delete;
  MovieFileData& operator=(const MovieFileData&) = delete;

  MovieFileIO& IO() { return *io_; }
  const MovieFileLayout& Layout() const { return layout_; }

  // Reads the movie in the file and takes its layout.
  OSErr ReadMovie(qtl::Movie& movie);
  // Writes the start of a new movie file.
  OSErr Start();
  // Before samples are added: fileChangedErr when another program changed the file, wrPermErr
  // when a file opened for reading cannot be written.
  OSErr MakeWritable();
  // Appends sample bytes (AppendMediaData), or writes the movie atom with `write` (AddMovieAtom
  // or UpdateMovieAtom), after the checks of MakeWritable.
  OSErr AppendSamples(const void* data, size_t size, uint64_t& offset);
  OSErr SaveMovieAtom(qtl::Movie& movie, MovieAtom&& atom,
                      OSErr (*write)(MovieFileIO&, MovieFileLayout&, qtl::Movie&, MovieAtom&&));

 private:
  // fileChangedErr unless the file is as this process left it, and still the one at its path.
  OSErr CheckUnchanged(bool movieAtomToo);
  // After this process wrote to the file (or tried to).
  void Wrote(bool movieAtomToo);

  std::string path_;
  std::string identity_;  // the file's canonical path while this object holds it
  std::multiset<std::string>& filesInUse_;  // where identity_ is entered
  std::unique_ptr<MovieFileIO> io_;
  MovieFileLayout layout_;
  std::shared_ptr<FileState> state_;
  bool writable_;
};

OSErr QTL_CALL NativePathNameToFSSpec(const char* path, FSSpec* spec, int32_t flags) noexcept;
// The creator code has no meaning on this platform: it is accepted and not stored.
OSErr QTL_CALL CreateMovieFile(const FSSpec* spec, OSType creator, ScriptCode scriptTag,
                               int32_t createMovieFileFlags, int16_t* resRefNum,
                               ::Movie* newMovie) noexcept;
OSErr QTL_CALL OpenMovieFile(const FSSpec* spec, int16_t* resRefNum, SignedByte permission) noexcept;
OSErr QTL_CALL NewMovieFromFile(::Movie* theMovie, int16_t resRefNum, int16_t* resId,
                                StringPtr resName, int16_t newMovieFlags,
                                Boolean* dataRefWasChanged) noexcept;
OSErr QTL_CALL AddMovieResource(::Movie theMovie, int16_t resRefNum, int16_t* resId,
                                ConstStringPtr resName) noexcept;
OSErr QTL_CALL UpdateMovieResource(::Movie theMovie, int16_t resRefNum, int16_t resId,
                                   ConstStringPtr resName) noexcept;
OSErr QTL_CALL CloseMovieFile(int16_t resRefNum) noexcept;
OSErr QTL_CALL DeleteMovieFile(const FSSpec* spec) noexcept;

// The id that NewMovieFromFile reports for a movie atom in the file's data.
inline constexpr int16_t kMovieInDataForkResID = -1;

}  // namespace qtl
