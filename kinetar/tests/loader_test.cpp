// kinetar binding the media library from its own folder when the process does not have it yet
// (this test does not link the library, and the host's own movie start is replaced).
#include <filesystem>

#include "kinetar/tests/movie_fixture.h"
#include "test_support/platform.h"
#include "xolmhost/dynamic_library.h"

namespace kinetar::testing {
namespace {

int32_t MoviesStarted() { return 1; }

TEST(MediaLibraryLoader, BindsTheLibraryBesideThePlugin) {
  const std::string library =
      std::filesystem::absolute(std::filesystem::path(XOLM_PLUGIN_DIR) / xolmhost::kMediaLibraryFile).string();
  ASSERT_FALSE(xolm::testing::LibraryLoaded(library)) << "already loaded";
  ScratchDirectory scratch;
  {
    xolmhost::Host host;
    host.addService("XOLMenterMovies", reinterpret_cast<void*>(&MoviesStarted));
    host.load(xolmhost::testing::PluginFile("kinetar"));
    EXPECT_TRUE(xolm::testing::LibraryLoaded(library));  // bound at start-up, when the version was read

    xolmhost::Value movie = host.invoke(host.folderItem(scratch.file("m.mov")), "CreateMovie");
    ASSERT_FALSE(movie.isNil());
    EXPECT_EQ(host.get(movie.obj(), "TimeScale").i(), 600);
    movie = xolmhost::Value{};
    EXPECT_EQ(host.accountingReport(), "");
  }
  EXPECT_EQ(Probe(scratch.file("m.mov"), "format=format_name"), "format_name=mov,mp4,m4a,3gp,3g2,mj2\n");
}

}  // namespace
}  // namespace kinetar::testing
