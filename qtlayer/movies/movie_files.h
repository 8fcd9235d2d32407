// File specifications and movie files. A file specification is the native path of a file in an
// existing directory. Open movie files are known by positive reference numbers; a movie made
// from (or into) a file shares the file's data with its reference number, so the movie can still
// read its samples after CloseMovieFile, and the file is closed once both are gone.
//
// Files opened for reading only become writable when a movie is saved into them or samples are
// added: saving an edited movie back into the file it came from is what callers open it for.
#pragma once

#include <memory>
#include <set>
#include <string>

#include "qtlayer/dispatch.h"
#include "qtlayer/movies/movie_file_io.h"
#include "qtlayer/movies/movie_file_layout.h"

namespace qtl {

class MovieFileData {
 public:
  MovieFileData(std::string path, std::unique_ptr<MovieFileIO> io, bool writable);
  ~MovieFileData();
  MovieFileData(const MovieFileData&) = delete;
  MovieFileData& operator=(const MovieFileData&) = delete;

  MovieFileIO& IO() { return *io_; }
  MovieFileLayout& Layout() { return layout_; }
  // Reopens a file opened for reading with write access; false when that is refused.
  bool MakeWritable();

 private:
  std::string path_;
  std::string identity_;  // the file's canonical path while this object holds it
  std::multiset<std::string>& filesInUse_;  // where identity_ is entered
  std::unique_ptr<MovieFileIO> io_;
  MovieFileLayout layout_;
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
