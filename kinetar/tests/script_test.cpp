// kinetar from a host-language script run by `xolmhost run`, on a movie ffmpeg wrote.
#include <fstream>
#include <sstream>

#include "kinetar/tests/movie_fixture.h"
#include "test_support/command.h"

namespace kinetar::testing {
namespace {

TEST(KinetarScript, MoviesTracksUserDataAndThePlayer) {
  ScratchDirectory scratch;
  RunTool("ffmpeg -v error -f lavfi -i testsrc=size=32x24:rate=10:duration=2 -c:v png "
          "-movie_timescale 600 -video_track_timescale 600 '" + scratch.file("clip.mov") + "'");
  const std::string script = std::string(XOLM_SOURCE_DIR) + "/kinetar/tests/scripts/movies.bas";
  std::ifstream expected(std::string(XOLM_SOURCE_DIR) + "/kinetar/tests/scripts/movies.out");
  std::ostringstream expectedText;
  expectedText << expected.rdbuf();
  const xolm::testing::CommandResult run = xolm::testing::RunCommand(
      "cd '" + scratch.path() + "' && '" + XOLM_BIN_DIR + "/xolmhost' run --plugins '" +
      XOLM_PLUGIN_DIR + "' '" + script + "' 2>&1");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output, expectedText.str());
}

}  // namespace
}  // namespace kinetar::testing
