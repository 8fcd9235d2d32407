// What the movie format tests share: outside tools (ffmpeg, ffprobe), sample movies written the
// way a new movie file is, and comparisons of movies and atoms.
#pragma once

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
#include "qtlayer/movies/movie_atom_sources.h"
#include "qtlayer/movies/text_entries.h"
#include "test_support/command.h"
#include "test_support/scratch_directory.h"

namespace qtl {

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
inline std::string RunCommand(const std::string& command) { return xolm::testing::RunCommand(command).output; }

inline bool HaveFfmpeg() {
  return RunCommand("ffprobe -version 2>/dev/null").find("ffprobe") != std::string::npos &&
         RunCommand("ffmpeg -version 2>/dev/null").find("ffmpeg") != std::string::npos;
}

// ffprobe's flat output as key -> value, quotes removed.
inline std::map<std::string, std::string> Probe(const std::string& path) {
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
inline std::vector<Packet> ProbePackets(const std::string& path, size_t stream) {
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

inline std::vector<uint8_t> ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}


inline void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = uint8_t(v >> 8);
  b[at + 1] = uint8_t(v);
}

// An image description for uncompressed video.
inline SampleDescription VideoDescription(uint16_t width, uint16_t height, uint16_t depth) {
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
inline SampleDescription SoundDescription(uint16_t channels, uint32_t rate) {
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

inline Track VideoTrack(uint32_t id, uint16_t width, uint16_t height, uint32_t timeScale) {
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
inline WrittenMovie WriteSampleMovie(MovieFileIO& file, MovieFileLayout& layout) {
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

inline void ExpectSameUserData(const UserDataList& a, const UserDataList& b) {
  ASSERT_EQ(a.items.size(), b.items.size());
  for (size_t i = 0; i < a.items.size(); ++i) {
    EXPECT_EQ(a.items[i].type, b.items[i].type);
    EXPECT_EQ(a.items[i].bytes, b.items[i].bytes);
  }
}

inline void ExpectSameRawAtoms(const std::vector<RawAtom>& a, const std::vector<RawAtom>& b) {
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].type, b[i].type);
    EXPECT_EQ(a[i].payload, b[i].payload);
  }
}

// Everything the model holds, with the derived fields as the writer derives them.
inline void ExpectSameMovie(const Movie& written, const Movie& read) {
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
inline std::vector<std::string> TopLevelTypes(MovieFileIO& file) {
  std::vector<std::string> types;
  TopLevelAtom atom;
  for (uint64_t at = 0; ReadTopLevelAtom(file, at, file.Size(), atom) == AtomWalk::atom; at += atom.size)
    types.push_back({char(atom.type >> 24), char(atom.type >> 16), char(atom.type >> 8), char(atom.type)});
  return types;
}

constexpr size_t kNotFound = ~size_t(0);

// The offset of the atom at `path` ("moov/trak/mdia/...", the first of each type) in a file held
// in memory, or kNotFound.
inline size_t FindAtom(const std::vector<uint8_t>& bytes, const std::string& path) {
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


// ---- Files ffmpeg wrote -----------------------------------------------------------------------

class MovieFormatFfmpeg : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg/ffprobe not installed (./run setup installs them)";
  }
  xolm::testing::ScratchDirectory dir{"qtlayer-format"};
};

// Checks a movie read by us against what ffprobe lists for the same file.
inline void ExpectAsFfprobeSeesIt(const std::string& path, size_t videoTracks, size_t soundTracks) {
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

}  // namespace qtl
