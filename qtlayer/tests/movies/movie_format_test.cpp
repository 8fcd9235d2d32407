// The movie file format: our files read back whole, ffmpeg's files read as ffprobe sees them, our
// files accepted by ffprobe and decoded by ffmpeg, in-place updates, large offsets, hostile files.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "qtlayer/movies/atoms.h"
#include "qtlayer/movies/movie_file_layout.h"
#include "qtlayer/movies/movie_reader.h"
#include "qtlayer/movies/movie_writer.h"
#include "qtlayer/movies/text_entries.h"
#include "test_support/command.h"
#include "test_support/scratch_directory.h"

namespace qtl {
namespace {

namespace fs = std::filesystem;

constexpr FourCC kRaw = MakeFourCC('r', 'a', 'w', ' ');
constexpr FourCC kTwos = MakeFourCC('t', 'w', 'o', 's');
constexpr FourCC kTitle = MakeFourCC('\xA9', 'n', 'a', 'm');
constexpr FourCC kComment = MakeFourCC('\xA9', 'i', 'n', 'f');
constexpr FourCC kCopyright = MakeFourCC('\xA9', 'c', 'p', 'y');
constexpr FourCC kLoop = MakeFourCC('L', 'O', 'O', 'P');
constexpr FourCC kPlain = MakeFourCC('X', 'o', 'l', 'm');

// ---- Fixtures -------------------------------------------------------------------------------

// Standard output of a command line (outside tools: ffmpeg, ffprobe).
std::string RunCommand(const std::string& command) { return xolm::testing::RunCommand(command).output; }

bool HaveFfmpeg() {
  return RunCommand("ffprobe -version 2>/dev/null").find("ffprobe") != std::string::npos &&
         RunCommand("ffmpeg -version 2>/dev/null").find("ffmpeg") != std::string::npos;
}

// ffprobe's flat output as key -> value, quotes removed.
std::map<std::string, std::string> Probe(const std::string& path) {
  std::map<std::string, std::string> values;
  std::istringstream lines(RunCommand(
      "ffprobe -v error -show_entries stream=index,codec_type,codec_name,codec_tag_string,"
      "time_base,start_time,nb_frames,duration_ts,width,height,sample_rate,channels:stream_tags:format="
      "duration,nb_streams:format_tags -of flat '" + path + "'"));
  std::string line;
  while (std::getline(lines, line)) {
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string value = line.substr(eq + 1);
    if (value.size() >= 2 && value.front() == '"') value = value.substr(1, value.size() - 2);
    values[line.substr(0, eq)] = value;
  }
  return values;
}

struct Packet {
  int64_t pts, dts;
  bool key;
};

// Every packet of one stream as ffprobe lists it.
std::vector<Packet> ProbePackets(const std::string& path, size_t stream) {
  std::vector<Packet> packets;
  std::istringstream lines(RunCommand("ffprobe -v error -select_streams " + std::to_string(stream) +
                                      " -show_entries packet=pts,dts,flags -of csv=p=0 '" + path + "'"));
  std::string line;
  while (std::getline(lines, line)) {
    Packet packet;
    char flags[8] = {};
    if (std::sscanf(line.c_str(), "%lld,%lld,%7s", &packet.pts, &packet.dts, flags) != 3) continue;
    packet.key = flags[0] == 'K';
    packets.push_back(packet);
  }
  return packets;
}

std::vector<uint8_t> ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}


void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = uint8_t(v >> 8);
  b[at + 1] = uint8_t(v);
}

// An image description for uncompressed video.
SampleDescription VideoDescription(uint16_t width, uint16_t height, uint16_t depth) {
  SampleDescription d;
  d.dataFormat = kRaw;
  d.bytes.assign(86, 0);
  PutU32(d.bytes.data(), 86);
  PutU32(d.bytes.data() + 4, kRaw);
  Put16(d.bytes, 14, 1);
  PutU32(d.bytes.data() + 28, 0x400);  // spatial quality: lossless
  Put16(d.bytes, 32, width);
  Put16(d.bytes, 34, height);
  PutU32(d.bytes.data() + 36, 0x480000);
  PutU32(d.bytes.data() + 40, 0x480000);
  Put16(d.bytes, 48, 1);
  Put16(d.bytes, 82, depth);
  Put16(d.bytes, 84, 0xFFFF);
  return d;
}

// A version 0 sound description for 16-bit big-endian PCM.
SampleDescription SoundDescription(uint16_t channels, uint32_t rate) {
  SampleDescription d;
  d.dataFormat = kTwos;
  d.bytes.assign(36, 0);
  PutU32(d.bytes.data(), 36);
  PutU32(d.bytes.data() + 4, kTwos);
  Put16(d.bytes, 14, 1);
  Put16(d.bytes, 24, channels);
  Put16(d.bytes, 26, 16);
  PutU32(d.bytes.data() + 32, rate << 16);
  return d;
}

Track VideoTrack(uint32_t id, uint16_t width, uint16_t height, uint32_t timeScale) {
  Track track;
  track.id = id;
  track.width = int32_t(width) << 16;
  track.height = int32_t(height) << 16;
  track.media.timeScale = timeScale;
  track.media.handler = {kMhlr, kVide, 0, 0, 0, "Video Media Handler"};
  track.media.descriptions.push_back(VideoDescription(width, height, 24));
  return track;
}

// A movie written the way a new movie file is: samples appended as they come, then the movie.
struct WrittenMovie {
  Movie movie;
  std::vector<std::vector<uint8_t>> frames;  // the video frames, in order
  std::vector<uint8_t> sound;                // the sound samples
};

// Two tracks: 4x2 24-bit video of three frames (the second not a key frame) at 600 units per
// second behind an empty edit, and 8 kHz mono sound; user data with text items and a plain item.
WrittenMovie WriteSampleMovie(MovieFileIO& file, MovieFileLayout& layout) {
  WrittenMovie out;
  Movie& movie = out.movie;
  movie.timeScale = 600;
  movie.posterTime = 20;
  movie.creationTime = 3000000000u;
  movie.modificationTime = 3000000001u;

  EXPECT_EQ(StartMovieFile(file, layout), noErr);
  Track video = VideoTrack(1, 4, 2, 600);
  for (int frame = 0; frame < 3; ++frame) {
    std::vector<uint8_t> bytes(4 * 2 * 3);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(frame * 50 + i * 7);
    uint64_t offset = 0;
    EXPECT_EQ(AppendMediaData(file, layout, bytes.data(), bytes.size(), offset), noErr);
    Sample sample;
    sample.fileOffset = offset;
    sample.size = uint32_t(bytes.size());
    sample.duration = 20;
    sample.sync = frame != 1;
    video.media.samples.push_back(sample);
    out.frames.push_back(bytes);
  }
  video.edits = {{10, -1, 0x10000}, {60, 0, 0x10000}};
  video.userData.items.push_back({kTitle, EncodeTextEntries({{0, "Camera"}})});

  Track sound;
  sound.id = 2;
  sound.volume = 0x100;
  sound.media.timeScale = 8000;
  sound.media.language = 0x15C7;  // eng
  sound.media.handler = {kMhlr, kSoun, 0, 0, 0, "Sound Media Handler"};
  sound.media.descriptions.push_back(SoundDescription(1, 8000));
  out.sound.resize(800 * 2);
  for (size_t i = 0; i < out.sound.size(); ++i) out.sound[i] = uint8_t(i * 13);
  uint64_t offset = 0;
  EXPECT_EQ(AppendMediaData(file, layout, out.sound.data(), out.sound.size(), offset), noErr);
  for (int i = 0; i < 800; ++i) sound.media.samples.push_back({offset + uint64_t(i) * 2, 2, 1, 1, true});

  video.otherAtoms = {{kPlain, {4}}};
  movie.tracks = {video, sound};
  movie.otherAtoms = {{kPlain, {1, 2, 3}}};
  movie.userData.items = {
      {kTitle, EncodeTextEntries({{0, "Hello"}, {1, "Bonjour"}})},
      {kLoop, {0, 0, 0, 1}},
      {kPlain, {'x', 0, 'y'}},
      {kPlain, {}},
      {kCopyright, EncodeTextEntries({{0, "(c) us"}})},
      // Not an exact entry list: a trailing byte; kept as it is all the same.
      {kComment, {0, 1, 0, 0, 'x', 0xEE}},
  };
  EXPECT_EQ(AddMovieAtom(file, layout, movie), noErr);
  return out;
}

void ExpectSameUserData(const UserDataList& a, const UserDataList& b) {
  ASSERT_EQ(a.items.size(), b.items.size());
  for (size_t i = 0; i < a.items.size(); ++i) {
    EXPECT_EQ(a.items[i].type, b.items[i].type);
    EXPECT_EQ(a.items[i].bytes, b.items[i].bytes);
  }
}

void ExpectSameRawAtoms(const std::vector<RawAtom>& a, const std::vector<RawAtom>& b) {
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].type, b[i].type);
    EXPECT_EQ(a[i].payload, b[i].payload);
  }
}

// Everything the model holds, with the derived fields as the writer derives them.
void ExpectSameMovie(const Movie& written, const Movie& read) {
  EXPECT_EQ(read.timeScale, written.timeScale);
  EXPECT_EQ(read.duration, MovieDuration(written));
  EXPECT_EQ(read.posterTime, written.posterTime);
  EXPECT_EQ(read.creationTime, written.creationTime);
  EXPECT_EQ(read.modificationTime, written.modificationTime);
  EXPECT_EQ(read.preferredRate, written.preferredRate);
  ExpectSameUserData(written.userData, read.userData);
  ExpectSameRawAtoms(written.otherAtoms, read.otherAtoms);
  ASSERT_EQ(read.tracks.size(), written.tracks.size());
  for (size_t t = 0; t < read.tracks.size(); ++t) {
    const Track& w = written.tracks[t];
    const Track& r = read.tracks[t];
    SCOPED_TRACE("track " + std::to_string(t + 1));
    EXPECT_EQ(r.id, w.id);
    EXPECT_EQ(r.enabled, w.enabled);
    EXPECT_EQ(r.width, w.width);
    EXPECT_EQ(r.height, w.height);
    EXPECT_EQ(r.volume, w.volume);
    EXPECT_EQ(r.duration, TrackDuration(w, written.timeScale));
    ASSERT_EQ(r.edits.size(), w.edits.size());
    for (size_t e = 0; e < r.edits.size(); ++e) {
      EXPECT_EQ(r.edits[e].trackDuration, w.edits[e].trackDuration);
      EXPECT_EQ(r.edits[e].mediaTime, w.edits[e].mediaTime);
      EXPECT_EQ(r.edits[e].mediaRate, w.edits[e].mediaRate);
    }
    EXPECT_EQ(r.media.timeScale, w.media.timeScale);
    EXPECT_EQ(r.media.duration, MediaDuration(w.media));
    EXPECT_EQ(r.media.language, w.media.language);
    EXPECT_EQ(r.media.handler.componentSubtype, w.media.handler.componentSubtype);
    EXPECT_EQ(r.media.handler.name, w.media.handler.name);
    ASSERT_EQ(r.media.descriptions.size(), w.media.descriptions.size());
    for (size_t d = 0; d < r.media.descriptions.size(); ++d) {
      EXPECT_EQ(r.media.descriptions[d].dataFormat, w.media.descriptions[d].dataFormat);
      EXPECT_EQ(r.media.descriptions[d].bytes, w.media.descriptions[d].bytes);
    }
    ASSERT_EQ(r.media.samples.size(), w.media.samples.size());
    for (size_t s = 0; s < r.media.samples.size(); ++s) {
      const Sample ws = w.media.samples[s];
      const Sample rs = r.media.samples[s];
      ASSERT_TRUE(rs.fileOffset == ws.fileOffset && rs.size == ws.size &&
                  rs.duration == ws.duration && rs.sync == ws.sync &&
                  rs.compositionOffset == ws.compositionOffset &&
                  rs.descriptionIndex == ws.descriptionIndex)
          << "sample " << s + 1;
    }
    ExpectSameUserData(w.userData, r.userData);
    ExpectSameRawAtoms(w.otherAtoms, r.otherAtoms);
    EXPECT_EQ(r.media.baseMediaHeader, w.media.baseMediaHeader);
  }
}

// The types of the top-level atoms, in file order.
std::vector<std::string> TopLevelTypes(MovieFileIO& file) {
  std::vector<std::string> types;
  TopLevelAtom atom;
  for (uint64_t at = 0; ReadTopLevelAtom(file, at, file.Size(), atom) == AtomWalk::atom; at += atom.size)
    types.push_back({char(atom.type >> 24), char(atom.type >> 16), char(atom.type >> 8), char(atom.type)});
  return types;
}

constexpr size_t kNotFound = ~size_t(0);

// The offset of the atom at `path` ("moov/trak/mdia/...", the first of each type) in a file held
// in memory, or kNotFound.
size_t FindAtom(const std::vector<uint8_t>& bytes, const std::string& path) {
  size_t begin = 0, end = bytes.size(), found = kNotFound;
  std::istringstream parts(path);
  std::string part;
  while (std::getline(parts, part, '/')) {
    const FourCC want = MakeFourCC(part[0], part[1], part[2], part[3]);
    found = kNotFound;
    for (size_t at = begin; at + 8 <= end;) {
      const size_t size = GetU32(bytes.data() + at);
      if (size < 8 || at + size > end) return kNotFound;
      if (GetU32(bytes.data() + at + 4) == want) {
        found = at;
        break;
      }
      at += size;
    }
    if (found == kNotFound) return kNotFound;
    begin = found + 8;
    end = found + GetU32(bytes.data() + found);
  }
  return found;
}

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

// ---- Updating the movie atom -------------------------------------------------------------------

// The media data of a file: every byte before the movie atom.
std::vector<uint8_t> BytesBefore(const MemoryMovieFile& file, uint64_t end) {
  return {file.Bytes().begin(), file.Bytes().begin() + std::ptrdiff_t(end)};
}

TEST(MovieFormatUpdate, RewritesInPlaceOrAppendsLeavingSamplesWhereTheyWere) {
  struct Case {
    const char* name;
    std::function<void(Movie&, uint64_t)> change;  // gets the offset of the appended bytes
    bool mediaAfterMovie;  // sample bytes were appended after the movie atom
    std::vector<std::string> layout;
  };
  const std::vector<Case> cases = {
      {"smaller: in place, the rest free", [](Movie& m, uint64_t) { m.userData.items.pop_back(); }, false,
       {"ftyp", "wide", "mdat", "moov", "free"}},
      {"larger at the end of the file: in place",
       [](Movie& m, uint64_t) { m.userData.items.push_back({kComment, EncodeTextEntries({{0, std::string(300, 'x')}})}); },
       false, {"ftyp", "wide", "mdat", "moov"}},
      {"larger before media data: appended, the old one freed",
       [](Movie& m, uint64_t offset) {
         m.tracks[0].media.samples.push_back({offset, 24, 20, 1, true});
         m.tracks[0].edits.back().trackDuration += 20;
       },
       true, {"ftyp", "wide", "mdat", "free", "wide", "mdat", "moov"}},
      {"same size before media data: in place", [](Movie& m, uint64_t) { m.posterTime = 40; }, true,
       {"ftyp", "wide", "mdat", "moov", "wide", "mdat"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryMovieFile file;
    MovieFileLayout layout;
    WriteSampleMovie(file, layout);
    Movie movie;
    ASSERT_EQ(ReadMovieFile(file, movie, layout), noErr);
    uint64_t offset = 0;
    if (c.mediaAfterMovie) {
      const std::vector<uint8_t> extra(24, 0xEE);
      ASSERT_EQ(AppendMediaData(file, layout, extra.data(), extra.size(), offset), noErr);
      EXPECT_EQ(offset, file.Size() - extra.size());
    }
    c.change(movie, offset);
    const uint64_t moovAt = layout.movieAtomOffset;
    const std::vector<uint8_t> mediaBefore = BytesBefore(file, moovAt);
    ASSERT_EQ(UpdateMovieAtom(file, layout, movie), noErr);

    EXPECT_EQ(TopLevelTypes(file), c.layout);
    EXPECT_EQ(BytesBefore(file, moovAt), mediaBefore);
    Movie reread;
    MovieFileLayout rereadLayout;
    ASSERT_EQ(ReadMovieFile(file, reread, rereadLayout), noErr);
    ExpectSameMovie(movie, reread);
    EXPECT_EQ(rereadLayout.movieAtomOffset, layout.movieAtomOffset);
  }
}

TEST(MovieFormatUpdate, AppendingAfterAnAtomThatRunsToTheEndGivesItItsSize) {
  MemoryMovieFile file;
  MovieFileLayout layout;
  WriteSampleMovie(file, layout);
  // A trailing free atom whose size field says "to the end of the file".
  const uint8_t openFree[12] = {0, 0, 0, 0, 'f', 'r', 'e', 'e', 1, 2, 3, 4};
  ASSERT_TRUE(file.Write(file.Size(), openFree, sizeof openFree));
  Movie movie;
  MovieFileLayout readLayout;
  ASSERT_EQ(ReadMovieFile(file, movie, readLayout), noErr);
  EXPECT_TRUE(readLayout.lastAtomToEndOfFile);
  const std::vector<uint8_t> extra(10, 0xAB);
  uint64_t offset = 0;
  ASSERT_EQ(AppendMediaData(file, readLayout, extra.data(), extra.size(), offset), noErr);
  movie.tracks[0].media.samples.push_back({offset, 10, 20, 1, true});
  ASSERT_EQ(AddMovieAtom(file, readLayout, movie), noErr);
  EXPECT_EQ(TopLevelTypes(file),
            (std::vector<std::string>{"ftyp", "wide", "mdat", "free", "free", "wide", "mdat", "moov"}));
  Movie reread;
  ASSERT_EQ(ReadMovieFile(file, reread, readLayout), noErr);
  EXPECT_EQ(reread.tracks[0].media.samples.size(), 4u);
}

TEST(MovieFormatUpdate, AFileEndingInGarbageTakesNothingAtItsEnd) {
  MemoryMovieFile file;
  MovieFileLayout layout;
  WriteSampleMovie(file, layout);
  const uint8_t garbage[11] = {0x7F, 0, 0, 0, 'j', 'u', 'n', 'k', 1, 2, 3};
  ASSERT_TRUE(file.Write(file.Size(), garbage, sizeof garbage));
  Movie movie;
  ASSERT_EQ(ReadMovieFile(file, movie, layout), noErr);
  EXPECT_TRUE(layout.damagedTail);
  const std::vector<uint8_t> before = file.Bytes();
  uint64_t offset = 0;
  EXPECT_EQ(AppendMediaData(file, layout, garbage, sizeof garbage, offset), ioErr);
  movie.userData.items.push_back({kComment, EncodeTextEntries({{0, std::string(300, 'x')}})});
  EXPECT_EQ(UpdateMovieAtom(file, layout, movie), ioErr);
  EXPECT_EQ(file.Bytes(), before);
  movie.userData.items.clear();  // smaller: fits in place
  EXPECT_EQ(UpdateMovieAtom(file, layout, movie), noErr);
  Movie reread;
  ASSERT_EQ(ReadMovieFile(file, reread, layout), noErr);
  EXPECT_TRUE(reread.userData.items.empty());
}

// ---- Saves over files as they are --------------------------------------------------------------

// A movie file in memory that counts the writes made to it.
class CountingFile final : public MovieFileIO {
 public:
  explicit CountingFile(std::vector<uint8_t> bytes) : file_(std::move(bytes)) {}
  uint64_t Size() const override { return file_.Size(); }
  bool Read(uint64_t offset, void* out, size_t count) override { return file_.Read(offset, out, count); }
  bool Write(uint64_t offset, const void* data, size_t count) override {
    ++writes;
    return file_.Write(offset, data, count);
  }
  const std::vector<uint8_t>& Bytes() const { return file_.Bytes(); }
  int writes = 0;

 private:
  MemoryMovieFile file_;
};

TEST(MovieFormatSave, AnUnchangedMovieIsNotWrittenAndAChangedOneOnlyOnce) {
  MemoryMovieFile made;
  MovieFileLayout layout;
  Movie movie = WriteSampleMovie(made, layout).movie;
  EXPECT_EQ(UpdateMovieAtom(made, layout, movie), noErr);  // as saved by AddMovieAtom
  CountingFile file(made.Bytes());
  ASSERT_EQ(ReadMovieFile(file, movie, layout), noErr);
  EXPECT_EQ(UpdateMovieAtom(file, layout, movie), noErr);
  EXPECT_EQ(file.writes, 0);
  movie.posterTime = 40;
  EXPECT_EQ(UpdateMovieAtom(file, layout, movie), noErr);
  EXPECT_GT(file.writes, 0);
  file.writes = 0;
  EXPECT_EQ(UpdateMovieAtom(file, layout, movie), noErr);
  EXPECT_EQ(file.writes, 0);
  Movie reread;
  ASSERT_EQ(ReadMovieFile(file, reread, layout), noErr);
  EXPECT_EQ(reread.posterTime, 40u);
}

// Two movies read from one file both write to it: the second finds the file changed since it
// read it, and appends and places its movie atom by the file as it is now.
TEST(MovieFormatSave, TheSecondOfTwoMoviesOverOneFileWritesByTheFileAsItIs) {
  MemoryMovieFile file;
  MovieFileLayout layout;
  WriteSampleMovie(file, layout);
  Movie first, second;
  MovieFileLayout firstLayout, secondLayout;
  ASSERT_EQ(ReadMovieFile(file, first, firstLayout), noErr);
  ASSERT_EQ(ReadMovieFile(file, second, secondLayout), noErr);
  const auto appendFrame = [&](Movie& movie, MovieFileLayout& where, uint8_t value) {
    const std::vector<uint8_t> frame(24, value);
    uint64_t offset = 0;
    ASSERT_EQ(AppendMediaData(file, where, frame.data(), frame.size(), offset), noErr);
    movie.tracks[0].media.samples.push_back({offset, 24, 20, 1, true});
  };
  appendFrame(first, firstLayout, 0x11);
  first.userData.items.push_back({kComment, EncodeTextEntries({{0, std::string(2000, '1')}})});
  ASSERT_EQ(UpdateMovieAtom(file, firstLayout, first), noErr);
  appendFrame(second, secondLayout, 0x22);
  second.userData.items.push_back({kComment, EncodeTextEntries({{0, "2"}})});
  ASSERT_EQ(UpdateMovieAtom(file, secondLayout, second), noErr);

  Movie reread;
  ASSERT_EQ(ReadMovieFile(file, reread, layout), noErr);
  EXPECT_FALSE(layout.damagedTail);
  EXPECT_EQ(layout.end, file.Size());
  ExpectSameUserData(reread.userData, second.userData);
  const Sample added = reread.tracks[0].media.samples.back();
  ASSERT_EQ(reread.tracks[0].media.samples.size(), 4u);
  EXPECT_EQ(file.Bytes()[added.fileOffset], 0x22);
  EXPECT_EQ(file.Bytes()[added.fileOffset + 23], 0x22);
}

// A tail shorter than an atom header is unreachable: what is appended goes over it.
TEST(MovieFormatSave, StrayTailBytesAreWrittenOver) {
  MemoryMovieFile file;
  MovieFileLayout layout;
  WriteSampleMovie(file, layout);
  const uint64_t end = file.Size();
  const uint8_t stray[5] = {0, 0, 0, 1, 'z'};
  ASSERT_TRUE(file.Write(end, stray, sizeof stray));
  Movie movie;
  ASSERT_EQ(ReadMovieFile(file, movie, layout), noErr);
  EXPECT_FALSE(layout.damagedTail);
  EXPECT_EQ(layout.end, end);
  movie.userData.items.push_back({kComment, EncodeTextEntries({{0, std::string(300, 'x')}})});
  ASSERT_EQ(UpdateMovieAtom(file, layout, movie), noErr);
  Movie reread;
  ASSERT_EQ(ReadMovieFile(file, reread, layout), noErr);
  ExpectSameUserData(reread.userData, movie.userData);
  EXPECT_EQ(layout.end, file.Size());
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

// ---- Files ffmpeg wrote -----------------------------------------------------------------------

class MovieFormatFfmpeg : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg/ffprobe not installed (./run setup installs them)";
  }
  xolm::testing::ScratchDirectory dir{"qtlayer-format"};
};

// Checks a movie read by us against what ffprobe lists for the same file.
void ExpectAsFfprobeSeesIt(const std::string& path, size_t videoTracks, size_t soundTracks) {
  auto file = OpenDiskMovieFile(path, FileAccess::readOnly);
  ASSERT_TRUE(file);
  Movie movie;
  MovieFileLayout layout;
  ASSERT_EQ(ReadMovieFile(*file, movie, layout), noErr);
  const auto probe = Probe(path);
  ASSERT_EQ(probe.at("format.nb_streams"), std::to_string(movie.tracks.size()));
  EXPECT_NEAR(double(movie.duration) / movie.timeScale, std::stod(probe.at("format.duration")), 1e-3);
  size_t video = 0, sound = 0;
  for (size_t t = 0; t < movie.tracks.size(); ++t) {
    SCOPED_TRACE("track " + std::to_string(t + 1));
    const Track& track = movie.tracks[t];
    const Media& media = track.media;
    const std::string key = "streams.stream." + std::to_string(t) + ".";
    const std::string type = probe.at(key + "codec_type");
    EXPECT_EQ(media.handler.componentSubtype, type == "video" ? kVide : kSoun);
    video += type == "video";
    sound += type == "audio";
    EXPECT_EQ(probe.at(key + "time_base"), "1/" + std::to_string(media.timeScale));
    EXPECT_EQ(probe.at(key + "nb_frames"), std::to_string(media.samples.size()));
    ASSERT_FALSE(media.descriptions.empty());
    const FourCC tag = media.descriptions[0].dataFormat;
    EXPECT_EQ(probe.at(key + "codec_tag_string"),
              std::string({char(tag >> 24), char(tag >> 16), char(tag >> 8), char(tag)}));
    // The track's length, in media units, as ffprobe derives it from the edits.
    EXPECT_NEAR(double(track.duration) * media.timeScale / movie.timeScale,
                std::stod(probe.at(key + "duration_ts")), double(media.timeScale) / movie.timeScale + 1);
    if (type != "video") continue;
    // Every sample time and key frame that ffprobe lists; its times start where the first edit
    // starts in the media.
    const std::vector<Packet> packets = ProbePackets(path, t);
    ASSERT_EQ(packets.size(), media.samples.size());
    int64_t time = track.edits.empty() ? 0 : -std::max<int64_t>(track.edits[0].mediaTime, 0);
    for (size_t s = 0; s < packets.size(); ++s) {
      const Sample sample = media.samples[s];
      ASSERT_EQ(packets[s].dts, time) << "sample " << s + 1;
      ASSERT_EQ(packets[s].pts, time + sample.compositionOffset) << "sample " << s + 1;
      ASSERT_EQ(packets[s].key, sample.sync) << "sample " << s + 1;
      time += sample.duration;
    }
  }
  EXPECT_EQ(video, videoTracks);
  EXPECT_EQ(sound, soundTracks);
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

TEST_F(MovieFormatFfmpeg, AnUpdatedFfmpegFileIsStillReadAndKeepsItsSamples) {
  // With the movie atom last it grows in place; before the media data it moves to the end.
  for (const std::string flags : {"", "-movflags faststart"}) {
    SCOPED_TRACE("ffmpeg " + flags);
    const std::string path = dir / "update.mov";
    RunCommand("ffmpeg -v error -y -f lavfi -i testsrc=size=16x16:rate=5:duration=1 -c:v png " +
               flags + " '" + path + "'");
    const std::vector<uint8_t> before = ReadWholeFile(path);
    SampleTable samples;
    {
      auto file = OpenDiskMovieFile(path, FileAccess::readWrite);
      ASSERT_TRUE(file);
      Movie movie;
      MovieFileLayout layout;
      ASSERT_EQ(ReadMovieFile(*file, movie, layout), noErr);
      samples = movie.tracks[0].media.samples;
      movie.userData.items.push_back({kComment, EncodeTextEntries({{0, std::string(500, 'c')}})});
      ASSERT_EQ(UpdateMovieAtom(*file, layout, movie), noErr);
    }
    const auto probe = Probe(path);
    EXPECT_EQ(probe.at("streams.stream.0.nb_frames"), "5");
    EXPECT_EQ(probe.at("format.tags.comment"), std::string(500, 'c'));
    auto file = OpenDiskMovieFile(path, FileAccess::readOnly);
    Movie movie;
    MovieFileLayout layout;
    ASSERT_EQ(ReadMovieFile(*file, movie, layout), noErr);
    const std::vector<std::string> types = TopLevelTypes(*file);
    EXPECT_EQ(types.back(), "moov");
    EXPECT_EQ(std::count(types.begin(), types.end(), "moov"), 1);
    EXPECT_EQ(std::count(types.begin(), types.end(), "free"), flags.empty() ? 0 : 1);
    const std::vector<uint8_t> after = ReadWholeFile(path);
    ASSERT_EQ(movie.tracks[0].media.samples.size(), samples.size());
    for (size_t i = 0; i < samples.size(); ++i) {
      const Sample s = movie.tracks[0].media.samples[i];
      ASSERT_EQ(s.fileOffset, samples[i].fileOffset);
      EXPECT_TRUE(std::equal(after.begin() + std::ptrdiff_t(s.fileOffset),
                             after.begin() + std::ptrdiff_t(s.fileOffset + s.size),
                             before.begin() + std::ptrdiff_t(s.fileOffset)))
          << "sample " << i + 1;
    }
  }
}

TEST_F(MovieFormatFfmpeg, ChaptersSurviveAnUpdate) {
  // Chapters are a text track that the video track refers to: atoms the model keeps as they are.
  const std::string chapters = dir / "chapters.txt", path = dir / "chapters.mov";
  std::ofstream(chapters) << ";FFMETADATA1\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=500\ntitle=One\n"
                             "[CHAPTER]\nTIMEBASE=1/1000\nSTART=500\nEND=1000\ntitle=Two\n";
  RunCommand("ffmpeg -v error -y -f lavfi -i testsrc=size=16x16:rate=5:duration=1 -i '" + chapters +
             "' -map_metadata 1 -map_chapters 1 -c:v png '" + path + "'");
  const auto listChapters = [&] {
    return RunCommand("ffprobe -v error -show_chapters -of csv=p=0 '" + path + "'");
  };
  const std::string before = listChapters();
  ASSERT_NE(before.find("Two"), std::string::npos);
  Movie movie;
  {
    auto file = OpenDiskMovieFile(path, FileAccess::readWrite);
    ASSERT_TRUE(file);
    MovieFileLayout layout;
    ASSERT_EQ(ReadMovieFile(*file, movie, layout), noErr);
    ASSERT_EQ(movie.tracks.size(), 2u);
    EXPECT_EQ(movie.tracks[0].otherAtoms.at(0).type, MakeFourCC('t', 'r', 'e', 'f'));
    EXPECT_FALSE(movie.tracks[1].media.baseMediaHeader.empty());
    // Drop the chapter list in the user data, so that only the text track can name them.
    std::erase_if(movie.userData.items,
                  [](const UserDataItem& item) { return item.type == MakeFourCC('c', 'h', 'p', 'l'); });
    movie.userData.items.push_back({kComment, EncodeTextEntries({{0, std::string(400, 'u')}})});
    ASSERT_EQ(UpdateMovieAtom(*file, layout, movie), noErr);
  }
  EXPECT_EQ(listChapters(), before);
  auto file = OpenDiskMovieFile(path, FileAccess::readOnly);
  Movie reread;
  MovieFileLayout layout;
  ASSERT_EQ(ReadMovieFile(*file, reread, layout), noErr);
  ExpectSameMovie(movie, reread);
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
