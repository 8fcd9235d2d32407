// Compressed movie atoms: an ffmpeg movie whose movie atom is compressed as authoring tools did
// (ffprobe reads it as the original) reads as the original does, saves as an uncompressed movie
// atom, and compressed data that is not what it claims is refused.
#include <zlib.h>

#include "qtlayer/tests/movies/movie_format_fixture.h"

namespace qtl {
namespace {

void Append32(std::vector<uint8_t>& bytes, uint32_t value) {
  bytes.resize(bytes.size() + 4);
  PutU32(bytes.data() + bytes.size() - 4, value);
}

// A movie atom holding `inflated` compressed: moov { cmov { dcom method, cmvd size data } }.
// `declared` stands for the size of the inflated data unless given.
std::vector<uint8_t> Compressed(const std::vector<uint8_t>& inflated, FourCC method = 0,
                                         uint32_t declared = 0) {
  uLongf length = compressBound(uLong(inflated.size()));
  std::vector<uint8_t> data(length);
  EXPECT_EQ(compress2(data.data(), &length, inflated.data(), uLong(inflated.size()), 9), Z_OK);
  data.resize(length);
  std::vector<uint8_t> atom;
  Append32(atom, uint32_t(8 + 8 + 12 + 12 + data.size()));
  Append32(atom, kMoov);
  Append32(atom, uint32_t(8 + 12 + 12 + data.size()));
  Append32(atom, MakeFourCC('c', 'm', 'o', 'v'));
  Append32(atom, 12);
  Append32(atom, MakeFourCC('d', 'c', 'o', 'm'));
  Append32(atom, method != 0 ? method : MakeFourCC('z', 'l', 'i', 'b'));
  Append32(atom, uint32_t(12 + data.size()));
  Append32(atom, MakeFourCC('c', 'm', 'v', 'd'));
  Append32(atom, declared != 0 ? declared : uint32_t(inflated.size()));
  atom.insert(atom.end(), data.begin(), data.end());
  return atom;
}

class CompressedMovieAtom : public MovieFormatFfmpeg {
 protected:
  // An ffmpeg movie with its movie atom last, and that atom; withMovieAtom puts another in its place.
  std::vector<uint8_t> original, moov;
  size_t moovAt = 0;
  void SetUp() override {
    MovieFormatFfmpeg::SetUp();
    if (IsSkipped()) return;
    const std::string path = dir / "original.mov";
    RunCommand("ffmpeg -v error -y -f lavfi -i testsrc=size=32x24:rate=10:duration=1 "
               "-f lavfi -i sine=sample_rate=8000:duration=1 -c:v mpeg4 -bf 2 -c:a pcm_s16be "
               "-metadata title=Compressed '" + path + "'");
    original = ReadWholeFile(path);
    moovAt = FindAtom(original, "moov");
    ASSERT_NE(moovAt, kNotFound);
    ASSERT_EQ(moovAt + GetU32(original.data() + moovAt), original.size());
    moov.assign(original.begin() + std::ptrdiff_t(moovAt), original.end());
  }
  std::vector<uint8_t> withMovieAtom(const std::vector<uint8_t>& atom) const {
    std::vector<uint8_t> bytes(original.begin(), original.begin() + std::ptrdiff_t(moovAt));
    bytes.insert(bytes.end(), atom.begin(), atom.end());
    return bytes;
  }
  std::string write(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = dir / name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 std::streamsize(bytes.size()));
    return path;
  }
};

TEST_F(CompressedMovieAtom, ReadsAsTheOriginalAndSavesUncompressed) {
  const std::vector<uint8_t> compressed = withMovieAtom(Compressed(moov));
  ASSERT_LT(compressed.size(), original.size());
  const std::string originalPath = write("plain.mov", original);
  const std::string compressedPath = write("compressed.mov", compressed);
  for (size_t stream : {0u, 1u}) {
    const std::vector<Packet> packets = ProbePackets(originalPath, stream), again = ProbePackets(compressedPath, stream);
    ASSERT_FALSE(packets.empty());
    EXPECT_EQ(again.size(), packets.size());  // ffprobe reads the fixture as the original
  }

  Movie plain, movie;
  MovieFileLayout plainLayout, layout;
  MemoryMovieFile plainFile(original), file(compressed);
  ASSERT_EQ(ReadMovieFile(plainFile, plain, plainLayout), noErr);
  ASSERT_EQ(ReadMovieFile(file, movie, layout), noErr);
  ExpectSameMovie(plain, movie);
  ASSERT_EQ(movie.userData.items.size(), plain.userData.items.size());

  // Unchanged, nothing is written; changed, the movie atom goes back uncompressed.
  ASSERT_EQ(UpdateMovieAtom(file, layout, movie), noErr);
  EXPECT_EQ(file.Bytes(), compressed);
  movie.posterTime += 1;
  ASSERT_EQ(UpdateMovieAtom(file, layout, movie), noErr);
  const size_t live = size_t(layout.movieAtomOffset);
  const std::vector<uint8_t> saved = file.Bytes();
  EXPECT_EQ(GetU32(saved.data() + live + 12), kMvhd);
  Movie reread;
  MovieFileLayout rereadLayout;
  ASSERT_EQ(ReadMovieFile(file, reread, rereadLayout), noErr);
  ExpectSameMovie(movie, reread);
  const std::string savedPath = write("saved.mov", saved);
  for (size_t stream : {0u, 1u}) {
    const std::vector<Packet> packets = ProbePackets(originalPath, stream), again = ProbePackets(savedPath, stream);
    ASSERT_EQ(again.size(), packets.size());
    for (size_t i = 0; i < packets.size(); ++i)
      EXPECT_TRUE(again[i].pts == packets[i].pts && again[i].dts == packets[i].dts) << i;
  }
}

TEST_F(CompressedMovieAtom, DataThatIsNotWhatItClaimsIsRefused) {
  const auto read = [](const std::vector<uint8_t>& bytes) {
    MemoryMovieFile file(bytes);
    Movie movie;
    MovieFileLayout layout;
    return ReadMovieFile(file, movie, layout);
  };
  const std::vector<uint8_t> good = Compressed(moov);
  ASSERT_EQ(read(withMovieAtom(good)), noErr);
  std::vector<uint8_t> corrupt = good;
  for (size_t i = 60; i < corrupt.size(); i += 5) corrupt[i] ^= 0x5A;
  std::vector<uint8_t> nested = moov;
  const std::vector<uint8_t> inner = Compressed(moov);
  nested.insert(nested.end(), inner.begin() + 8, inner.end());  // a cmov inside the inflated atom
  PutU32(nested.data(), uint32_t(nested.size()));
  const struct {
    const char* name;
    std::vector<uint8_t> atom;
    OSErr expected;
  } cases[] = {
      {"another compression method", Compressed(moov, MakeFourCC('b', 'z', 'i', 'p')), featureUnsupported},
      {"more than zlib can make of the data", Compressed(moov, 0, 0x7FFFFFFF), badPublicMovieAtom},
      {"less than the data inflates to", Compressed(moov, 0, uint32_t(moov.size() / 2)), badPublicMovieAtom},
      {"damaged data", corrupt, badPublicMovieAtom},
      {"compressed inside compressed", Compressed(nested), badPublicMovieAtom},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(read(withMovieAtom(c.atom)), c.expected);
  }
}

}  // namespace
}  // namespace qtl
