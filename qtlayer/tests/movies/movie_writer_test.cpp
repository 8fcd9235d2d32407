// The movie writer: our files read back whole, large offsets, and our files accepted by ffprobe
// and decoded by ffmpeg.
#include "qtlayer/tests/movies/movie_format_fixture.h"

namespace qtl {
namespace {

// ---- Our files, read back ---------------------------------------------------------------------

TEST(MovieFormatRoundTrip, ReadsBackEveryFieldAndEverySample) {
  MemoryMovieFile file;
  MovieFileLayout layout;
  const WrittenMovie written = WriteSampleMovie(file, layout);

  EXPECT_EQ(TopLevelTypes(file), (std::vector<std::string>{"ftyp", "wide", "mdat", "moov"}));
  Movie read;
  MovieFileLayout readLayout;
  ASSERT_EQ(ReadMovieFile(file, read, readLayout), noErr);
  ExpectSameMovie(written.movie, read);
  EXPECT_EQ(readLayout.movieAtomOffset, layout.movieAtomOffset);
  EXPECT_EQ(readLayout.movieAtomSize, layout.movieAtomSize);
  // The edit list makes the video 70 units long (a 10-unit gap, then 60); the sound is 0.1 s.
  EXPECT_EQ(read.tracks[0].duration, 70u);
  EXPECT_EQ(read.tracks[1].duration, 60u);
  EXPECT_EQ(read.duration, 70u);
  EXPECT_EQ(read.nextTrackId, 3u);
  // The sample bytes are where the tables say.
  for (size_t i = 0; i < written.frames.size(); ++i) {
    std::vector<uint8_t> bytes(written.frames[i].size());
    ASSERT_TRUE(file.Read(read.tracks[0].media.samples[i].fileOffset, bytes.data(), bytes.size()));
    EXPECT_EQ(bytes, written.frames[i]);
  }
}

TEST(MovieFormatRoundTrip, EqualAndEmptySampleSizes) {
  // Equal sizes are written once; equal sizes of 0 need the table, since 0 there means "a table
  // follows".
  for (uint32_t size : {0u, 5u}) {
    Movie movie;
    movie.tracks.push_back(VideoTrack(1, 2, 2, 600));
    for (int i = 0; i < 3; ++i) movie.tracks[0].media.samples.push_back({100, size, 10, 1, true});
    const std::vector<uint8_t> atom = BuildMovieAtom(movie);
    Movie read;
    ASSERT_EQ(ParseMovieAtom(atom.data() + 8, atom.size() - 8, 1000, read), noErr) << size;
    ExpectSameMovie(movie, read);
  }
}

TEST(MovieFormatRoundTrip, TimesPast32BitsAndNegativeOffsetsUseVersion1Tables) {
  Movie movie;
  movie.creationTime = uint64_t(1) << 33;
  movie.tracks.push_back(VideoTrack(1, 2, 2, 600));
  Track& track = movie.tracks[0];
  track.modificationTime = uint64_t(1) << 34;
  track.media.samples.push_back({100, 5, 0xFFFFFFFF, 1, true, 7});
  track.media.samples.push_back({105, 5, 0xFFFFFFFF, 1, false, -7});
  track.edits = {{int64_t(1) << 33, int64_t(1) << 32, 0x8000}};
  const std::vector<uint8_t> atom = BuildMovieAtom(movie);
  for (const char* header : {"moov/mvhd", "moov/trak/tkhd", "moov/trak/edts/elst", "moov/trak/mdia/mdhd",
                             "moov/trak/mdia/minf/stbl/ctts"}) {
    const size_t at = FindAtom(atom, header);
    ASSERT_NE(at, kNotFound) << header;
    EXPECT_EQ(atom[at + 8], 1) << header;
  }
  Movie read;
  ASSERT_EQ(ParseMovieAtom(atom.data() + 8, atom.size() - 8, 1000, read), noErr);
  ExpectSameMovie(movie, read);
  EXPECT_EQ(read.tracks[0].media.duration, 2 * uint64_t(0xFFFFFFFF));
}

TEST(MovieFormatRoundTrip, TopLevelSizesOf0And64Bits) {
  MemoryMovieFile file;
  MovieFileLayout layout;
  const WrittenMovie written = WriteSampleMovie(file, layout);
  const std::vector<uint8_t>& good = file.Bytes();
  const size_t moov = FindAtom(good, "moov");
  // The last atom with size 0: it runs to the end of the file.
  std::vector<uint8_t> toEnd = good;
  PutU32(toEnd.data() + moov, 0);
  // The movie atom with a 64-bit size, and the media data's header over its `wide` atom.
  std::vector<uint8_t> wide(good.begin(), good.begin() + std::ptrdiff_t(moov));
  const size_t wideAt = FindAtom(good, "wide");
  const uint64_t mdatSize = GetU32(good.data() + wideAt + 8);
  PutU32(wide.data() + wideAt, 1);
  PutU32(wide.data() + wideAt + 4, kMdat);
  PutU64(wide.data() + wideAt + 8, mdatSize + 8);
  const uint8_t header[16] = {0, 0, 0, 1, 'm', 'o', 'o', 'v'};
  wide.insert(wide.end(), header, header + 16);
  PutU64(wide.data() + moov + 8, layout.movieAtomSize + 8);
  wide.insert(wide.end(), good.begin() + std::ptrdiff_t(moov) + 8, good.end());
  for (const std::vector<uint8_t>* bytes : {&toEnd, &wide}) {
    MemoryMovieFile variant(*bytes);
    Movie read;
    ASSERT_EQ(ReadMovieFile(variant, read, layout), noErr);
    ExpectSameMovie(written.movie, read);
  }
}

TEST(MovieFormatRoundTrip, TextItemEntriesKeepTheirRegionCodes) {
  const std::vector<TextEntry> entries = {{0, "Hello"}, {1, "Bonjour"}, {0x7FFF, ""}};
  const std::vector<uint8_t> bytes = EncodeTextEntries(entries);
  const std::vector<uint8_t> expected = {0, 5, 0, 0, 'H', 'e', 'l', 'l', 'o', 0, 7, 0, 1, 'B', 'o',
                                         'n', 'j', 'o', 'u', 'r', 0, 0, 0x7F, 0xFF};
  EXPECT_EQ(bytes, expected);
  const std::vector<TextEntry> decoded = DecodeTextEntries(bytes.data(), bytes.size());
  ASSERT_EQ(decoded.size(), 3u);
  EXPECT_EQ(decoded[1].regionCode, 1);
  EXPECT_EQ(decoded[1].text, "Bonjour");
  // A length that runs past the item is cut at its end; a short tail is ignored.
  const std::vector<uint8_t> overlong = {0, 9, 0, 0, 'a', 'b', 0};
  const std::vector<TextEntry> cut = DecodeTextEntries(overlong.data(), overlong.size());
  ASSERT_EQ(cut.size(), 1u);
  EXPECT_EQ(cut[0].text, std::string("ab\0", 3));
}

// ---- Large files ------------------------------------------------------------------------------

// A file that keeps only the bytes written at its start and after `keepFrom`, so that gigabytes of
// sample data cost nothing.
class SparseFile final : public MovieFileIO {
 public:
  uint64_t Size() const override { return size_; }
  bool Read(uint64_t offset, void* out, size_t count) override {
    if (offset + count > size_) return false;
    for (size_t i = 0; i < count; ++i) {
      auto it = kept_.find(offset + i);
      static_cast<uint8_t*>(out)[i] = it == kept_.end() ? 0 : it->second;
    }
    return true;
  }
  bool Write(uint64_t offset, const void* data, size_t count) override {
    if (count <= 64 || offset >= keepFrom)
      for (size_t i = 0; i < count; ++i) kept_[offset + i] = static_cast<const uint8_t*>(data)[i];
    size_ = std::max(size_, offset + count);
    return true;
  }
  bool Flush() override { return true; }
  bool Truncate(uint64_t size) override {
    kept_.erase(kept_.lower_bound(size), kept_.end());
    size_ = size;
    return true;
  }
  FileStamp Stamp() const override { return {0, 0, size_, 0}; }
  uint64_t keepFrom = ~uint64_t(0);

 private:
  std::map<uint64_t, uint8_t> kept_;
  uint64_t size_ = 0;
};

TEST(MovieFormatLargeFiles, MediaDataPast4GiBUses64BitSizesAndOffsets) {
  SparseFile file;
  MovieFileLayout layout;
  ASSERT_EQ(StartMovieFile(file, layout), noErr);
  Movie movie;
  movie.tracks = {VideoTrack(1, 1024, 1024, 600), VideoTrack(2, 1024, 1024, 600)};
  const std::vector<uint8_t> frame(4 << 20, 0x5A);
  for (int i = 0; i < 1100; ++i) {  // 1100 x 4 MiB, interleaved: chunks past 4 GiB
    uint64_t offset = 0;
    ASSERT_EQ(AppendMediaData(file, layout, frame.data(), frame.size(), offset), noErr);
    movie.tracks[i % 2].media.samples.push_back({offset, uint32_t(frame.size()), 20, 1, true});
  }
  file.keepFrom = file.Size();
  ASSERT_EQ(AddMovieAtom(file, layout, movie), noErr);

  // The mdat header took over the `wide` placeholder: size 1, then the 64-bit size.
  uint8_t header[16];
  ASSERT_TRUE(file.Read(layout.mediaDataOffset, header, 16));
  EXPECT_EQ(GetU32(header), 1u);
  EXPECT_EQ(GetU32(header + 4), kMdat);
  EXPECT_EQ((uint64_t(GetU32(header + 8)) << 32) | GetU32(header + 12), layout.mediaDataSize);
  EXPECT_EQ(TopLevelTypes(file), (std::vector<std::string>{"ftyp", "mdat", "moov"}));
  EXPECT_NE(FindAtom(BuildMovieAtom(movie), "moov/trak/mdia/minf/stbl/co64"), kNotFound);

  Movie read;
  MovieFileLayout readLayout;
  ASSERT_EQ(ReadMovieFile(file, read, readLayout), noErr);
  ExpectSameMovie(movie, read);
  EXPECT_GT(read.tracks[1].media.samples.back().fileOffset, uint64_t(1) << 32);
}

// ---- Files other programs read ----------------------------------------------------------------

TEST_F(MovieFormatFfmpeg, OurFilesAreReadByFfprobeAndDecodedByFfmpeg) {
  const std::string path = dir / "ours.mov";
  WrittenMovie written;
  {
    auto file = OpenDiskMovieFile(path, FileAccess::createReadWrite);
    ASSERT_TRUE(file);
    MovieFileLayout layout;
    written = WriteSampleMovie(*file, layout);
  }
  const auto probe = Probe(path);
  const std::map<std::string, std::string> expectedProbe = {
      {"format.nb_streams", "2"},
      {"format.duration", "0.116667"},  // 70 units at 600 per second
      {"format.tags.title", "Hello"},
      {"format.tags.copyright", "(c) us"},
      {"streams.stream.0.codec_name", "rawvideo"},
      {"streams.stream.0.width", "4"},
      {"streams.stream.0.height", "2"},
      {"streams.stream.0.nb_frames", "3"},
      {"streams.stream.0.time_base", "1/600"},
      {"streams.stream.0.duration_ts", "60"},  // the leading gap shows as the start time
      {"streams.stream.0.start_time", "0.016667"},
      {"streams.stream.0.tags.handler_name", "Video Media Handler"},
      {"streams.stream.1.codec_name", "pcm_s16be"},
      {"streams.stream.1.sample_rate", "8000"},
      {"streams.stream.1.channels", "1"},
      {"streams.stream.1.nb_frames", "800"},
      {"streams.stream.1.tags.language", "eng"},
  };
  for (const auto& [key, value] : expectedProbe) {
    const auto found = probe.find(key);
    EXPECT_TRUE(found != probe.end() && found->second == value)
        << key << " = " << (found == probe.end() ? "(missing)" : found->second);
  }

  // ffmpeg decodes exactly the bytes we stored: frames and sound.
  const std::string frames = dir / "frames.raw", sound = dir / "sound.raw";
  RunCommand("ffmpeg -v error -y -i '" + path + "' -map 0:v -vsync passthrough -f rawvideo "
             "-pix_fmt rgb24 '" + frames + "' -map 0:a -f s16be '" + sound + "'");
  std::vector<uint8_t> expected;
  for (const auto& frame : written.frames) expected.insert(expected.end(), frame.begin(), frame.end());
  EXPECT_EQ(ReadWholeFile(frames), expected);
  EXPECT_EQ(ReadWholeFile(sound), written.sound);
}

}  // namespace
}  // namespace qtl
