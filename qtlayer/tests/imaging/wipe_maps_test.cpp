// The wipe maps inside the library: how wide the soft edge of a shape is where it crosses a
// line of pixels, and what a code the tables do not name is drawn as.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "qtlayer/imaging/wipe_maps.h"

namespace qtl::testing {
namespace {

constexpr int32_t kWidth = 160, kHeight = 120;

float Alpha(const WipeMap& map, int32_t x, int32_t y, float p) {
  const size_t i = static_cast<size_t>(y) * map.width + x;
  return std::clamp(p * map.slope[i] + map.offset[i], 0.0f, 1.0f);
}

// Along one row or column, the lengths of the runs of pixels that are neither source alone.
std::vector<int> PartialRuns(const WipeMap& map, bool row, int32_t at, float p) {
  std::vector<int> runs;
  int run = 0;
  const int32_t n = row ? map.width : map.height;
  for (int32_t i = 0; i < n; ++i) {
    const float a = row ? Alpha(map, i, at, p) : Alpha(map, at, i, p);
    if (a > 0.02f && a < 0.98f) {
      ++run;
    } else if (run > 0) {
      runs.push_back(run);
      run = 0;
    }
  }
  if (run > 0) runs.push_back(run);
  return runs;
}

// Lines across which each shape's edge passes: every crossing is one to two pixels of blend
// (three where the edge lies at 45 degrees to the line).
TEST(WipeMaps, EdgesAreOneToTwoPixelsWide) {
  const struct {
    int32_t code;
    float progress;
    bool row;
    int32_t at;
    size_t crossings;
    int widest;
  } cases[] = {
      {1, 0.5f, true, kHeight / 2, 1, 2},    {2, 0.3f, false, kWidth / 3, 1, 2},
      {101, 0.5f, true, kHeight / 2, 2, 2},  {119, 0.5f, true, kHeight / 2, 2, 2},
      {119, 0.4f, false, kWidth / 2, 2, 2},  {201, 0.25f, false, kWidth * 3 / 4, 1, 2},
      {41, 0.5f, true, kHeight / 2, 1, 3},   {21, 0.4f, true, 7, 2, 2},
      {301, 0.3f, true, kHeight * 5 / 16, 1, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    const WipeMap map = MakeWipeMap(c.code, kWidth, kHeight);
    const std::vector<int> runs = PartialRuns(map, c.row, c.at, c.progress);
    ASSERT_EQ(runs.size(), c.crossings);
    for (int run : runs) {
      EXPECT_GE(run, 1);
      EXPECT_LE(run, c.widest);
    }
  }
}

TEST(WipeMaps, CodesTheTablesDoNotNameAreWipeOne) {
  const WipeMap one = MakeWipeMap(1, 40, 30);
  for (int32_t code : {0, -5, 9, 99, 126, 300, 5000}) {
    SCOPED_TRACE(code);
    EXPECT_FALSE(IsKnownWipe(code));
    const WipeMap map = MakeWipeMap(code, 40, 30);
    EXPECT_EQ(map.code, 1);
    EXPECT_EQ(map.slope, one.slope);
    EXPECT_EQ(map.offset, one.offset);
  }
  EXPECT_EQ(KnownWipeCodes().size(), 133u);
}

}  // namespace
}  // namespace qtl::testing
