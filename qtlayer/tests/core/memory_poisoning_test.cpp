// What the address sanitizer sees of the memory the library keeps past its users' view (built in
// the sanitizer tree only): the slack past every handle's size, spare blocks waiting for reuse
// and reused ones beyond their new size, disposed master pointers and records.
#include <sanitizer/asan_interface.h>

#include <cstring>

#include "qtlayer/tests/api_fixture.h"

namespace qtl::testing {
namespace {

using MemoryPoisoningTest = ApiTest;

bool Poisoned(const void* p) { return __asan_address_is_poisoned(p) != 0; }

TEST_F(MemoryPoisoningTest, OnlyWhatAHandleHoldsIsUsable) {
  // A block that grew keeps room past its size.
  Handle small = qt.NewHandle(100);
  qt.SetHandleSize(small, 101);
  EXPECT_FALSE(Poisoned(*small + 100));
  EXPECT_TRUE(Poisoned(*small + 101));
  qt.SetHandleSize(small, 40);
  EXPECT_TRUE(Poisoned(*small + 40));
  qt.DisposeHandle(small);
  EXPECT_TRUE(Poisoned(small));  // the master pointer itself

  // A large block waits as a spare, wholly poisoned, and is reused for a smaller handle: usable
  // up to the new size only.
  constexpr Size kLarge = 1 << 20;
  Handle large = qt.NewHandle(kLarge);
  std::memset(*large, 1, kLarge);
  const char* stale = *large;
  qt.DisposeHandle(large);
  EXPECT_TRUE(Poisoned(stale));
  EXPECT_TRUE(Poisoned(stale + kLarge - 1));
  Handle reused = qt.NewHandle(kLarge - 100000);
  ASSERT_EQ(*reused, stale);  // the spare came back
  EXPECT_FALSE(Poisoned(*reused + kLarge - 100001));
  EXPECT_TRUE(Poisoned(*reused + kLarge - 100000));
  qt.SetHandleSize(reused, 1000);
  EXPECT_TRUE(Poisoned(*reused + 1000));
  qt.DisposeHandle(reused);
}

TEST_F(MemoryPoisoningTest, DisposedRecordsArePoisoned) {
  Rect r;
  qt.SetRect(&r, 0, 0, 4, 4);
  GWorldPtr world = nullptr;
  ASSERT_EQ(qt.NewGWorld(&world, 32, &r, nullptr, nullptr, 0), noErr);
  EXPECT_FALSE(Poisoned(world));
  qt.DisposeGWorld(world);
  EXPECT_TRUE(Poisoned(world));
  UserData list = qt.NewUserData();
  qt.DisposeUserData(list);
  EXPECT_TRUE(Poisoned(list));
}

}  // namespace
}  // namespace qtl::testing
