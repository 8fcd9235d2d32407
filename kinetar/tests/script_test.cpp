// kinetar from host-language scripts run by `xolmhost run`, on files ffmpeg and sox wrote.
#include <fstream>
#include <sstream>

#include "kinetar/tests/movie_fixture.h"
#include "test_support/command.h"

namespace kinetar::testing {
namespace {

// Runs scripts/NAME.bas in `folder` and compares what it prints with scripts/NAME.out.
void ExpectScriptPrints(const ScratchDirectory& folder, const std::string& name) {
  const std::string scripts = std::string(XOLM_SOURCE_DIR) + "/kinetar/tests/scripts/";
  std::ifstream expected(scripts + name + ".out");
  std::ostringstream expectedText;
  expectedText << expected.rdbuf();
  const xolm::testing::CommandResult run = xolm::testing::RunCommand(
      "cd '" + folder.path() + "' && '" + XOLM_BIN_DIR + "/xolmhost' run --plugins '" +
      XOLM_PLUGIN_DIR + "' '" + scripts + name + ".bas' 2>&1");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output, expectedText.str());
}

TEST(KinetarScript, MoviesTracksUserDataAndThePlayer) {
  ScratchDirectory scratch;
  RunTool("ffmpeg -v error -f lavfi -i testsrc=size=32x24:rate=10:duration=2 -c:v png "
          "-movie_timescale 600 -video_track_timescale 600 '" + scratch.file("clip.mov") + "'");
  ExpectScriptPrints(scratch, "movies");
}

TEST(KinetarScript, SoundFormatsSoundsAndTheSettingsDialog) {
  ScratchDirectory scratch;
  RunTool("sox -n -r 8000 -c 2 -b 16 '" + scratch.file("tone.wav") + "' synth 0.05 sine 440");
  ExpectScriptPrints(scratch, "sounds");
}

// A movie's IMA4 sound track from ffmpeg, its packets copied out unchanged to an AIFC file,
// beside ffmpeg's own decoding of them.
TEST(KinetarScript, SoundTrackConversion) {
  ScratchDirectory scratch;
  RunTool("ffmpeg -v error -f lavfi -i testsrc=size=32x24:rate=10:duration=1 -f lavfi "
          "-i sine=frequency=440:sample_rate=22050:duration=1 -ac 2 -c:v png -c:a adpcm_ima_qt '" +
          scratch.file("clip.mov") + "'");
  RunTool("ffmpeg -v error -i '" + scratch.file("clip.mov") + "' -map 0:a -c copy '" +
          scratch.file("track.aifc") + "'");
  RunTool("ffmpeg -v error -i '" + scratch.file("clip.mov") + "' -map 0:a -c:a pcm_s16le '" +
          scratch.file("decoded.wav") + "'");
  ExpectScriptPrints(scratch, "sound_conversion");
}

}  // namespace
}  // namespace kinetar::testing
