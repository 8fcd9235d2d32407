#include "kinetar/player_position.h"

#include <cmath>
#include <limits>

#include "host/services.h"
#include "kinetar/platform.h"
#include "kinetar/quicktime.h"

namespace kinetar {
namespace {

MovieController ControllerOf(xolm::ObjectRef player) {
  return static_cast<MovieController>(xolm::host::getMoviePlayerController(player));
}

// Seconds times a time scale, truncated toward zero and saturated to the 64-bit range.
int64_t SecondsToWideTime(double seconds, int32_t scale) {
  const double product = std::trunc(seconds * scale);
  if (!(product == product)) return 0;
  constexpr double kLimit = 9223372036854775807.0;  // rounds to 2^63
  if (product >= kLimit) return std::numeric_limits<int64_t>::max();
  if (product <= -kLimit) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(product);
}

}  // namespace

// The controller reports its time in single precision: the time is rounded to a float first,
// then divided, and that quotient is what the property reads.
double PlayerPosition(xolm::ObjectRef player) noexcept {
  const MovieController controller = ControllerOf(player);
  if (controller == nullptr) {
    DebuggerOutput("playerGetPosition: ctl == NULL\r\n");
    return 0.0;
  }
  TimeScale scale = 1000;
  const TimeValue time = qt::MCGetCurrentTime(controller, &scale);
  if (scale == 0) return 0.0;
  const float seconds = static_cast<float>(time) / static_cast<float>(scale);
  return seconds;
}

void SetPlayerPosition(xolm::ObjectRef player, int32_t, double seconds) noexcept {
  const MovieController controller = ControllerOf(player);
  if (controller == nullptr) return;
  const Movie movie = qt::MCGetIndMovie(controller, 0);
  if (movie == nullptr) return;
  if (seconds < 0.0) seconds = 0.0;
  const TimeScale scale = qt::GetMovieTimeScale(movie);
  const int64_t time = SecondsToWideTime(seconds, scale);
  // Only the low word of the time goes into the record; no upper clamp is applied.
  TimeRecord record{};
  record.value.lo = static_cast<uint32_t>(static_cast<uint64_t>(time));
  record.value.hi = 0;
  record.scale = scale;
  record.base = qt::GetMovieTimeBase(movie);
  qt::MCDoAction(controller, mcActionGoToTime, &record);
}

}  // namespace kinetar
