// Movie files as their user owns them, through EditableMovie as a host program uses it: a movie
// opened, walked and released leaves its file as it was; a save changes only what the program
// changed; a file that cannot be held whole is refused and left alone; two movies over one file
// and stray bytes at a file's end still give a file that every reader walks.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <zlib.h>

#include "kinetar/tests/movie_fixture.h"
#include "test_support/platform.h"
#include "xolmhost/script/platform.h"

namespace kinetar::testing {
namespace {

using xolmhost::Object;
using xolmhost::Value;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

uint32_t BigEndian32(const std::string& bytes, size_t at) {
  const auto* b = reinterpret_cast<const uint8_t*>(bytes.data() + at);
  return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
}

void PutBigEndian32(std::string& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = char(value >> (24 - 8 * i));
}

// One atom of a file: where it sits in the tree ("moov/trak/mdia/hdlr") and its bytes.
struct Atom {
  std::string path;
  std::string bytes;
  size_t offset = 0;  // not compared: saves may move atoms
  bool operator==(const Atom& other) const { return path == other.path && bytes == other.bytes; }
  friend void PrintTo(const Atom& atom, std::ostream* out) {
    *out << atom.path << " (" << atom.bytes.size() << " bytes)";
  }
};

// Every atom of the file, containers opened, in file order (a container before its children).
std::vector<Atom> AtomsOf(const std::string& file) {
  const std::vector<std::string> containers = {"moov", "trak", "mdia", "minf", "stbl",
                                               "edts", "dinf", "udta", "tref", "gmhd"};
  std::vector<Atom> atoms;
  const auto walk = [&](auto& self, size_t at, size_t end, const std::string& parent) -> void {
    while (at + 8 <= end) {
      uint64_t size = BigEndian32(file, at);
      size_t header = 8;
      if (size == 1) {
        size = (uint64_t(BigEndian32(file, at + 8)) << 32) | BigEndian32(file, at + 12);
        header = 16;
      } else if (size == 0) {
        size = end - at;
      }
      if (size < header || size > end - at) {
        atoms.push_back({parent + "(unreadable)", file.substr(at, end - at), at});
        return;
      }
      const std::string type = file.substr(at + 4, 4);
      const std::string path = parent.empty() ? type : parent + "/" + type;
      atoms.push_back({path, file.substr(at, size_t(size)), at});
      if (std::find(containers.begin(), containers.end(), type) != containers.end())
        self(self, at + header, at + size_t(size), path);
      at += size_t(size);
    }
  };
  walk(walk, 0, file.size(), "");
  return atoms;
}

// `file` with the `count` bytes at `at` (inside `atom`) replaced by `bytes`, the containers
// around them resized. Only for files whose movie atom follows the media data, so that no
// sample moves.
std::string Splice(const std::string& file, const Atom& atom, size_t at, size_t count,
                   const std::string& bytes) {
  std::string changed = file;
  changed.replace(at, count, bytes);
  for (const Atom& a : AtomsOf(file))
    if (atom.path.rfind(a.path + "/", 0) == 0 && a.offset <= atom.offset &&
        atom.offset < a.offset + a.bytes.size())
      PutBigEndian32(changed, a.offset, uint32_t(a.bytes.size() + bytes.size() - count));
  return changed;
}

const Atom* FirstAt(const std::vector<Atom>& atoms, const std::string& path) {
  const auto found = std::find_if(atoms.begin(), atoms.end(),
                                  [&](const Atom& a) { return a.path == path; });
  return found == atoms.end() ? nullptr : &*found;
}

// `file` with `atom` inserted after the first atom at `path`.
std::string InsertAfter(const std::string& file, const std::string& path, const std::string& atom) {
  const std::vector<Atom> atoms = AtomsOf(file);
  const Atom* sibling = FirstAt(atoms, path);
  return sibling == nullptr ? file : Splice(file, *sibling, sibling->offset + sibling->bytes.size(), 0, atom);
}

// `file` with every 32-bit chunk offset table (`stco`) turned into a 64-bit one (`co64`).
std::string WithWideChunkOffsets(std::string file) {
  const std::string path = "moov/trak/mdia/minf/stbl/stco";
  for (std::vector<Atom> atoms; FirstAt(atoms = AtomsOf(file), path) != nullptr;) {
    const Atom table = *FirstAt(atoms, path);
    const uint32_t count = BigEndian32(table.bytes, 12);
    std::string co64 = table.bytes.substr(0, 16);
    co64.replace(4, 4, "co64");
    for (uint32_t i = 0; i < count; ++i) {
      std::string entry(8, '\0');
      PutBigEndian32(entry, 4, BigEndian32(table.bytes, 16 + 4 * size_t(i)));
      co64 += entry;
    }
    PutBigEndian32(co64, 0, uint32_t(co64.size()));
    file = Splice(file, table, table.offset, table.bytes.size(), co64);
  }
  return file;
}

std::vector<Atom> AtomsUnder(const std::vector<Atom>& atoms, const std::string& prefix) {
  std::vector<Atom> found;
  for (const Atom& atom : atoms)
    if (atom.path.rfind(prefix, 0) == 0) found.push_back(atom);
  return found;
}

// What players see of a file: ffprobe's streams, and every packet with a checksum of its bytes.
std::string Streams(const std::string& path) {
  return RunTool("ffprobe -v error -show_streams '" + path + "'");
}
std::string Packets(const std::string& path) {
  return RunTool("ffprobe -v error -show_data_hash md5 -show_entries "
                 "packet=stream_index,pts,dts,duration,size,flags,data_hash -of csv '" + path + "'");
}

const std::string kVideo = "-f lavfi -i testsrc=size=64x48:rate=10:duration=2 ";
const std::string kSound = "-f lavfi -i sine=frequency=440:sample_rate=8000:duration=2 ";

class MovieFileTest : public KinetarTest {
 protected:
  void SetUp() override {
    KinetarTest::SetUp();
    WriteFile(scratch.file("chapters.txt"),
              ";FFMETADATA1\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=1000\ntitle=One\n"
              "[CHAPTER]\nTIMEBASE=1/1000\nSTART=1000\nEND=2000\ntitle=Two\n");
    WriteFile(scratch.file("subtitles.srt"), "1\n00:00:00,000 --> 00:00:01,000\nHello\n");
  }
  // Writes `name` with ffmpeg (the options, then the file) and returns its path. "@/" in the
  // options names the scratch folder.
  std::string Make(const std::string& name, std::string options) {
    const std::string path = scratch.file(name);
    for (size_t at; (at = options.find("@/")) != std::string::npos;)
      options.replace(at, 2, scratch.slashed());
    RunTool("ffmpeg -v quiet -y " + options + " '" + path + "'");
    EXPECT_TRUE(std::filesystem::exists(path)) << options;
    return path;
  }
  // Opens the movie, walks every track sample by sample and reads its properties, then lets it go.
  void OpenWalkAndRelease(const std::string& path) {
    Object movie = openMovie(path);
    ASSERT_FALSE(movie.isNil()) << path;
    host.get(movie, "Duration");
    for (int32_t i = 1; i <= host.get(movie, "TrackCount").i(); ++i) {
      Object track = host.invoke(movie, "Track", {i}).obj();
      host.get(track, "MediaType");
      host.get(track, "TimeDuration");
      host.invoke(track, "DataSize", {0, host.get(movie, "TimeDuration").i()});
      host.invoke(track, "FindFirstSample");
      for (int guard = 0; guard < 100000 && !host.get(movie, "EOF").b(); ++guard)
        host.invoke(track, "FindNextSample");
    }
    Object userData = host.get(movie, "UserData").obj();
    host.invoke(userData, "UserDataCount", {"\xA9too"});
  }
  // The samples a walk of the track (FindFirstSample, then FindNextSample up to the end) stops at.
  int32_t WalkCount(const Object& movie, int32_t index) {
    Object track = host.invoke(movie, "Track", {index}).obj();
    int32_t steps = 0;
    for (host.invoke(track, "FindFirstSample"); !host.get(movie, "EOF").b() && steps < 100000; ++steps)
      host.invoke(track, "FindNextSample");
    return steps;
  }
  // The packets of one stream that ffprobe reads.
  int32_t PacketCount(const std::string& path, int stream) {
    return std::stoi(RunTool("ffprobe -v error -count_packets -select_streams " + std::to_string(stream) +
                             " -show_entries stream=nb_read_packets -of csv=p=0 '" + path + "'"));
  }
  void AddItem(const std::string& path, const std::string& type, const std::string& value) {
    Object movie = openMovie(path);
    ASSERT_FALSE(movie.isNil()) << path;
    Object userData = host.get(movie, "UserData").obj();
    host.invoke(userData, "AddUserData", {type, value});
  }
  int32_t ItemCount(const std::string& path, const std::string& type) {
    Object movie = openMovie(path);
    if (movie.isNil()) return -1;
    Object userData = host.get(movie, "UserData").obj();
    return host.invoke(userData, "UserDataCount", {type}).i();
  }
};

struct FileCase {
  const char* name;
  std::string options;  // ffmpeg's, before the output file
  std::string (*patch)(std::string file) = nullptr;  // applied to what ffmpeg wrote
  friend void PrintTo(const FileCase& c, std::ostream* out) { *out << c.name; }
};

class FfmpegFiles : public MovieFileTest, public ::testing::WithParamInterface<FileCase> {};

// Unchanged: not one byte written. One item added: the item is the only new thing; streams,
// packets and every track's atoms are as they were.
TEST_P(FfmpegFiles, ReleasedUnchangedTheyStayByteIdenticalAndAnAddedItemIsAllThatChanges) {
  const std::string path = Make(GetParam().name, GetParam().options);
  if (GetParam().patch != nullptr) WriteFile(path, GetParam().patch(ReadFile(path)));
  const std::string original = ReadFile(path);
  if (GetParam().patch != nullptr) {
    ASSERT_NE(original.find("co64"), std::string::npos);
  }
  OpenWalkAndRelease(path);
  ASSERT_EQ(ReadFile(path), original) << "a movie released unchanged rewrote its file";

  const std::string streams = Streams(path), packets = Packets(path);
  AddItem(path, "Xolm", std::string("added\0item", 10));
  EXPECT_EQ(Streams(path), streams);
  EXPECT_EQ(Packets(path), packets);
  const std::vector<Atom> before = AtomsOf(original), after = AtomsOf(ReadFile(path));
  ASSERT_FALSE(AtomsUnder(before, "moov/trak/mdia/minf/stbl/").empty());
  EXPECT_EQ(AtomsUnder(after, "moov/trak"), AtomsUnder(before, "moov/trak"));
  std::vector<Atom> items = AtomsUnder(before, "moov/udta/");
  items.push_back({"moov/udta/Xolm", std::string("\0\0\0\x12Xolmadded\0item", 18)});
  EXPECT_EQ(AtomsUnder(after, "moov/udta/"), items);
  for (const char* top : {"ftyp", "mdat"}) EXPECT_EQ(AtomsUnder(after, top), AtomsUnder(before, top));
  EXPECT_EQ(ItemCount(path, "Xolm"), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Made, FfmpegFiles,
    ::testing::Values(
        FileCase{"h264_bframes_aac.mp4", kVideo + kSound + "-c:v libx264 -bf 2 -c:a aac"},
        FileCase{"h264_faststart.mp4", kVideo + kSound + "-c:v libx264 -c:a aac -movflags +faststart"},
        FileCase{"h264.mov", kVideo + kSound + "-c:v libx264 -c:a pcm_s16le"},
        FileCase{"hevc.mp4", kVideo + "-c:v libx265 -x265-params log-level=error"},
        FileCase{"prores_timecode.mov",
                 kVideo + kSound + "-c:v prores -c:a pcm_s16be -timecode 01:00:00:00"},
        FileCase{"mpeg4_tags.mp4", kVideo + "-c:v mpeg4 -bf 2 -metadata title=T -metadata comment=C"},
        FileCase{"mjpeg_version1_headers.mov",
                 "-f lavfi -i testsrc=size=32x24:rate=5:duration=5 -c:v mjpeg "
                 "-video_track_timescale 1000000000"},
        FileCase{"mpeg2_partial_sync.mov", kVideo + "-c:v mpeg2video -g 5 -bf 2"},
        FileCase{"subtitles.mp4", kVideo + "-i '@/subtitles.srt' -map 0 -map 1 -c:v mpeg4 -c:s mov_text"},
        FileCase{"chapters.mp4", kVideo + "-i '@/chapters.txt' -map 0 -map_chapters 1 -c:v mpeg4"},
        FileCase{"pcm.mov", kSound + "-c:a pcm_s16le"},
        FileCase{"h264_co64.mov", kVideo + kSound + "-c:v libx264 -c:a pcm_s16be",
                 WithWideChunkOffsets}),
    [](const auto& info) {
      std::string name = info.param.name;
      for (char& c : name)
        if (c == '.') c = '_';
      return name;
    });

// A track that the program changed is written anew, but every atom in it that the model does
// not interpret stays byte for byte where it was, and the samples stay the same packets.
TEST_F(MovieFileTest, AChangedTrackKeepsEveryAtomItDoesNotInterpret) {
  // The atoms the writer makes from the model; every other one must come back as it was.
  const std::vector<std::string> rewritten = {"trak", "tkhd", "edts", "elst", "mdia", "mdhd",
                                              "minf", "stbl", "stts", "ctts", "stss", "stsc",
                                              "stsz", "stco", "co64"};
  const auto kept = [&](const std::vector<Atom>& atoms) {
    std::vector<Atom> found;
    for (const Atom& atom : AtomsUnder(atoms, "moov/trak"))
      if (std::find(rewritten.begin(), rewritten.end(), atom.path.substr(atom.path.size() - 4)) ==
          rewritten.end())
        found.push_back(atom);
    return found;
  };
  // `elng` and `cslg` put in by hand: ffmpeg writes neither.
  const std::string elng("\0\0\0\x12" "elng\0\0\0\0en-US\0", 18);
  const std::string cslg("\0\0\0\x20" "cslg\0\0\0\0\0\0\0\0\0\0\0\x01\0\0\0\x02\0\0\0\0\0\0\0\x05", 32);
  const struct {
    const char* name;
    std::string options;
    std::vector<std::string> expected;  // types that the file must hold for the case to mean much
  } cases[] = {
      {"aac.mp4", kSound + "-c:a aac", {"sgpd", "sbgp", "dinf", "hdlr"}},
      {"hevc.mp4", kVideo + "-c:v libx265 -x265-params log-level=error", {"sdtp"}},
      {"mpeg2.mov", kVideo + "-c:v mpeg2video -g 5 -bf 2", {"stps", "elng", "cslg"}},
      {"subtitles.mp4", kVideo + "-i '@/subtitles.srt' -map 0 -map 1 -c:v mpeg4 -c:s mov_text",
       {"nmhd"}},
      {"chapters.mov", kVideo + "-i '@/chapters.txt' -map 0 -map_chapters 1 -c:v mpeg4",
       {"tref", "gmhd"}},
      {"version1.mov", "-f lavfi -i testsrc=size=32x24:rate=5:duration=5 -c:v mjpeg "
                       "-video_track_timescale 1000000000", {"mdhd"}},
  };
  // A rewritten header keeps the version it was read with (byte 8: after size, type).
  const auto versions = [](const std::vector<Atom>& atoms) {
    std::string found;
    for (const Atom& atom : atoms)
      if (atom.path.ends_with("/mdhd") || atom.path.ends_with("/tkhd") || atom.path == "moov/mvhd")
        found += atom.bytes.at(8);
    return found;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Make(c.name, c.options);
    if (std::string(c.name) == "mpeg2.mov") {
      std::string file = InsertAfter(ReadFile(path), "moov/trak/mdia/mdhd", elng);
      WriteFile(path, InsertAfter(file, "moov/trak/mdia/minf/stbl/stsd", cslg));
    }
    const std::string original = ReadFile(path), packets = Packets(path);
    const std::vector<Atom> before = AtomsOf(original);
    for (const std::string& type : c.expected)
      EXPECT_TRUE(std::any_of(before.begin(), before.end(),
                              [&](const Atom& a) { return a.path.ends_with("/" + type); }))
          << type;
    {
      Object movie = openMovie(path);
      ASSERT_FALSE(movie.isNil());
      for (int32_t i = 1; i <= host.get(movie, "TrackCount").i(); ++i) {
        Object track = host.invoke(movie, "Track", {i}).obj();
        host.set(track, "Enabled", !host.get(track, "Enabled").b());
      }
    }
    const std::vector<Atom> after = AtomsOf(ReadFile(path));
    EXPECT_NE(AtomsUnder(after, "moov/trak/tkhd"), AtomsUnder(before, "moov/trak/tkhd"));
    EXPECT_EQ(kept(after), kept(before));
    EXPECT_EQ(versions(after), versions(before));
    if (std::string(c.name) == "version1.mov") {
      EXPECT_NE(versions(before).find('\1'), std::string::npos);
    }
    EXPECT_EQ(Packets(path), packets);
  }
}

TEST_F(MovieFileTest, FilesThatCannotBeHeldWholeAreRefusedAndLeftAlone) {
  // Sample data in another file: the data reference loses its "in this file" flag.
  const std::string path = Make("elsewhere.mp4", kVideo + "-c:v libx264 -g 5");
  std::string bytes = ReadFile(path);
  const size_t url = bytes.find("url ");
  ASSERT_NE(url, std::string::npos);
  bytes[url + 7] = 0;
  WriteFile(path, bytes);
  const std::string original = ReadFile(path);
  const auto modified = std::filesystem::last_write_time(path);
  EXPECT_TRUE(openMovie(path).isNil());
  EXPECT_EQ(ReadFile(path), original);
  EXPECT_EQ(std::filesystem::last_write_time(path), modified);
}

// Fragmented movies open with the samples of every fragment: each track walks every packet
// ffprobe reads, and the title is there. Changed, such a movie is not saved (a movie atom would
// leave its fragments out): the file stays byte for byte as it was.
TEST_F(MovieFileTest, FragmentedMoviesOpenWithEveryPacketAndAreNotSaved) {
  const std::string sources = kVideo + kSound + "-c:v libx264 -g 5 -bf 2 -c:a aac -metadata title=Recorded ";
  for (const auto& [name, flags] : std::vector<std::pair<std::string, std::string>>{
           {"empty_moov.mp4", "-movflags frag_keyframe+empty_moov"},
           {"moov_first.mov", "-movflags frag_keyframe"},
           {"dash.mp4", "-movflags frag_keyframe+empty_moov+default_base_moof+separate_moof+dash"}}) {
    SCOPED_TRACE(name);
    const std::string path = Make(name, sources + flags);
    const std::string original = ReadFile(path);
    const auto modified = std::filesystem::last_write_time(path);
    {
      Object movie = openMovie(path);
      ASSERT_FALSE(movie.isNil());
      ASSERT_EQ(host.get(movie, "TrackCount").i(), 2);
      EXPECT_EQ(host.get(movie, "Duration").d(), 2.0);
      for (int32_t track = 1; track <= 2; ++track) {
        EXPECT_EQ(WalkCount(movie, track), PacketCount(path, track - 1)) << "track " << track;
        Object t = host.invoke(movie, "Track", {track}).obj();
        EXPECT_EQ("duration_ts=" + std::to_string(host.get(t, "TimeDuration").i()) + "\n",
                  Probe(path, "stream=duration_ts", std::to_string(track - 1)))
            << "track " << track;
      }
      if (name.ends_with(".mov")) {
        Value title;
        Object userData = host.get(movie, "UserData").obj();
        EXPECT_TRUE(host.invoke(userData, "GetUserData", {"\xA9nam", 1, xolmhost::ByRef(title)}).b());
        EXPECT_NE(title.bytes().find("Recorded"), std::string::npos);
      }
      host.invoke(host.get(movie, "UserData").obj(), "AddUserData", {"Xolm", "changed"});
      Object track = host.invoke(movie, "Track", {1}).obj();
      host.set(track, "Enabled", false);
    }
    EXPECT_EQ(ReadFile(path), original);
    EXPECT_EQ(std::filesystem::last_write_time(path), modified);
  }
}

// A movie whose movie atom is compressed (as authoring tools wrote them for the web) opens as
// the original does; saved, it gets an uncompressed movie atom that ffmpeg reads as the original.
TEST_F(MovieFileTest, ACompressedMovieOpensAndIsSavedUncompressed) {
  const std::string path = Make("compressed.mov", kVideo + kSound + "-c:v mpeg4 -c:a pcm_s16be -metadata title=Packed");
  const std::string original = ReadFile(path), packets = Packets(path);
  const Atom moov = *FirstAt(AtomsOf(original), "moov");
  ASSERT_EQ(moov.offset + moov.bytes.size(), original.size());
  uLongf length = compressBound(uLong(moov.bytes.size()));
  std::string data(length, '\0');
  ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(data.data()), &length,
                      reinterpret_cast<const Bytef*>(moov.bytes.data()), uLong(moov.bytes.size()), 9),
            Z_OK);
  data.resize(length);
  std::string cmov(40, '\0');
  PutBigEndian32(cmov, 0, uint32_t(40 + data.size()));
  cmov.replace(4, 4, "moov");
  PutBigEndian32(cmov, 8, uint32_t(32 + data.size()));
  cmov.replace(12, 4, "cmov");
  PutBigEndian32(cmov, 16, 12);
  cmov.replace(20, 8, "dcomzlib");
  PutBigEndian32(cmov, 28, uint32_t(12 + data.size()));
  cmov.replace(32, 4, "cmvd");
  PutBigEndian32(cmov, 36, uint32_t(moov.bytes.size()));
  WriteFile(path, original.substr(0, moov.offset) + cmov + data);
  ASSERT_EQ(Packets(path), packets);  // ffmpeg reads it as the original

  int32_t steps = 0;
  {
    Object movie = openMovie(path);
    ASSERT_FALSE(movie.isNil());
    EXPECT_EQ(host.get(movie, "TrackCount").i(), 2);
    steps = WalkCount(movie, 1);
    EXPECT_EQ(steps, PacketCount(path, 0));
    host.invoke(host.get(movie, "UserData").obj(), "AddUserData", {"Xolm", "saved"});
  }
  EXPECT_EQ(Packets(path), packets);
  EXPECT_EQ(ItemCount(path, "Xolm"), 1);
  EXPECT_EQ(ItemCount(path, "\xA9nam"), 1);
  EXPECT_NE(FirstAt(AtomsOf(ReadFile(path)), "moov/mvhd"), nullptr);
  Object movie = openMovie(path);
  EXPECT_EQ(WalkCount(movie, 1), steps);
}

// Samples that the time-to-sample table gives no duration (every delta patched to 0) are each
// still a step of the walk: the walk is that of the file before the patch, every video packet
// that ffprobe reads among its steps.
TEST_F(MovieFileTest, SamplesOfNoDurationAreEachAStepOfTheWalk) {
  const std::string path = Make("zero_deltas.mp4", kVideo + kSound + "-c:v libx264 -bf 2 -c:a aac");
  std::vector<int32_t> walks;
  {
    Object movie = openMovie(path);
    ASSERT_FALSE(movie.isNil());
    for (int32_t track = 1; track <= 2; ++track) walks.push_back(WalkCount(movie, track));
  }
  std::string bytes = ReadFile(path);
  int tables = 0;
  for (const Atom& atom : AtomsOf(bytes)) {
    if (!atom.path.ends_with("/stts")) continue;
    ++tables;
    for (uint32_t i = 0, n = BigEndian32(atom.bytes, 12); i < n; ++i)
      PutBigEndian32(bytes, atom.offset + 20 + 8 * size_t(i), 0);
  }
  ASSERT_EQ(tables, 2);
  WriteFile(path, bytes);
  Object movie = openMovie(path);
  ASSERT_FALSE(movie.isNil());
  EXPECT_EQ(WalkCount(movie, 1), PacketCount(path, 0));
  EXPECT_EQ(WalkCount(movie, 1), walks[0]);
  EXPECT_EQ(WalkCount(movie, 2), walks[1]);
}

// Two movies over one file, both changed, both released: the second save finds the file changed
// under it and lays out from the file as it is, so every reader still walks it.
TEST_F(MovieFileTest, TwoMoviesOverOneFileLeaveAFileEveryReaderWalks) {
  for (const std::string flags : {"", "-movflags +faststart"}) {
    SCOPED_TRACE(flags);
    const std::string path = Make("shared.mov", kVideo + kSound + "-c:v mpeg4 -c:a pcm_s16be " + flags);
    const std::string packets = Packets(path);
    {
      Object first = openMovie(path), second = openMovie(path);
      ASSERT_FALSE(first.isNil());
      ASSERT_FALSE(second.isNil());
      Object firstData = host.get(first, "UserData").obj(), secondData = host.get(second, "UserData").obj();
      host.invoke(firstData, "AddUserData", {"One ", std::string(3000, '1')});
      host.invoke(secondData, "AddUserData", {"Two ", "2"});
      firstData = secondData = Object{};
      first = Object{};  // saved first: grows the movie atom
    }
    const std::vector<Atom> atoms = AtomsOf(ReadFile(path));
    EXPECT_TRUE(std::none_of(atoms.begin(), atoms.end(),
                             [](const Atom& a) { return a.path.ends_with("(unreadable)"); }));
    EXPECT_EQ(Packets(path), packets);
    EXPECT_EQ(ItemCount(path, "Two "), 1);  // the last save is the movie the file holds
    EXPECT_EQ(ItemCount(path, "One "), 0);
  }
}

// A tail shorter than an atom header is nothing a reader can reach: a save that grows the movie
// writes over it instead of failing.
TEST_F(MovieFileTest, StrayBytesAtTheEndAreWrittenOverWhenTheMovieGrows) {
  const std::string path = Make("tail.mov", kVideo + "-c:v mjpeg");
  WriteFile(path, ReadFile(path) + std::string("\0\0\x01", 3));
  const std::string packets = Packets(path);
  AddItem(path, "Grow", std::string(5000, 'g'));
  EXPECT_EQ(ItemCount(path, "Grow"), 1);
  EXPECT_EQ(Packets(path), packets);
  const std::vector<Atom> atoms = AtomsOf(ReadFile(path));
  EXPECT_TRUE(std::none_of(atoms.begin(), atoms.end(),
                           [](const Atom& a) { return a.path.ends_with("(unreadable)"); }));
}

// A file that another program wrote anew after the movie was opened (ffmpeg over it in place, or
// a new file renamed over its path) is that program's: the save is refused and reported, and the
// file stays byte for byte as that program left it.
TEST_F(MovieFileTest, AFileAnotherProgramRewroteIsLeftAsItLeftItAndTheSaveReported) {
  const std::string other = kVideo + "-c:v mjpeg -t 1 -metadata title=Other";
  const struct {
    const char* name;
    std::string rewrite;  // the command, after which `path` holds the other program's file
  } cases[] = {
      {"in place", "ffmpeg -v quiet -y " + other + " '@'"},
      {"renamed over it", "ffmpeg -v quiet -y " + other + " '@.new.mov' && mv '@.new.mov' '@'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Make("rewritten.mov", kVideo + kSound + "-c:v mpeg4 -c:a pcm_s16be");
    std::string command = c.rewrite;
    for (size_t at; (at = command.find('@')) != std::string::npos;)
      command.replace(at, 1, xolm::testing::ShellPath(path));
    Object movie = openMovie(path);
    ASSERT_FALSE(movie.isNil());
    host.invoke(host.get(movie, "UserData").obj(), "AddUserData", {"Mine", std::string(100, 'm')});
    RunTool(command);
    const std::string theirs = ReadFile(path);
    ASSERT_NE(theirs.find("Other"), std::string::npos);
    xolm::testing::StartCapturingDebuggerOutput();
    movie = Object{};
    EXPECT_EQ(xolm::testing::CapturedDebuggerOutput(),
              "EditableMovie: the movie was not saved into its file (result code -2096)\r\n");
    EXPECT_EQ(ReadFile(path), theirs);
  }
}

// Through the reference host's command line, as a script's author sees it: a save that fails —
// a tail that does not parse, a full disk (a small tmpfs of a mount namespace of its own), every
// write past the process's file-size limit (prlimit) — is told on standard error, the script runs
// on, and the file is as it was and no larger.
TEST_F(MovieFileTest, TheReferenceHostShowsAFailedSaveOnStandardErrorAndTheFileStaysAsItWas) {
  enum class Failure { damagedTail, fullDisk, sizeLimit };
  const struct {
    const char* name;
    std::string flags;  // ffmpeg's
    Failure failure;
  } cases[] = {
      {"a tail that does not parse", "", Failure::damagedTail},
      {"full disk, movie atom last", "", Failure::fullDisk},
      {"full disk, movie atom first", "-movflags +faststart", Failure::fullDisk},
      {"file-size limit, movie atom last", "", Failure::sizeLimit},
      {"file-size limit, movie atom first", "-movflags +faststart", Failure::sizeLimit},
  };
  WriteFile(scratch.file("grow.bas"),
            "Dim movie As EditableMovie = GetFolderItem(\"grow.mov\").OpenEditableMovie\n"
            "Dim text As String\n"
            "For i As Integer = 1 To 2000\n"
            "  text = text + \"0123456789\"\n"
            "Next\n"
            "movie.UserData.AddUserData(\"Grow\", text)\n"
            "movie = Nil\n"
            "Print \"done\"\n");
  const std::string host = "'" + std::string(XOLM_BIN_DIR) + "/xolmhost' run --plugins '" + XOLM_PLUGIN_DIR +
                           "' grow.bas 2>&1";
  const auto have = [](const std::string& tool) {
    return xolm::testing::RunCommand(tool + " >/dev/null 2>&1").status == 0;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Neither a file-size limit nor a mount namespace for a Windows program.
    std::filesystem::create_directory(scratch.file("disk"));
    if (c.failure == Failure::fullDisk &&
        (xolmhost::script::kTargetWindows ||
         !have("unshare -rm mount -t tmpfs -o size=4096 tmpfs '" + scratch.file("disk") + "'")))
      continue;
    if (c.failure == Failure::sizeLimit && (xolmhost::script::kTargetWindows || !have("prlimit --version")))
      continue;
    const std::string path = Make("grow.mov", kVideo + kSound + "-c:v mpeg4 -c:a pcm_s16be " + c.flags);
    if (c.failure == Failure::damagedTail) WriteFile(path, ReadFile(path) + std::string("\x7F\0\0\0junk\1\2\3", 11));
    const std::string original = ReadFile(path);
    std::string command = host, after = path;
    if (c.failure == Failure::sizeLimit) command = "prlimit --fsize=" + std::to_string(original.size() + 100) + " " + host;
    if (c.failure == Failure::fullDisk) {
      // Room for the file and a page more; the file comes back out as the save left it.
      const size_t room = (original.size() / 4096 + 2) * 4096;
      command = "unshare -rm sh -c \"mount -t tmpfs -o size=" + std::to_string(room) +
                " tmpfs disk && cp grow.mov grow.bas disk/ && cd disk && " + host +
                "; cp grow.mov ../grow.after\"";
      after = scratch.file("grow.after");
    }
    const auto run = xolm::testing::RunCommand("cd '" + scratch.path() + "' && " + command);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output,
              "EditableMovie: the movie was not saved into its file (result code -36)\r\ndone\n");
    EXPECT_EQ(ReadFile(after), original);
  }
}

// A movie is opened for reading and gains write access only when it is saved. Where the file
// cannot be written by then, from the start or since the script opened it, the save is refused
// with wrPermErr, told on standard error, and the file keeps every byte. Root writes through any
// permission (under Wine through the read-only attribute too), so the host runs as an ordinary
// user of a user namespace of its own; on Linux also as root over a read-only mount.
TEST_F(MovieFileTest, AReadOnlyFileKeepsEveryByteAndTheFailedSaveIsTold) {
  const bool windows = xolmhost::script::kTargetWindows;
  const auto shellPath = [](const std::string& p) { return xolm::testing::ShellQuoted(xolm::testing::ShellPath(p)); };
  const std::string folder = scratch.file("disk"), path = scratch.file("disk/ro.mov"), run = scratch.file("run.sh");
  std::filesystem::create_directory(folder);
  // Wine's server of the test's own user would open the files: the host gets one of its own, in
  // a /tmp of its own.
  const std::string asUser =
      windows ? "unshare -rm sh -c \"mount -t tmpfs tmpfs /tmp && unshare --map-user=1000 --map-group=1000 sh " +
                    shellPath(run) + "\""
              : "unshare --map-user=1000 --map-group=1000 sh " + shellPath(run);
  WriteFile(run, "cd " + shellPath(folder) + " && '" + XOLM_BIN_DIR + "/xolmhost' run --plugins '" + XOLM_PLUGIN_DIR +
                     "' ro.bas 2>&1\n");
  if (xolm::testing::RunCommand(windows ? "unshare -rm true" : "unshare --map-user=1000 true").status != 0)
    GTEST_SKIP() << "no user namespaces here (unshare), so nothing stops this test's user from writing";
  // The private /tmp would hide a build that lives in /tmp itself.
  if (windows && (std::string(XOLM_BIN_DIR).rfind("/tmp/", 0) == 0 ||
                  xolm::testing::ShellPath(scratch.path()).rfind("/tmp/", 0) == 0))
    GTEST_SKIP() << "the build or the scratch folder is in /tmp, which the host's private /tmp hides";
  enum class ReadOnly { file, fileOnceOpened, mount };
  const struct {
    const char* name;
    ReadOnly readOnly;
  } cases[] = {
      {"without write permission", ReadOnly::file},
      {"made read-only after it was opened", ReadOnly::fileOnceOpened},
      {"on a read-only mount", ReadOnly::mount},
  };
  const auto writable = [&](bool on) {
    std::error_code ignored;  // no file yet in the first case
    std::filesystem::permissions(path, std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                                           std::filesystem::perms::others_write,
                                 on ? std::filesystem::perm_options::add : std::filesystem::perm_options::remove,
                                 ignored);
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.readOnly == ReadOnly::mount && windows) continue;  // Wine's server would not see the mount
    writable(true);
    std::filesystem::remove(path);
    std::filesystem::rename(Make("made.mov", kVideo + kSound + "-c:v mpeg4 -c:a pcm_s16be"), path);
    const std::string original = ReadFile(path);
    const std::string makeReadOnly =
        c.readOnly != ReadOnly::fileOnceOpened ? "" : windows ? "attrib +r ro.mov" : "chmod a-w ro.mov";
    WriteFile(folder + "/ro.bas",
              "Dim movie As EditableMovie = GetFolderItem(\"ro.mov\").OpenEditableMovie\n"
              "movie.UserData.AddUserData(\"Mine\", \"changed\")\n"
              "Dim sh As New Shell\n"
              "If \"" + makeReadOnly + "\" <> \"\" Then sh.Execute(\"" + makeReadOnly + "\")\n"
              "movie = Nil\n"
              "Print \"done\"\n");
    if (c.readOnly == ReadOnly::file) writable(false);
    const std::string command =
        c.readOnly != ReadOnly::mount
            ? asUser
            : "unshare -rm sh -c \"mount --bind " + shellPath(folder) + " " + shellPath(folder) +
                  " && mount -o remount,ro,bind " + shellPath(folder) + " && sh " + shellPath(run) + "\"";
    const auto result = xolm::testing::RunCommand(command);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, "EditableMovie: the movie was not saved into its file (result code -61)\r\ndone\n");
    EXPECT_TRUE(ReadFile(path) == original);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 2);
  }
  writable(true);
}

// Atoms the model does not interpret stay through saves that do not touch them: both of two
// `udta` atoms of the movie (the first one holding the title), and an `edts` atom's children
// other than its edit list when the track is written anew.
TEST_F(MovieFileTest, SecondUserDataAtomsAndEditAtomsOtherThanTheEditListStay) {
  const std::string path = Make("atoms.mov", kVideo + "-c:v mpeg4 -metadata title=First");
  const std::string secondUserData("\0\0\0\x14udta\0\0\0\x0cXtraabcd", 20);
  const std::string uuid("\0\0\0\x1cuuid0123456789abcdefkept", 28);
  const std::string original =
      InsertAfter(InsertAfter(ReadFile(path), "moov/udta", secondUserData), "moov/trak/edts/elst", uuid);
  ASSERT_EQ(AtomsUnder(AtomsOf(original), "moov/udta").size(), 5u);  // two, with three items
  ASSERT_NE(FirstAt(AtomsOf(original), "moov/trak/edts/uuid"), nullptr);
  WriteFile(path, original);
  {
    Object movie = openMovie(path);
    ASSERT_FALSE(movie.isNil());
    Object track = host.invoke(movie, "Track", {1}).obj();
    host.set(track, "Enabled", false);
  }
  std::vector<Atom> after = AtomsOf(ReadFile(path));
  EXPECT_NE(AtomsUnder(after, "moov/trak/tkhd"), AtomsUnder(AtomsOf(original), "moov/trak/tkhd"));
  EXPECT_EQ(AtomsUnder(after, "moov/udta"), AtomsUnder(AtomsOf(original), "moov/udta"));
  EXPECT_EQ(AtomsUnder(after, "moov/trak/edts/uuid"), AtomsUnder(AtomsOf(original), "moov/trak/edts/uuid"));

  AddItem(path, "Xolm", "added");
  EXPECT_EQ(Probe(path, "format_tags=title"), "TAG:title=First\n");
  EXPECT_EQ(ItemCount(path, "Xtra"), 1);
  EXPECT_EQ(ItemCount(path, "Xolm"), 1);
}

// A value set to what it already is changes nothing, and a save keeps the durations it did not
// change as the file stores them (ffmpeg rounds them its own way).
TEST_F(MovieFileTest, NothingChangedIsNothingWrittenAndUnchangedDurationsStayAsStored) {
  const std::string noEdits = Make("no_edits.mp4", kVideo + kSound + "-c:v mpeg4 -c:a ac3 -use_editlist 0");
  const std::string original = ReadFile(noEdits);
  {
    Object movie = openMovie(noEdits);
    ASSERT_FALSE(movie.isNil());
    for (int32_t i = 1; i <= host.get(movie, "TrackCount").i(); ++i) {
      Object track = host.invoke(movie, "Track", {i}).obj();
      host.set(track, "TrackOffset", host.get(track, "TrackOffset").i());
    }
  }
  EXPECT_EQ(ReadFile(noEdits), original);

  const std::string ac3 = Make("ac3.mp4", "-f lavfi -i sine=sample_rate=44100:duration=3 -c:a ac3 -use_editlist 0");
  const std::string durations = Probe(ac3, "format=duration:stream=duration");
  ASSERT_NE(durations.find("3.031"), std::string::npos) << durations;  // not what the samples add up to
  AddItem(ac3, "Xolm", "added");
  EXPECT_EQ(ItemCount(ac3, "Xolm"), 1);
  EXPECT_EQ(Probe(ac3, "format=duration:stream=duration"), durations);
}

// A track the program made but never filled has no sample description; its file must still be
// one that ffmpeg reads (an empty `stsd` makes it refuse every track).
TEST_F(MovieFileTest, AnEmptyNewTrackLeavesAFileFfmpegReads) {
  const std::string path = scratch.file("empty_track.mov");
  {
    Object movie = createMovie(path);
    ASSERT_FALSE(movie.isNil());
    AddTrack(*qt, movieOf(movie), VideoTrack(3, 20));
    Track empty = qt->NewMovieTrack(movieOf(movie), 4 << 16, 4 << 16, 0);
    ASSERT_NE(qt->NewTrackMedia(empty, VideoMediaType, 600, nullptr, 0), nullptr);
  }
  EXPECT_EQ(Probe(path, "stream=index,codec_type"),
            "index=0\ncodec_type=video\nindex=1\ncodec_type=video\n");
  EXPECT_EQ(Probe(path, "packet=size", "0"), "size=48\nsize=48\nsize=48\n");
  Object movie = openMovie(path);
  ASSERT_FALSE(movie.isNil());
  EXPECT_EQ(host.get(movie, "TrackCount").i(), 2);
}

}  // namespace
}  // namespace kinetar::testing
