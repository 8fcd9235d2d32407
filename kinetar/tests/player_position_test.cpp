// MoviePlayer.Position, which kinetar adds to the host's movie player control.
#include "kinetar/tests/movie_fixture.h"
#include "test_support/platform.h"
#include "xolmhost/classes/movie_player.h"

namespace kinetar::testing {
namespace {

using xolmhost::Object;
using xolmhost::Value;

class PlayerPositionTest : public KinetarTest {
 protected:
  // A player on a one-track movie of `duration` units at time scale `scale`.
  Object playerFor(TimeScale scale, TimeValue duration) {
    const std::string path = scratch.file("player" + std::to_string(++files) + ".mov");
    WriteMovie(*qt, path, scale, {VideoTrack(1, duration, scale)});
    return xolmhost::OpenMoviePlayer(host, path);
  }
  void goTo(const Object& player, TimeValue time, TimeScale scale) {
    MovieController controller = xolmhost::PlayerController(player);
    Movie movie = qt->MCGetIndMovie(controller, 0);
    TimeRecord record{{static_cast<uint32_t>(time), 0}, scale, qt->GetMovieTimeBase(movie)};
    qt->MCDoAction(controller, mcActionGoToTime, &record);
  }
  int files = 0;
};

TEST_F(PlayerPositionTest, ReadingCarriesSinglePrecision) {
  Object player = playerFor(600, 6000600);
  ASSERT_FALSE(player.isNil());
  goTo(player, 6000180, 600);
  EXPECT_EQ(host.get(player, "ControllerTime").i(), 6000180);
  EXPECT_EQ(host.get(player, "Position").d(), 10000.2998046875);

  Object thirds = playerFor(3, 6);
  goTo(thirds, 1, 3);
  EXPECT_EQ(host.get(thirds, "Position").d(), 0.3333333432674408);
}

TEST_F(PlayerPositionTest, WritingGoesToThatTimeAndNegativeTimesToZero) {
  Object player = playerFor(600, 6000);
  host.set(player, "Position", 2.5);
  EXPECT_EQ(host.get(player, "ControllerTime").i(), 1500);
  EXPECT_EQ(host.get(player, "Position").d(), 2.5);
  host.set(player, "Position", -1.0);
  EXPECT_EQ(host.get(player, "ControllerTime").i(), 0);
  host.set(player, "Position", 0.0015);  // 0.9 units, truncated
  EXPECT_EQ(host.get(player, "ControllerTime").i(), 0);
}

TEST_F(PlayerPositionTest, PlayerWithoutControllerOrMovieIgnoresThePosition) {
  Object empty = host.newObject("MoviePlayer");
  xolm::testing::StartCapturingDebuggerOutput();
  EXPECT_EQ(host.get(empty, "Position").d(), 0.0);
  EXPECT_EQ(xolm::testing::CapturedDebuggerOutput(), "playerGetPosition: ctl == NULL\r\n");
  host.set(empty, "Position", 3.0);

  Object player = playerFor(600, 6000);
  goTo(player, 600, 600);
  host.failNth("getMoviePlayerController", 1);  // the host reports no controller this once
  xolm::testing::StartCapturingDebuggerOutput();
  EXPECT_EQ(host.get(player, "Position").d(), 0.0);
  EXPECT_EQ(xolm::testing::CapturedDebuggerOutput(), "playerGetPosition: ctl == NULL\r\n");
  EXPECT_EQ(host.get(player, "Position").d(), 1.0);

  qt->MCSetMovie(xolmhost::PlayerController(player), nullptr, nullptr, 0);
  host.set(player, "Position", 5.0);  // no movie: nothing to move
  EXPECT_EQ(qt->MCGetIndMovie(xolmhost::PlayerController(player), 0), nullptr);
}

TEST_F(PlayerPositionTest, ScriptsOpenAPlayerOnAFolderItem) {
  const std::string path = scratch.file("script.mov");
  WriteMovie(*qt, path, 600, {VideoTrack(1, 1200)});
  Value player = host.call("OpenMoviePlayer", {Value{host.folderItem(path)}});
  ASSERT_FALSE(player.isNil());
  host.set(player.obj(), "Position", 1.0);
  EXPECT_EQ(host.get(player.obj(), "ControllerTime").i(), 600);
  EXPECT_EQ(host.get(player.obj(), "ControllerTimeScale").i(), 600);
  EXPECT_TRUE(host.call("OpenMoviePlayer", {Value{host.folderItem(scratch.file("none.mov"))}}).isNil());
}

}  // namespace
}  // namespace kinetar::testing
