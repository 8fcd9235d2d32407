// kinetar without the media library: this test does not link it, and the plug-in is loaded
// from a folder that does not hold it.
#include <filesystem>

#include "kinetar/quicktime.h"
#include "kinetar/tests/movie_fixture.h"
#include "xolmhost/classes/picture.h"
#include "test_support/platform.h"
#include "xolmhost/dynamic_library.h"
#include "xolmhost/classes/movie_player.h"
#include "xolmhost/classes/picture.h"

namespace kinetar::testing {
namespace {

namespace fs = std::filesystem;
using xolmhost::Object;

// The host's movie support claims to be started, so that only the plug-in's own binding can fail.
int32_t MoviesStarted() { return 1; }

class MissingLibraryTest : public xolmhost::testing::HostTest {
 protected:
  void SetUp() override {
    host.addService("XOLMenterMovies", reinterpret_cast<void*>(&MoviesStarted));
    const std::string copy = scratch.file(std::string("kinetar") + xolmhost::kPluginSuffix);
    fs::copy_file(xolmhost::testing::PluginFile("kinetar"), copy);
    plugin = &host.load(copy);
  }
  ScratchDirectory scratch;
  xolmhost::Plugin* plugin = nullptr;
};

TEST_F(MissingLibraryTest, ClassesAreRegisteredAndMoviesCannotBeMade) {
  std::vector<std::string> names;
  for (const xolmhost::Registration& r : plugin->registrations)
    if (r.cls != nullptr) names.push_back(r.cls->name);
  EXPECT_EQ(names, (std::vector<std::string>{"SoundFormat", "SoundConverter", "QTEffect",
                                             "QTEffectSequence", "QTUserData", "QTTrack",
                                             "QTVideoTrack", "QTGraphicsExporter", "EditableMovie", "MoviePlayer",
                                             "FolderItem", "Sound"}));
  Object item = host.folderItem(scratch.file("m.mov"));
  EXPECT_TRUE(host.invoke(item, "CreateMovie").isNil());
  EXPECT_TRUE(host.invoke(item, "OpenEditableMovie").isNil());
  EXPECT_FALSE(fs::exists(scratch.file("m.mov")));

  Object movie = host.newObject("EditableMovie");
  EXPECT_EQ(host.get(movie, "TrackCount").i(), 0);
  EXPECT_EQ(host.get(movie, "Duration").d(), 0.0);
  EXPECT_TRUE(host.invoke(movie, "Track", {1}).isNil());

  Object format = host.create("SoundFormat", {8000.0, 16, 1, "twos"});
  EXPECT_TRUE(host.call("GetSoundConverter", {format, format}).isNil());

  // Without the library its routines answer 0, which the exporter must not take for success.
  EXPECT_TRUE(host.call("GetQTGraphicsExporter", {"PNGf"}).isNil());
  Object exporter = host.newObject("QTGraphicsExporter");
  EXPECT_FALSE(host.invoke(exporter, "RequestSettings").b());
  EXPECT_TRUE(host.get(exporter, "DefaultExtension").isNil());
  EXPECT_TRUE(host.get(exporter, "OutputFileType").isNil());
  EXPECT_FALSE(host.invoke(exporter, "SavePicture", {host.folderItem(scratch.file("x.png")),
                                                     xolmhost::NewPicture(host, 2, 2)}).b());
  EXPECT_FALSE(fs::exists(scratch.file("x.png")));
  EXPECT_TRUE(host.call("GetQTSMPTEEffect", {1}).isNil());
  EXPECT_TRUE(host.call("GetQTCrossFadeEffect").isNil());
  Object picture = xolmhost::NewPicture(host, 4, 4);
  Object sequence = host.create("QTEffectSequence", {Object(), picture, picture, 2});
  EXPECT_TRUE(host.get(sequence, "Image").isNil());
}

// A file of the library's name that lacks one of the three entry points is not kept loaded.
TEST_F(MissingLibraryTest, LibraryWithoutTheDispatcherIsReleased) {
  const std::string partial = scratch.file(xolmhost::kMediaLibraryFile);
  fs::copy_file(PARTIAL_MEDIA_LIBRARY, partial);
  Object item = host.folderItem(scratch.file("m.mov"));
  EXPECT_TRUE(host.invoke(item, "CreateMovie").isNil());
  EXPECT_FALSE(xolm::testing::LibraryLoaded(partial));
}

// The binding as the plug-in's own code sees it: every routine that gives a result code gives
// the "not bound" code, and each call tries the loader again.
TEST(MediaBinding, UnboundRoutinesReturnTheNotBoundCode) {
  EXPECT_EQ(MediaTable(), nullptr);
  EXPECT_EQ(qt::GetMoviesError(), -2095);
  FSSpec spec;
  EXPECT_EQ(qt::NativePathNameToFSSpec("/", &spec, 0), -2095);
  EXPECT_EQ(qt::CloseMovieFile(1), -2095);
  EXPECT_EQ(qt::GetMovieTimeScale(nullptr), 0);
  EXPECT_EQ(qt::NewHandle(4), nullptr);
  int32_t version = 0x7fffffff;
  EXPECT_EQ(qt::Gestalt(gestaltQuickTime, &version), -2095);
  ReadMediaVersion();
  EXPECT_FALSE(HasQT21);
  EXPECT_FALSE(HasQT30);
}

}  // namespace
}  // namespace kinetar::testing
