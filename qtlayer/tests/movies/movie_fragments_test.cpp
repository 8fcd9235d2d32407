// Fragmented movies as ffmpeg writes them, in several layouts: read with every packet ffprobe
// reads, each at its place in the file with its size, times and key-frame flag; a file of
// fragments takes no write; hostile fragment tables are refused with a result code.
#include "qtlayer/tests/movies/movie_format_fixture.h"

namespace qtl {
namespace {

struct ProbedPacket {
  int64_t pts = 0, dts = 0;
  uint32_t size = 0;
  uint64_t pos = 0;
  bool key = false;
};

std::vector<ProbedPacket> PacketsOf(const std::string& path, size_t stream) {
  std::vector<ProbedPacket> packets;
  std::istringstream lines(RunCommand("ffprobe -v error -select_streams " + std::to_string(stream) +
                                      " -show_entries packet=pts,dts,size,pos,flags -of csv=p=0 '" +
                                      path + "'"));
  std::string line;
  while (std::getline(lines, line)) {
    ProbedPacket p;
    long long pts, dts;
    unsigned long long pos;
    char flags[8] = {};
    if (std::sscanf(line.c_str(), "%lld,%lld,%u,%llu,%7s", &pts, &dts, &p.size, &pos, flags) != 5)
      continue;
    p.pts = pts;
    p.dts = dts;
    p.pos = pos;
    p.key = flags[0] == 'K';
    packets.push_back(p);
  }
  return packets;
}

// H.264 with frames out of order and key frames every 5 (a fragment each), AAC sound.
const std::string kSources =
    "-f lavfi -i testsrc=size=64x48:rate=10:duration=2 "
    "-f lavfi -i sine=frequency=440:sample_rate=8000:duration=2 -c:v libx264 -g 5 -bf 2 -c:a aac ";

struct Layout {
  const char* name;
  const char* flags;
};
// Fragments after an empty movie atom; the first fragment in the movie atom; DASH (an index per
// fragment, one track per fragment, data offsets from each fragment); CMAF (negative composition
// offsets); fragments after an empty movie atom in a .mov.
const Layout kLayouts[] = {
    {"empty_moov.mp4", "-movflags frag_keyframe+empty_moov"},
    {"moov_first.mp4", "-movflags frag_keyframe"},
    {"dash.mp4", "-movflags frag_keyframe+empty_moov+default_base_moof+separate_moof+dash"},
    {"cmaf.mp4", "-movflags cmaf"},
    {"empty_moov.mov", "-movflags frag_keyframe+empty_moov"},
};

class MovieFragments : public MovieFormatFfmpeg {
 protected:
  std::string make(const Layout& layout) {
    const std::string path = dir / layout.name;
    RunCommand("ffmpeg -v error -y " + kSources + layout.flags + " '" + path + "'");
    EXPECT_TRUE(fs::exists(path)) << layout.name;
    return path;
  }
};

TEST_F(MovieFragments, EveryPacketFfprobeReadsIsASampleOfItsTrack) {
  for (const Layout& layout : kLayouts) {
    SCOPED_TRACE(layout.name);
    const std::string path = make(layout);
    auto file = OpenDiskMovieFile(path, FileAccess::readOnly);
    ASSERT_TRUE(file);
    Movie movie;
    MovieFileLayout where;
    ASSERT_EQ(ReadMovieFile(*file, movie, where), noErr);
    EXPECT_TRUE(where.fragmented);
    ASSERT_EQ(movie.tracks.size(), 2u);
    EXPECT_EQ(movie.tracks[0].media.handler.componentSubtype, kVide);
    EXPECT_EQ(movie.tracks[1].media.handler.componentSubtype, kSoun);
    for (size_t t = 0; t < movie.tracks.size(); ++t) {
      SCOPED_TRACE("track " + std::to_string(t + 1));
      const SampleTable& samples = movie.tracks[t].media.samples;
      const std::vector<ProbedPacket> packets = PacketsOf(path, t);
      ASSERT_EQ(samples.size(), packets.size());
      ASSERT_GT(packets.size(), 10u);
      // ffprobe shifts display times so that none comes before its decoding time.
      int64_t shift = 0;
      for (uint64_t s = 0; s < samples.size(); ++s)
        shift = std::max<int64_t>(shift, -int64_t{samples.CompositionOffsetOf(s)});
      for (size_t s = 0; s < packets.size(); ++s) {
        const Sample sample = samples[s];
        ASSERT_EQ(sample.fileOffset, packets[s].pos) << "sample " << s + 1;
        ASSERT_EQ(sample.size, packets[s].size) << "sample " << s + 1;
        ASSERT_EQ(samples.StartOf(s), packets[s].dts) << "sample " << s + 1;
        ASSERT_EQ(samples.StartOf(s) + sample.compositionOffset + shift, packets[s].pts)
            << "sample " << s + 1;
        ASSERT_EQ(sample.sync, packets[s].key) << "sample " << s + 1;
      }
    }
  }
}

// Neither a new movie atom nor new sample data goes into a file of fragments: the file stays
// byte for byte as it was.
TEST_F(MovieFragments, AFileOfFragmentsTakesNoWrite) {
  const std::string path = make(kLayouts[0]);
  const std::vector<uint8_t> original = ReadWholeFile(path);
  MemoryMovieFile file(original);
  Movie movie;
  MovieFileLayout layout;
  ASSERT_EQ(ReadMovieFile(file, movie, layout), noErr);
  EXPECT_EQ(UpdateMovieAtom(file, layout, movie), noErr);  // unchanged: nothing to write
  movie.posterTime += 1;
  EXPECT_EQ(UpdateMovieAtom(file, layout, movie), featureUnsupported);
  EXPECT_EQ(AddMovieAtom(file, layout, movie), featureUnsupported);
  const uint8_t bytes[4] = {1, 2, 3, 4};
  uint64_t offset = 0;
  EXPECT_EQ(AppendMediaData(file, layout, bytes, sizeof bytes, offset), featureUnsupported);
  EXPECT_EQ(file.Bytes(), original);
}

// Counts, sizes and offsets of fragment tables that would reach past what holds them, or past
// the file, are refused; nothing is read from outside the file.
TEST_F(MovieFragments, HostileFragmentTablesAreRefusedWithAResultCode) {
  const std::vector<uint8_t> good = ReadWholeFile(make(kLayouts[0]));
  const auto read = [](const std::vector<uint8_t>& bytes) {
    MemoryMovieFile file(bytes);
    Movie movie;
    MovieFileLayout layout;
    return ReadMovieFile(file, movie, layout);
  };
  ASSERT_EQ(read(good), noErr);
  // ffmpeg's first video fragment: tfhd flags 0x39 (base data offset, default duration, size and
  // flags), trun flags 0xA05 (data offset, first sample's flags, sizes, composition offsets).
  const size_t tfhd = FindAtom(good, "moof/traf/tfhd"), trun = FindAtom(good, "moof/traf/trun");
  const size_t trex = FindAtom(good, "moov/mvex/trex");
  ASSERT_NE(tfhd, kNotFound);
  ASSERT_NE(trun, kNotFound);
  ASSERT_NE(trex, kNotFound);
  ASSERT_EQ(GetU32(good.data() + tfhd + 8) & 0xFFFFFF, 0x39u);
  ASSERT_EQ(GetU32(good.data() + trun + 8) & 0xFFFFFF, 0xA05u);
  struct Change {
    size_t at;
    uint32_t value;
  };
  struct Case {
    const char* name;
    std::vector<Change> changes;  // big-endian words written at these file offsets
    OSErr expected;
  };
  const std::vector<Case> cases = {
      {"run of more samples than the atom holds", {{trun + 12, 0x40000000}}, invalidSampleTable},
      {"run of as many samples as a count can say", {{trun + 12, 0xFFFFFFFF}}, invalidSampleTable},
      // Only defaults: every sample the default size, more of them than the file has bytes.
      {"run of default samples past the file", {{trun + 8, 0x1}, {trun + 12, 0x7FFFFFFF}},
       invalidSampleTable},
      {"data offset past the file", {{trun + 16, 0x7FFFFFF0}}, invalidSampleTable},
      {"data offset before the file", {{trun + 16, 0x80000000}}, invalidSampleTable},
      {"base data offset past the file", {{tfhd + 16, 0xFFFFFFFF}}, invalidSampleTable},
      {"sample size past the file", {{trun + 24, 0x7FFFFFFF}}, invalidSampleTable},
      {"samples of no bytes", {{trun + 8, 0x1}, {tfhd + 28, 0}}, invalidSampleTable},
      {"a track the movie does not announce", {{tfhd + 12, 99}}, badPublicMovieAtom},
      {"description index past the descriptions", {{trex + 16, 2}}, invalidSampleTable},
      {"description index 0", {{trex + 16, 0}}, invalidSampleTable},
      {"a run before its track's header", {{tfhd + 4, kFree}}, badPublicMovieAtom},
      {"track fragment larger than its fragment", {{tfhd - 8, 0x10000}}, badPublicMovieAtom},
      {"header cut short inside its atom", {{tfhd, 16}}, badPublicMovieAtom},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes = good;
    for (const Change& change : c.changes) PutU32(bytes.data() + change.at, change.value);
    EXPECT_EQ(read(bytes), c.expected);
  }
  // Cut anywhere, the file reads or is refused, and never crashes.
  for (size_t length = 0; length < good.size(); length += 7)
    read(std::vector<uint8_t>(good.begin(), good.begin() + std::ptrdiff_t(length)));
}

}  // namespace
}  // namespace qtl
