// Fuzz target for the movie reader: any bytes as a movie file. A file the reader accepts must
// also survive being written back: updated unchanged it stays as it was; changed, its movie atom
// is updated in the file and read again with the same tracks and samples (a file of movie
// fragments refuses the update and stays as it was); then a sample is appended and the movie
// updated once more.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "qtlayer/movies/movie_file_layout.h"

namespace {

// Reads the file again and checks that it holds `movie`'s tracks with their sample counts.
void ExpectReadsAs(qtl::MovieFileIO& file, const qtl::Movie& movie) {
  qtl::Movie again;
  qtl::MovieFileLayout layout;
  if (qtl::ReadMovieFile(file, again, layout) != noErr) std::abort();
  if (again.tracks.size() != movie.tracks.size()) std::abort();
  for (size_t i = 0; i < movie.tracks.size(); ++i)
    if (again.tracks[i].media.samples.size() != movie.tracks[i].media.samples.size()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qtl::MemoryMovieFile file(std::vector<uint8_t>(data, data + size));
  qtl::Movie movie;
  qtl::MovieFileLayout layout;
  if (qtl::ReadMovieFile(file, movie, layout) != noErr) return 0;

  if (qtl::UpdateMovieAtom(file, layout, movie) != noErr) std::abort();
  if (file.Bytes() != std::vector<uint8_t>(data, data + size)) std::abort();  // nothing changed

  // A file of movie fragments refuses every write and stays as it was.
  movie.posterTime += 1;
  if (layout.fragmented) {
    if (qtl::UpdateMovieAtom(file, layout, movie) != featureUnsupported) std::abort();
    if (file.Bytes() != std::vector<uint8_t>(data, data + size)) std::abort();
    return 0;
  }
  // Only a file with a damaged tail may refuse the update, and it must then be left readable.
  const OSErr update = qtl::UpdateMovieAtom(file, layout, movie);
  if (update != noErr && !(update == ioErr && layout.damagedTail)) std::abort();
  ExpectReadsAs(file, movie);
  if (update != noErr || layout.damagedTail || movie.tracks.empty() ||
      movie.tracks[0].media.descriptions.empty())
    return 0;

  const uint8_t bytes[4] = {1, 2, 3, 4};
  uint64_t offset = 0;
  if (qtl::AppendMediaData(file, layout, bytes, sizeof bytes, offset) != noErr) std::abort();
  movie.tracks[0].media.samples.push_back({offset, sizeof bytes, 1, 1, true});
  if (qtl::UpdateMovieAtom(file, layout, movie) != noErr) std::abort();
  ExpectReadsAs(file, movie);
  return 0;
}
