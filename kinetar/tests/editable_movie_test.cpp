// EditableMovie and the FolderItem methods that make one, called as a host program calls them.
#include <filesystem>
#include <fstream>

#include "kinetar/tests/movie_fixture.h"
#include "xolmhost/classes/movie_player.h"

namespace kinetar::testing {
namespace {

using xolmhost::LogEntry;
using xolmhost::Object;
using xolmhost::Value;

std::string Concatenated(const TrackSpec& spec) {
  std::string all;
  for (uint32_t i = 0; i < spec.samples.size(); ++i) {
    std::vector<uint8_t> bytes = SampleBytes(spec.seed, i, spec.samples[i].size);
    all.append(bytes.begin(), bytes.end());
  }
  return all;
}

TEST(KinetarRegistration, StartsMoviesThenRegistersClassesThenExtensionsThenGlobals) {
  xolmhost::Host host;
  host.setLogging(true);
  xolmhost::Plugin& plugin = host.load(xolmhost::testing::PluginFile("kinetar"));
  std::vector<std::string> calls;
  for (const LogEntry& entry : host.log())
    if (entry.kind == LogEntry::Call && entry.name != "RegisterPluginVersion") calls.push_back(entry.name);
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.front(), "XOLMenterMovies");

  std::vector<std::pair<std::string, int32_t>> registered;
  for (const xolmhost::Registration& r : plugin.registrations) {
    if (r.kind == xolmhost::Registration::Class || r.kind == xolmhost::Registration::Extension)
      registered.emplace_back(std::string(r.cls->name) +
                                  (r.kind == xolmhost::Registration::Extension ? " extension" : ""),
                              r.cls->dataSize);
    else if (r.kind == xolmhost::Registration::Global)
      registered.emplace_back(r.method->declaration, 0);
  }
  const std::vector<std::pair<std::string, int32_t>> expected = {
      {"SoundFormat", 12}, {"SoundConverter", 56}, {"QTEffect", 8}, {"QTEffectSequence", 68},
      {"QTUserData", 4}, {"QTTrack", 8}, {"QTVideoTrack", 68}, {"QTGraphicsExporter", 4}, {"EditableMovie", 16},
      {"MoviePlayer extension", 0}, {"FolderItem extension", 0}, {"Sound extension", 0},
      {"GetQTGraphicsExporter(format as string) As QTGraphicsExporter", 0},
      {"GetQTSMPTEEffect(Id as integer) As QTEffect", 0}, {"GetQTCrossFadeEffect() As QTEffect", 0},
      {"GetSoundConverter(inputFormat As SoundFormat, outputFormat As SoundFormat) As SoundConverter", 0}};
  EXPECT_EQ(registered, expected);
  EXPECT_EQ(host.accountingReport(), "");
}

class EditableMovieTest : public KinetarTest {};

TEST_F(EditableMovieTest, DurationIsWholeSecondsAndPositionIsClampedToTheMovie) {
  Object movie = createMovie(scratch.file("m.mov"));
  ASSERT_FALSE(movie.isNil());
  host.set(movie, "TimeScale", 60);
  AddTrack(*qt, movieOf(movie), VideoTrack(1, 90, 60));
  EXPECT_EQ(host.get(movie, "TimeScale").i(), 60);
  EXPECT_EQ(host.get(movie, "TimeDuration").i(), 90);
  EXPECT_EQ(host.get(movie, "Duration").d(), 1.0);

  host.set(movie, "TimeValue", 45);
  EXPECT_EQ(host.get(movie, "Position").d(), 0.75);
  EXPECT_FALSE(host.get(movie, "EOF").b());

  const struct { double seconds; int32_t stored; } writes[] = {
      {-3.0, 0}, {-1e300, 0}, {0.999, 59}, {1.2, 72}, {1.5, 90}, {1e300, 90}, {100.0, 90}};
  for (const auto& w : writes) {
    host.set(movie, "Position", w.seconds);
    EXPECT_EQ(host.get(movie, "TimeValue").i(), w.stored) << "Position = " << w.seconds;
  }
  EXPECT_TRUE(host.get(movie, "EOF").b());
  host.set(movie, "TimeValue", 89);
  EXPECT_FALSE(host.get(movie, "EOF").b());

  host.set(movie, "TimeValue", -5);  // stored unchecked
  EXPECT_EQ(host.get(movie, "TimeValue").i(), -5);
  EXPECT_FALSE(host.get(movie, "EOF").b());
}

TEST_F(EditableMovieTest, NewMovieIsEmptyAtTheDefaultTimeScale) {
  Object movie = createMovie(scratch.file("empty.mov"));
  ASSERT_FALSE(movie.isNil());
  EXPECT_EQ(host.get(movie, "TrackCount").i(), 0);
  EXPECT_EQ(host.get(movie, "TimeScale").i(), 600);
  EXPECT_EQ(host.get(movie, "Duration").d(), 0.0);
  EXPECT_EQ(host.get(movie, "Position").d(), 0.0);
  EXPECT_TRUE(host.get(movie, "EOF").b());
  EXPECT_TRUE(host.invoke(movie, "Track", {1}).isNil());
}

TEST_F(EditableMovieTest, CreatedMovieReplacesTheFileAndIsReadByFfprobe) {
  const std::string path = scratch.file("made.mov");
  std::ofstream(path) << "not a movie, and longer than nothing";
  const TrackSpec video = VideoTrack(10, 60);  // 10 frames of 0.1 s
  const TrackSpec sound = SoundTrack(2, 8000);
  {
    Object movie = createMovie(path);
    ASSERT_FALSE(movie.isNil());
    AddTrack(*qt, movieOf(movie), video);
    AddTrack(*qt, movieOf(movie), sound);
    EXPECT_EQ(host.get(movie, "TrackCount").i(), 2);
    EXPECT_EQ(host.get(movie, "TimeDuration").i(), 1200);
    EXPECT_EQ(host.invoke(movie, "DataSize", {0, 1200}).i(), 10 * 48 + 2 * 16000);
    Object userData = host.get(movie, "UserData").obj();
    host.invoke(userData, "SetUserDataText", {"\xA9nam", 1, "Wipe test", 0});
    host.invoke(userData, "SetUserDataText", {"\xA9" "cmt", 1, "made by the tests", 0});
  }  // saved here
  EXPECT_EQ(Probe(path, "stream=codec_type,codec_name,nb_frames,duration"),
            "codec_name=rawvideo\ncodec_type=video\nduration=1.000000\nnb_frames=10\n"
            "codec_name=pcm_s16be\ncodec_type=audio\nduration=2.000000\nnb_frames=16000\n");
  EXPECT_EQ(Probe(path, "format_tags=title,comment"),
            "TAG:title=Wipe test\nTAG:comment=made by the tests\n");
  EXPECT_EQ(StreamBytes(path, 0), Concatenated(video));
  EXPECT_EQ(StreamBytes(path, 1), Concatenated(sound));
}

TEST_F(EditableMovieTest, OpenedMovieSavesItsChangesAndKeepsEverySampleByte) {
  const std::string path = scratch.file("opened.mov");
  const TrackSpec video = VideoTrack(25, 24);
  WriteMovie(*qt, path, 600, {video});
  const std::string before = StreamBytes(path, 0);
  ASSERT_EQ(before, Concatenated(video));
  {
    Object movie = openMovie(path);
    ASSERT_FALSE(movie.isNil());
    EXPECT_EQ(host.get(movie, "TrackCount").i(), 1);
    EXPECT_EQ(host.get(movie, "TimeDuration").i(), 600);
    EXPECT_EQ(host.get(movie, "Duration").d(), 1.0);
    Object userData = host.get(movie, "UserData").obj();
    host.invoke(userData, "SetUserDataText",
                {"\xA9nam", 1, "A title long enough to need more room than the old movie atom had", 0});
  }
  EXPECT_EQ(Probe(path, "format_tags=title"),
            "TAG:title=A title long enough to need more room than the old movie atom had\n");
  EXPECT_EQ(Probe(path, "stream=nb_frames", "v:0"), "nb_frames=25\n");
  EXPECT_EQ(StreamBytes(path, 0), before);

  // A change that fits where the movie atom now is.
  {
    Object again = openMovie(path);
    ASSERT_FALSE(again.isNil());
    Object userData = host.get(again, "UserData").obj();
    EXPECT_EQ(host.invoke(userData, "UserDataCount", {"\xA9nam"}).i(), 1);
    host.invoke(userData, "SetUserDataText", {"\xA9nam", 1, "Short", 0});
  }
  EXPECT_EQ(Probe(path, "format_tags=title"), "TAG:title=Short\n");
  EXPECT_EQ(StreamBytes(path, 0), before);
}

TEST_F(EditableMovieTest, CreationFailuresGiveNil) {
  const std::string garbage = scratch.file("garbage.mov");
  std::ofstream(garbage) << std::string(200, 'x');
  const std::string missingDir = scratch.file("no/such/dir/m.mov");
  EXPECT_TRUE(openMovie(scratch.file("absent.mov")).isNil());
  EXPECT_TRUE(openMovie(garbage).isNil());
  EXPECT_TRUE(openMovie(missingDir).isNil());
  EXPECT_TRUE(createMovie(missingDir).isNil());
  EXPECT_TRUE(host.invoke(host.newObject("FolderItem"), "CreateMovie").isNil());

  // What the host fails to give also ends the method with nil.
  const std::string path = scratch.file("host.mov");
  for (const char* service : {"XOLMenterMovies", "XOLMpathFromFolderItem", "StringGetCString",
                              "PluginNewInstance"}) {
    host.failNth(service, 1);
    EXPECT_TRUE(createMovie(path).isNil()) << service;
  }
  WriteMovie(*qt, path, 600, {VideoTrack(2, 10)});
  host.failNth("PluginNewInstance", 1);
  EXPECT_TRUE(openMovie(path).isNil());
  Object movie = openMovie(path);  // the failed attempt left the file usable
  ASSERT_FALSE(movie.isNil());
  EXPECT_EQ(host.get(movie, "TimeDuration").i(), 20);
}

// The offset of the atom at `path` ("moov/trak/mdia", the `nth` (from 1) track for "trak") in
// a file's bytes, or npos.
size_t AtomAt(const std::string& bytes, const std::string& path, int nth = 1) {
  size_t begin = 0, end = bytes.size(), found = std::string::npos;
  for (size_t from = 0; from < path.size(); from += 5) {
    const std::string type = path.substr(from, 4);
    int skip = type == "trak" ? nth - 1 : 0;
    found = std::string::npos;
    for (size_t at = begin; at + 8 <= end;) {
      const auto* p = reinterpret_cast<const uint8_t*>(bytes.data() + at);
      const size_t size = size_t(p[0]) << 24 | size_t(p[1]) << 16 | size_t(p[2]) << 8 | p[3];
      if (size < 8 || at + size > end) return std::string::npos;
      if (bytes.compare(at + 4, 4, type) == 0 && skip-- == 0) {
        found = at;
        begin = at + 8;
        end = at + size;
        break;
      }
      at += size;
    }
    if (found == std::string::npos) return found;
  }
  return found;
}

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A movie with a track whose sample table is missing or contradicts itself could not be saved
// whole: it is not opened (nil), and its file stays as it was.
TEST_F(EditableMovieTest, MovieWithADamagedSampleTableIsNotOpened) {
  const std::string made = scratch.file("made.mov");
  RunTool("ffmpeg -v error -y -f lavfi -i testsrc=size=32x24:rate=10:duration=1 "
          "-f lavfi -i sine=sample_rate=8000:duration=1 -c:v mjpeg -c:a pcm_s16le '" + made + "'");
  const std::string good = FileBytes(made);
  const struct { const char* name; const char* atom; size_t at; std::string bytes; } damages[] = {
      {"no media information", "moov/trak/mdia/minf", 4, "skip"},
      {"no sample table", "moov/trak/mdia/minf/stbl", 4, "skip"},
      {"no sample sizes", "moov/trak/mdia/minf/stbl/stsz", 4, "skip"},
      {"durations of more samples than there are", "moov/trak/mdia/minf/stbl/stts", 16, "\x01"},
  };
  for (const auto& damage : damages) {
    SCOPED_TRACE(damage.name);
    std::string bytes = good;
    const size_t at = AtomAt(bytes, damage.atom, 2);  // the sound track; the video stays whole
    ASSERT_NE(at, std::string::npos);
    bytes.replace(at + damage.at, damage.bytes.size(), damage.bytes);
    const std::string path = scratch.file("damaged.mov");
    { std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes; }
    EXPECT_TRUE(openMovie(path).isNil());
    EXPECT_TRUE(FileBytes(path) == bytes);
  }
  EXPECT_FALSE(openMovie(made).isNil());
}

TEST_F(EditableMovieTest, MovieTheHostMadeItselfHasNothingToSave) {
  Object movie = host.newObject("EditableMovie");
  EXPECT_EQ(host.get(movie, "TrackCount").i(), 0);
  EXPECT_TRUE(host.invoke(movie, "Track", {1}).isNil());
  // Its user data is an object like any other, over no list: it finds and keeps nothing.
  Object userData = host.get(movie, "UserData").obj();
  ASSERT_FALSE(userData.isNil());
  host.invoke(userData, "AddUserData", {"abcd", "1"});
  EXPECT_EQ(host.invoke(userData, "UserDataCount", {"abcd"}).i(), 0);
  host.set(movie, "TimeValue", 7);
  EXPECT_EQ(host.get(movie, "TimeValue").i(), 7);
  // No movie, so no time scale: the seconds read 0, not a division by zero.
  EXPECT_EQ(host.get(movie, "Position").d(), 0.0);
  EXPECT_EQ(host.get(movie, "Duration").d(), 0.0);
}

TEST_F(EditableMovieTest, UserDataReadsMakeDistinctObjectsOverOneList) {
  Object movie = createMovie(scratch.file("ud.mov"));
  Object first = host.get(movie, "UserData").obj();
  Object second = host.get(movie, "UserData").obj();
  EXPECT_NE(first.get(), second.get());
  host.invoke(first, "AddUserData", {"abcd", "1"});
  EXPECT_EQ(host.invoke(second, "UserDataCount", {"abcd"}).i(), 1);
}

}  // namespace
}  // namespace kinetar::testing
