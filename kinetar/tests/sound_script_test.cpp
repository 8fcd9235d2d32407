// A movie's sound track from ffmpeg, converted by a host-language script run by `xolmhost run`.
#include <fstream>
#include <sstream>

#include "kinetar/tests/movie_fixture.h"
#include "xolmhost/tests/command.h"

namespace kinetar::testing {
namespace {

TEST(KinetarScript, SoundTrackConversion) {
  ScratchDir scratch;
  RunTool("ffmpeg -v error -f lavfi -i testsrc=size=32x24:rate=10:duration=1 -f lavfi "
          "-i sine=frequency=440:sample_rate=22050:duration=1 -ac 2 -c:v png -c:a adpcm_ima_qt '" +
          scratch.file("clip.mov") + "'");
  RunTool("ffmpeg -v error -i '" + scratch.file("clip.mov") + "' -map 0:a -c copy '" +
          scratch.file("track.aifc") + "'");
  RunTool("ffmpeg -v error -i '" + scratch.file("clip.mov") + "' -map 0:a -c:a pcm_s16le '" +
          scratch.file("decoded.wav") + "'");
  const std::string scripts = std::string(XOLM_SOURCE_DIR) + "/kinetar/tests/scripts/";
  std::ifstream expected(scripts + "sound_conversion.out");
  std::ostringstream expectedText;
  expectedText << expected.rdbuf();
  const xolmhost::testing::CommandResult run = xolmhost::testing::RunCommand(
      "cd '" + scratch.path().string() + "' && '" + XOLM_BIN_DIR + "/xolmhost' run --plugins '" +
      XOLM_PLUGIN_DIR + "' '" + scripts + "sound_conversion.bas' 2>&1");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output, expectedText.str());
}

}  // namespace
}  // namespace kinetar::testing
