// Handles and memory through the routine table.
#include <cstring>

#include "qtlayer/tests/api_fixture.h"

namespace qtl::testing {
namespace {

using HandlesTest = ApiTest;

TEST_F(HandlesTest, NewHandleSizesAndClears) {
  Handle h = qt.NewHandleClear(64);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(qt.MemError(), noErr);
  EXPECT_EQ(qt.GetHandleSize(h), 64);
  for (int i = 0; i < 64; ++i) EXPECT_EQ((*h)[i], 0);
  qt.DisposeHandle(h);
  EXPECT_EQ(qt.MemError(), noErr);

  Handle empty = qt.NewHandle(0);
  ASSERT_NE(empty, nullptr);
  EXPECT_NE(*empty, nullptr);  // an empty block still has an address
  EXPECT_EQ(qt.GetHandleSize(empty), 0);
  qt.DisposeHandle(empty);

  EXPECT_EQ(qt.NewHandle(-1), nullptr);
  EXPECT_EQ(qt.MemError(), memFullErr);

  // Large blocks are reused once disposed of (frame after frame): a cleared one is still clear,
  // and a block in use is never handed out twice.
  constexpr Size kLarge = 640 * 480 * 4;
  Handle dirty = qt.NewHandle(kLarge);
  std::memset(*dirty, 0x5A, kLarge);
  Handle other = qt.NewHandle(kLarge);
  EXPECT_NE(*other, *dirty);
  qt.DisposeHandle(dirty);
  Handle cleared = qt.NewHandleClear(kLarge - 4);
  EXPECT_EQ(qt.GetHandleSize(cleared), kLarge - 4);
  EXPECT_NE(*cleared, *other);
  for (Size i = 0; i < kLarge - 4; ++i) ASSERT_EQ((*cleared)[i], 0) << i;
  qt.DisposeHandle(cleared);
  qt.DisposeHandle(other);
}

TEST_F(HandlesTest, GrowingKeepsContentsAndLockedBlocksStayPut) {
  Handle h = qt.NewHandle(4);
  std::memcpy(*h, "abcd", 4);
  qt.SetHandleSize(h, 100000);
  ASSERT_EQ(qt.MemError(), noErr);
  EXPECT_EQ(qt.GetHandleSize(h), 100000);
  EXPECT_EQ(std::memcmp(*h, "abcd", 4), 0);

  qt.SetHandleSize(h, 8);
  qt.HLock(h);
  EXPECT_EQ(qt.HGetState(h) & kHandleIsLockedBit, kHandleIsLockedBit);
  const Ptr where = *h;
  qt.SetHandleSize(h, 50000);  // within the capacity it already has: stays
  EXPECT_EQ(qt.MemError(), noErr);
  EXPECT_EQ(*h, where);
  qt.SetHandleSize(h, 10000000);  // would have to move
  EXPECT_EQ(qt.MemError(), memFullErr);
  EXPECT_EQ(*h, where);
  EXPECT_EQ(qt.GetHandleSize(h), 50000);

  const SignedByte state = qt.HGetState(h);
  qt.HUnlock(h);
  EXPECT_EQ(qt.HGetState(h) & kHandleIsLockedBit, 0);
  qt.HSetState(h, state);
  EXPECT_EQ(qt.HGetState(h), state);
  qt.DisposeHandle(h);
}

TEST_F(HandlesTest, RefusesHandlesItDidNotMake) {
  qt.DisposeHandle(nullptr);
  EXPECT_EQ(qt.MemError(), nilHandleErr);
  char block[16];
  Ptr master = block;
  Handle foreign = &master;
  EXPECT_EQ(qt.GetHandleSize(foreign), 0);
  EXPECT_EQ(qt.MemError(), memWZErr);
  qt.SetHandleSize(foreign, 100);
  EXPECT_EQ(qt.MemError(), memWZErr);
  qt.DisposeHandle(foreign);
  EXPECT_EQ(qt.MemError(), memWZErr);
  // A disposed handle is no longer accepted.
  Handle h = qt.NewHandle(8);
  qt.DisposeHandle(h);
  EXPECT_EQ(qt.GetHandleSize(h), 0);
  EXPECT_EQ(qt.MemError(), memWZErr);
}

TEST_F(HandlesTest, ByteCopiesAndAppends) {
  char text[] = "0123456789";
  qt.BlockMoveData(text, text + 2, 5);  // overlapping
  EXPECT_STREQ(text, "0101234789");

  Handle h = nullptr;
  ASSERT_EQ(qt.PtrToHand("xyz", &h, 3), noErr);
  EXPECT_EQ(qt.GetHandleSize(h), 3);
  ASSERT_EQ(qt.PtrAndHand("!!", h, 2), noErr);
  EXPECT_EQ(std::string(*h, 5), "xyz!!");
  // Appending the handle's own bytes, even when the block moves to grow.
  for (int i = 0; i < 12; ++i) ASSERT_EQ(qt.PtrAndHand(*h, h, qt.GetHandleSize(h)), noErr);
  EXPECT_EQ(qt.GetHandleSize(h), 5 << 12);
  EXPECT_EQ(std::string(*h + (5 << 11), 5), "xyz!!");
  EXPECT_EQ(qt.PtrAndHand("a", nullptr, 1), nilHandleErr);
  qt.DisposeHandle(h);
}

}  // namespace
}  // namespace qtl::testing
