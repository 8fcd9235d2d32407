// The host's own MemoryBlock members: sized construction, Size, Byte read and assign.
#include "xolmhost/testing.h"

namespace xolmhost {
namespace {

using testing::HostTest;

TEST_F(HostTest, MemoryBlockMembers) {
  Object block = host.create("MemoryBlock", {3});
  EXPECT_EQ(host.get(block, "Size").i(), 3);
  host.assign(block, "Byte", {2}, Value{0x1FF});
  EXPECT_EQ(host.invoke(block, "Byte", {2}).i(), 0xFF);
  EXPECT_EQ(block.blockBytes(), std::string("\0\0\xFF", 3));
  host.set(block, "Size", Value{5});
  EXPECT_EQ(block.blockBytes(), std::string("\0\0\xFF\0\0", 5));
  host.set(block, "Size", Value{2});
  EXPECT_EQ(block.blockBytes(), std::string("\0\0", 2));
}

// Host-class members convert their arguments to the declared types, as plug-in calls do.
TEST_F(HostTest, MemoryBlockMembersConvertNumbersToTheDeclaredTypes) {
  Object block = host.create("MemoryBlock", {2.9});
  EXPECT_EQ(host.get(block, "Size").i(), 2);
  host.assign(block, "Byte", {1.5}, Value{65.7});
  EXPECT_EQ(host.invoke(block, "Byte", {1.0}).i(), 65);
  host.set(block, "Size", Value{1.9});
  EXPECT_EQ(host.get(block, "Size").i(), 1);
}

TEST_F(HostTest, MemoryBlockRefusesOffsetsOutsideItsBytes) {
  Object block = host.create("MemoryBlock", {2});
  for (int offset : {-1, 2, 1 << 30}) {
    EXPECT_THROW(host.invoke(block, "Byte", {offset}), HostError) << offset;
    EXPECT_THROW(host.assign(block, "Byte", {offset}, Value{1}), HostError) << offset;
  }
  Object empty = host.newObject("MemoryBlock");
  EXPECT_THROW(host.invoke(empty, "Byte", {0}), HostError);
  EXPECT_THROW(host.create("MemoryBlock", {-1}), HostError);
  uint8_t bytes[4] = {};
  Object view = host.memoryBlockView(bytes, 4);
  EXPECT_THROW(host.set(view, "Size", Value{8}), HostError);
}

}  // namespace
}  // namespace xolmhost
