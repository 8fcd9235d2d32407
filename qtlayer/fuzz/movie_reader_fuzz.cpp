// Fuzz target for the movie reader: any bytes as a movie file. A file the reader accepts must
// also survive being written back: its movie atom rebuilt, updated in the file and read again
// with the same tracks and samples.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "qtlayer/movie_reader.h"
#include "qtlayer/movie_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qtl::MemoryMovieFile file(std::vector<uint8_t>(data, data + size));
  qtl::Movie movie;
  qtl::MovieFileLayout layout;
  if (qtl::ReadMovieFile(file, movie, layout) != noErr) return 0;

  // Only a file with a damaged tail may refuse the update, and it must then be left readable.
  const OSErr update = qtl::UpdateMovieAtom(file, layout, movie);
  if (update != noErr && !(update == ioErr && layout.damagedTail)) std::abort();
  qtl::Movie again;
  qtl::MovieFileLayout againLayout;
  if (qtl::ReadMovieFile(file, again, againLayout) != noErr) std::abort();
  if (again.tracks.size() != movie.tracks.size()) std::abort();
  for (size_t i = 0; i < movie.tracks.size(); ++i)
    if (again.tracks[i].media.samples.size() != movie.tracks[i].media.samples.size()) std::abort();
  return 0;
}
