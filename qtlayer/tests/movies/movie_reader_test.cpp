// The movie reader: ffmpeg's files read as ffprobe sees them, and hostile files refused.
#include "qtlayer/movies/sample_table_atoms.h"
#include "qtlayer/tests/movies/movie_format_fixture.h"

namespace qtl {
namespace {

// {count, duration} runs of a time-to-sample table, and of what a media's samples last.
using Runs = std::vector<std::pair<uint32_t, uint32_t>>;

std::vector<uint32_t> Expanded(const Runs& runs) {
  std::vector<uint32_t> durations;
  for (const auto& [count, duration] : runs) durations.insert(durations.end(), count, duration);
  return durations;
}

// What the samples of a table with time-to-sample entries `entries` last, one byte each in one
// chunk, in a media whose header gives `headerDuration`.
std::vector<uint32_t> DurationsRead(const Runs& entries, uint64_t headerDuration) {
  uint32_t count = 0;
  for (const auto& entry : entries) count += entry.first;
  std::vector<std::vector<uint8_t>> payloads;
  const auto table = [&](std::vector<uint32_t> words) {
    std::vector<uint8_t>& bytes = payloads.emplace_back(words.size() * 4);
    for (size_t i = 0; i < words.size(); ++i) PutU32(bytes.data() + 4 * i, words[i]);
    return ByteReader(bytes.data(), bytes.size());
  };
  payloads.reserve(5);
  std::vector<uint32_t> timeToSample = {0, uint32_t(entries.size())};
  for (const auto& [n, duration] : entries) timeToSample.insert(timeToSample.end(), {n, duration});
  SampleTableAtoms atoms;
  atoms.timeToSample = {true, table(timeToSample)};
  atoms.sampleSizes = {true, table({0, 1, count})};
  atoms.sampleToChunk = {true, table({0, 1, 1, count, 1})};
  atoms.chunkOffsets = {true, table({0, 1, 0})};
  atoms.descriptions = {true, table({0, 1, 16, kRaw, 0, 1})};
  Media media;
  media.duration = headerDuration;
  EXPECT_EQ(ReadSampleTables(atoms, count, media), noErr);
  std::vector<uint32_t> durations;
  for (uint64_t i = 0; i < media.samples.size(); ++i) durations.push_back(media.samples.DurationOf(i));
  return durations;
}

// A sample of duration 0 would have no time of its own to be found at: it gets one unit from a
// neighbour, so the others keep their times and the media its length; a table of nothing but
// zeros spreads its samples over the media header's duration.
TEST(MovieFormatReader, SamplesOfNoDurationGetTimeOfTheirOwn) {
  const struct {
    const char* name;
    Runs entries;
    uint64_t headerDuration;
    Runs expected;
  } cases[] = {
      {"every sample 0", {{75, 0}}, 38400, {{75, 512}}},
      {"every sample 0, spread unevenly", {{4, 0}}, 10, {{2, 2}, {2, 3}}},
      {"every sample 0, no header duration", {{3, 0}}, 0, {{3, 1}}},
      {"the last sample 0", {{74, 512}, {1, 0}}, 0, {{73, 512}, {1, 511}, {1, 1}}},
      {"the first sample 0", {{1, 0}, {74, 512}}, 0, {{1, 1}, {1, 511}, {73, 512}}},
      {"two in the middle", {{4, 512}, {2, 0}, {69, 512}}, 0, {{3, 512}, {1, 510}, {2, 1}, {69, 512}}},
      {"neighbours too short to spare", {{1, 1}, {3, 0}, {1, 1}}, 0, {{5, 1}}},
      {"empty runs between", {{2, 5}, {0, 9}, {2, 0}}, 0, {{1, 5}, {1, 3}, {2, 1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DurationsRead(c.entries, c.headerDuration), Expanded(c.expected));
  }
}

TEST_F(MovieFormatFfmpeg, OpenWithTheTracksTimesAndSamplesFfprobeLists) {
  const std::string video = "-f lavfi -i testsrc=size=32x24:rate=10:duration=1.5 ";
  const std::string sine = "-f lavfi -i sine=frequency=440:sample_rate=8000:duration=1 ";
  struct Case {
    const char* name;
    std::string arguments;
    size_t videoTracks, soundTracks;
  };
  const std::vector<Case> cases = {
      {"png", video + "-c:v png", 1, 0},
      {"mjpeg", video + "-c:v mjpeg", 1, 0},
      {"rawvideo", video + "-c:v rawvideo -pix_fmt rgb24", 1, 0},
      {"key frames every 4", video + "-c:v mpeg4 -g 4", 1, 0},
      {"frames out of order", video + "-c:v mpeg4 -bf 2 -g 6", 1, 0},
      {"sound big-endian", video + sine + "-c:v png -c:a pcm_s16be", 1, 1},
      {"sound little-endian", sine + "-c:a pcm_s16le", 0, 1},
      {"two video tracks",
       video + "-f lavfi -i testsrc=size=16x16:rate=25:duration=1 -map 0 -map 1 -c:v png", 2, 0},
      {"metadata", video + "-c:v png -metadata title=Hello -metadata comment=World", 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir / (std::string(c.name) + ".mov");
    RunCommand("ffmpeg -v error -y " + c.arguments + " '" + path + "'");
    ASSERT_TRUE(fs::exists(path));
    ExpectAsFfprobeSeesIt(path, c.videoTracks, c.soundTracks);
  }
}

TEST_F(MovieFormatFfmpeg, MetadataShowsAsTextItems) {
  const std::string path = dir / "tags.mov";
  RunCommand("ffmpeg -v error -y -f lavfi -i testsrc=size=16x16:rate=5:duration=1 -c:v png "
             "-metadata title=Hello -metadata comment=World '" + path + "'");
  auto file = OpenDiskMovieFile(path, FileAccess::readOnly);
  ASSERT_TRUE(file);
  Movie movie;
  MovieFileLayout layout;
  ASSERT_EQ(ReadMovieFile(*file, movie, layout), noErr);
  std::map<FourCC, std::string> texts;
  for (const UserDataItem& item : movie.userData.items)
    if ((item.type >> 24) == 0xA9) {
      const std::vector<TextEntry> entries = DecodeTextEntries(item.bytes.data(), item.bytes.size());
      if (!entries.empty()) texts[item.type] = entries[0].text;
    }
  EXPECT_EQ(texts[kTitle], "Hello");
  EXPECT_EQ(texts[MakeFourCC('\xA9', 'c', 'm', 't')] + texts[kComment], "World");
}

// ---- Bad input -------------------------------------------------------------------------------

std::vector<uint8_t> SampleMovieBytes() {
  MemoryMovieFile file;
  MovieFileLayout layout;
  WriteSampleMovie(file, layout);
  return file.Bytes();
}

OSErr ReadBytes(const std::vector<uint8_t>& bytes) {
  MemoryMovieFile file(bytes);
  Movie movie;
  MovieFileLayout layout;
  return ReadMovieFile(file, movie, layout);
}

TEST(MovieFormatBadInput, HostileAtomsAreRejectedWithAResultCode) {
  const std::vector<uint8_t> good = SampleMovieBytes();
  ASSERT_EQ(ReadBytes(good), noErr);
  struct Case {
    const char* name;
    const char* atom;  // path of the atom to change
    size_t at;         // offset inside it
    uint32_t value;    // written big-endian
    OSErr expected;
  };
  const std::vector<Case> cases = {
      {"moov size past the end", "moov", 0, 0x7FFFFFF0, badPublicMovieAtom},
      {"moov size below its header", "moov", 0, 4, badPublicMovieAtom},
      {"64-bit moov size past the end", "moov", 0, 1, badPublicMovieAtom},
      {"child larger than its parent", "moov/trak", 0, 0x10000, badPublicMovieAtom},
      {"child size below its header", "moov/trak/mdia", 0, 7, badPublicMovieAtom},
      {"mvhd cut short", "moov/mvhd", 0, 20, badPublicMovieAtom},
      {"mvhd time scale 0", "moov/mvhd", 20, 0, badPublicMovieAtom},
      {"mdhd time scale 0", "moov/trak/mdia/mdhd", 20, 0, badPublicMovieAtom},
      {"unknown header version", "moov/trak/tkhd", 8, 0x02000000, badPublicMovieAtom},
      {"edit count beyond the atom", "moov/trak/edts/elst", 12, 0x40000000, badEditList},
      {"description count beyond the atom", "moov/trak/mdia/minf/stbl/stsd", 12, 0xFFFFFFFF, badPublicMovieAtom},
      {"description size beyond the atom", "moov/trak/mdia/minf/stbl/stsd", 16, 0x1000, badPublicMovieAtom},
      {"time-to-sample count beyond the atom", "moov/trak/mdia/minf/stbl/stts", 12, 0x20000000, invalidSampleTable},
      {"too few sample durations", "moov/trak/mdia/minf/stbl/stts", 16, 2, invalidSampleTable},
      {"sync count beyond the atom", "moov/trak/mdia/minf/stbl/stss", 12, 0x40000000, invalidSampleTable},
      {"sync sample beyond the samples", "moov/trak/mdia/minf/stbl/stss", 16, 4, invalidSampleTable},
      {"sync sample 0", "moov/trak/mdia/minf/stbl/stss", 16, 0, invalidSampleTable},
      {"chunk map count beyond the atom", "moov/trak/mdia/minf/stbl/stsc", 12, 0x15555556, invalidSampleTable},
      {"first chunk 0", "moov/trak/mdia/minf/stbl/stsc", 16, 0, invalidSampleTable},
      {"first chunk past the chunks", "moov/trak/mdia/minf/stbl/stsc", 16, 99, invalidSampleTable},
      {"description index 0", "moov/trak/mdia/minf/stbl/stsc", 24, 0, invalidSampleTable},
      {"description index past the descriptions", "moov/trak/mdia/minf/stbl/stsc", 24, 2, invalidSampleTable},
      {"sample count beyond the size table", "moov/trak/mdia/minf/stbl/stsz", 16, 0x40000000, invalidSampleTable},
      {"more equal-size samples than the file has bytes", "moov/trak[2]/mdia/minf/stbl/stsz", 16, 0x00FFFFFF, invalidSampleTable},
      {"sample size past the end of the file", "moov/trak/mdia/minf/stbl/stsz", 12, 0x7FFFFFFF, invalidSampleTable},
      {"chunk count beyond the atom", "moov/trak/mdia/minf/stbl/stco", 12, 0x40000000, invalidSampleTable},
      {"chunk offset past the end of the file", "moov/trak/mdia/minf/stbl/stco", 16, 0xFFFFFFF0, invalidSampleTable},
      {"udta item size past its parent", "moov/udta", 8, 0x1000, badPublicMovieAtom},
      // Tables that are missing or contradict each other: the track cannot be represented.
      {"no media information", "moov/trak/mdia/minf", 4, kFree, invalidSampleTable},
      {"no sample table", "moov/trak/mdia/minf/stbl", 4, kFree, invalidSampleTable},
      {"no sample sizes", "moov/trak/mdia/minf/stbl/stsz", 4, kFree, invalidSampleTable},
      {"no sample durations", "moov/trak/mdia/minf/stbl/stts", 4, kFree, invalidSampleTable},
      {"no chunk map", "moov/trak/mdia/minf/stbl/stsc", 4, kFree, invalidSampleTable},
      {"no chunk offsets", "moov/trak/mdia/minf/stbl/stco", 4, kFree, invalidSampleTable},
      {"no sample descriptions", "moov/trak/mdia/minf/stbl/stsd", 4, kFree, invalidSampleTable},
      {"more durations than sizes", "moov/trak/mdia/minf/stbl/stts", 16, 4, invalidSampleTable},
      {"fewer sizes than durations", "moov/trak/mdia/minf/stbl/stsz", 16, 2, invalidSampleTable},
      {"chunks holding more samples than there are", "moov/trak/mdia/minf/stbl/stsc", 20, 4, invalidSampleTable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes = good;
    std::string path = c.atom;
    size_t at = 0;
    if (const size_t second = path.find("[2]"); second != std::string::npos) {
      // The second track: hide the first one's type for the lookup.
      const size_t firstTrak = FindAtom(bytes, "moov/trak");
      std::vector<uint8_t> hidden = bytes;
      hidden[firstTrak + 4] = 'X';
      path.erase(second, 3);
      at = FindAtom(hidden, path);
    } else {
      at = FindAtom(bytes, path);
    }
    ASSERT_NE(at, kNotFound);
    PutU32(bytes.data() + at + c.at, c.value);
    EXPECT_EQ(ReadBytes(bytes), c.expected);
  }
}

TEST(MovieFormatBadInput, EveryTruncationFailsCleanly) {
  const std::vector<uint8_t> good = SampleMovieBytes();
  for (size_t length = 0; length < good.size(); ++length) {
    const std::vector<uint8_t> cut(good.begin(), good.begin() + std::ptrdiff_t(length));
    ASSERT_NE(ReadBytes(cut), noErr) << "cut at " << length;
  }
}

TEST(MovieFormatBadInput, NoMovieOrGarbageIsNotAMovie) {
  EXPECT_EQ(ReadBytes({}), noMovieFound);
  std::vector<uint8_t> started;
  {
    MemoryMovieFile file;
    MovieFileLayout layout;
    ASSERT_EQ(StartMovieFile(file, layout), noErr);
    started = file.Bytes();
  }
  EXPECT_EQ(ReadBytes(started), noMovieFound);
  std::mt19937 random(7);
  std::vector<uint8_t> garbage(4096);
  for (uint8_t& b : garbage) b = uint8_t(random());
  EXPECT_NE(ReadBytes(garbage), noErr);
  // Tens of thousands of tiny atoms before the movie are not walked.
  std::vector<uint8_t> tiny;
  for (int i = 0; i < 70000; ++i) tiny.insert(tiny.end(), {0, 0, 0, 8, 'f', 'r', 'e', 'e'});
  const std::vector<uint8_t> good = SampleMovieBytes();
  const size_t moov = FindAtom(good, "moov");
  tiny.insert(tiny.end(), good.begin() + std::ptrdiff_t(moov), good.end());
  EXPECT_EQ(ReadBytes(tiny), badPublicMovieAtom);
  // A moov of nothing but zero-sized children: zero ends the list, it does not mean "to the end".
  std::vector<uint8_t> zeros = {0, 0, 0, 24, 'm', 'o', 'o', 'v'};
  zeros.resize(24, 0);
  EXPECT_EQ(ReadBytes(zeros), badPublicMovieAtom);  // no movie header
}

TEST(MovieFormatBadInput, RandomDamageNeverCrashes) {
  const std::vector<uint8_t> good = SampleMovieBytes();
  std::mt19937 random(12345);
  for (int round = 0; round < 3000; ++round) {
    std::vector<uint8_t> bytes = good;
    const int flips = 1 + int(random() % 8);
    for (int i = 0; i < flips; ++i) bytes[random() % bytes.size()] = uint8_t(random());
    Movie movie;
    MemoryMovieFile file(bytes);
    MovieFileLayout layout;
    if (ReadMovieFile(file, movie, layout) == noErr) {
      // What reads must also write and read again, unless its tail is damaged.
      const OSErr update = UpdateMovieAtom(file, layout, movie);
      ASSERT_TRUE(update == noErr || (update == ioErr && layout.damagedTail));
      ASSERT_EQ(ReadMovieFile(file, movie, layout), noErr);
    }
  }
}

}  // namespace
}  // namespace qtl
