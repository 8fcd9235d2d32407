// The MemoryBlock members charset adds, as a host program calls them.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "charset/tests/search_model.h"
#include "xolmhost/testing.h"

namespace {

using xolmhost::ByRef;
using xolmhost::Color;
using xolmhost::Nil;
using xolmhost::Object;
using xolmhost::Value;
namespace model = charset_model;

// Bytes that end exactly where their allocation ends, so that a read or write past the end trips
// the address sanitizer, `shift` bytes into it (a misaligned start), viewed by a host MemoryBlock.
struct ExactBytes {
  // With shift 5 and 3 bytes, 8 are allocated and the view covers the last three. Empty input gets
  // one extra byte, so that storage still points at an allocated byte.
  ExactBytes(xolmhost::Host& host, const std::string& bytes, int shift = 0)
      : allocation(new uint8_t[shift + bytes.size() + (bytes.empty() ? 1 : 0)]),
        storage(allocation.get() + shift) {
    std::memcpy(storage, bytes.data(), bytes.size());
    block = host.memoryBlockView(storage, static_cast<int32_t>(bytes.size()));
  }
  std::string bytes() const { return block.blockBytes(); }
  // Must stay declared before storage: members are initialised in this order, and storage is
  // computed from this pointer. It also owns the bytes that block views, so the struct has to
  // outlive each use of the block.
  std::unique_ptr<uint8_t[]> allocation;
  uint8_t* storage;
  Object block;
};

class MemoryBlockExtension : public xolmhost::testing::HostTest {
 protected:
  void SetUp() override { host.load(xolmhost::testing::PluginFile("charset")); }

  // A block with its own memory, for tests that do not depend on where the allocation ends.
  Object Block(const std::string& bytes) {
    Object block = host.newMemoryBlock(static_cast<int32_t>(bytes.size()));
    std::memcpy(block.blockData(), bytes.data(), bytes.size());
    return block;
  }
};

TEST_F(MemoryBlockExtension, SearchesMatchThePlainModel) {
  model::Inputs in(4242);
  for (int round = 0; round < 1500; ++round) {
    const std::string text = in.Text(round % 4 ? 12 : 80);  // long ones take the 16-byte paths
    const std::string other = in.Text(4);
    ExactBytes self(host, text, in.Below(16));
    ExactBytes operandBytes(host, other, in.Below(16));
    // The model gets the empty string in both cases, so a nil operand has to behave exactly like
    // an empty block.
    const Value operand = other.empty() && in.Below(2) ? Value(Nil) : Value(operandBytes.block);
    const int32_t start = in.Bound(text.size());
    const int32_t finish = in.Bound(text.size());
    const int32_t srStart = in.Bound(other.size());
    const int32_t srFinish = in.Bound(other.size());
    // The cast keeps bytes from 128 up positive; a plain char could turn them into negative
    // numbers.
    const int32_t byte = in.Below(2) ? in.Bound(300) : static_cast<uint8_t>(other.empty() ? 'a' : other[0]);
    const int32_t rangeStart = in.Below(4) ? in.Below(258) - 1 : in.Bound(0);
    const int32_t rangeEnd = in.Below(4) ? in.Below(258) - 1 : in.Bound(0);
    SCOPED_TRACE(testing::Message() << "round " << round << " start " << start << " finish "
                                    << finish);
    const Object& b = self.block;
    EXPECT_EQ(host.invoke(b, "OutCharSet", {start, finish, operand}).i(),
              model::NotInSet(text, start, finish, other, true));
    EXPECT_EQ(host.invoke(b, "OutRevCharSet", {start, finish, operand}).i(),
              model::NotInSet(text, start, finish, other, false));
    for (bool forward : {true, false}) {
      // Starts at a value no search here should report, so a method that leaves the ByRef argument
      // unwritten is noticed.
      Value pos = 12345;
      int32_t expectedPos = 0;
      EXPECT_EQ(host.invoke(b, forward ? "InCharSet" : "InRevCharSet",
                            {start, finish, operand, ByRef(pos)}).i(),
                model::InSet(text, start, finish, other, forward, &expectedPos));
      EXPECT_EQ(pos.i(), expectedPos);
    }
    // A whole-block search is the segment search with operand bounds 0 and -1, where -1 means
    // through the last byte.
    EXPECT_EQ(host.invoke(b, "InBlock", {start, finish, operand}).i(),
              model::Segment(text, start, finish, other, 0, -1, true));
    EXPECT_EQ(host.invoke(b, "InRevBlock", {start, finish, operand}).i(),
              model::Segment(text, start, finish, other, 0, -1, false));
    EXPECT_EQ(host.invoke(b, "InByte", {start, finish, byte}).i(),
              model::Byte(text, start, finish, byte, true));
    EXPECT_EQ(host.invoke(b, "InRevByte", {start, finish, byte}).i(),
              model::Byte(text, start, finish, byte, false));
    const bool forward = in.Below(2);
    EXPECT_EQ(host.invoke(b, "InSegBlock", {start, finish, operand, srStart, srFinish, forward}).i(),
              model::Segment(text, start, finish, other, srStart, srFinish, forward))
        << "segment " << srStart << ".." << srFinish;
    // The value compared is the offset of the first byte outside the range, not inside it.
    EXPECT_EQ(host.invoke(b, "InRange", {start, finish, rangeStart, rangeEnd}).i(),
              model::OutOfRange(text, start, finish, rangeStart, rangeEnd))
        << "range " << rangeStart << ".." << rangeEnd;
  }
}

TEST_F(MemoryBlockExtension, SearchesReportOffsetsFromZero) {
  // Offsets start at 0 here and a miss is -1, while FastString's searches count from 1 and report
  // a miss as 0.
  const Object b = Block("abcabc");
  const Object bc = Block("bc");
  EXPECT_EQ(host.invoke(b, "InBlock", {0, -1, bc}).i(), 1);
  EXPECT_EQ(host.invoke(b, "InRevBlock", {0, -1, bc}).i(), 4);
  // Bounds 1 to 1 cut "c" out of "bc"; it stands at offsets 2 and 5 of "abcabc".
  EXPECT_EQ(host.invoke(b, "InSegBlock", {0, -1, bc, 1, 1, true}).i(), 2);
  EXPECT_EQ(host.invoke(b, "InSegBlock", {0, -1, bc, 1, 1, false}).i(), 5);
  EXPECT_EQ(host.invoke(b, "InSegBlock", {0, -1, bc, 0, 2, true}).i(), 1);   // through the end
  EXPECT_EQ(host.invoke(b, "InSegBlock", {0, -1, bc, 0, 3, true}).i(), -1);  // past the end
  Value pos = 7;
  // The result is the offset in the searched block, and the ByRef value is the index of the
  // matching byte in the set: the comma is found at 1 and is also entry 1 of ";,".
  EXPECT_EQ(host.invoke(Block("a,b;c"), "InCharSet", {0, -1, Block(";,"), ByRef(pos)}).i(), 1);
  EXPECT_EQ(pos.i(), 1);
  EXPECT_EQ(host.invoke(b, "InRevCharSet", {0, -1, Nil, ByRef(pos)}).i(), -1);
  EXPECT_EQ(pos.i(), -1);
  EXPECT_EQ(host.invoke(Block("2024x"), "InRange", {0, -1, 48, 57}).i(), 4);
  EXPECT_EQ(host.invoke(Block(""), "InRange", {0, -1, 57, 48}).i(), -1);
}

TEST_F(MemoryBlockExtension, PropertiesAndAddress) {
  const Object big = host.newMemoryBlock(1000);
  // Offset 255 is the last byte the 256-byte view can show, so the mark proves where the view
  // ends.
  big.blockData()[255] = 'z';
  const Value view = host.get(big, "DebugDataView");
  EXPECT_EQ(view.bytes().size(), 256u);
  EXPECT_EQ(view.bytes().back(), 'z');
  EXPECT_EQ(host.get(Block("0123456789"), "DebugDataView").bytes(), "0123456789");
  EXPECT_EQ(host.get(big, "GetSize").i(), 1000);
  EXPECT_EQ(host.get(Block(""), "DebugDataView").bytes(), "");
  // The method returns a 32-bit number, so the expected pointer is cut to 32 bits as well; with
  // 64-bit pointers the full address is not recoverable from it.
  EXPECT_EQ(host.invoke(big, "Address").i(),
            static_cast<int32_t>(reinterpret_cast<uintptr_t>(big.blockData())));
}

TEST_F(MemoryBlockExtension, AssignableValuesRoundTripInLittleEndianOrder) {
  ExactBytes b(host, std::string(12, '\0'));
  host.assign(b.block, "ColorValue", {1}, Color{0x11223344u});
  EXPECT_EQ(b.bytes().substr(1, 4), "\x44\x33\x22\x11");
  EXPECT_EQ(host.invoke(b.block, "ColorValue", {1}).color(), Color{0x11223344u});

  host.assign(b.block, "DoubValue", {3}, 1.5e300);
  EXPECT_EQ(host.invoke(b.block, "DoubValue", {3}).d(), 1.5e300);
  double stored;
  // Copied with memcpy because offset 3 need not be aligned for a double.
  std::memcpy(&stored, b.storage + 3, 8);
  EXPECT_EQ(stored, 1.5e300);

  // Any nonzero byte reads as true, but writing true stores exactly 1.
  b.storage[11] = 2;
  EXPECT_TRUE(host.invoke(b.block, "BooleanValue", {11}).b());
  host.assign(b.block, "BooleanValue", {11}, false);
  EXPECT_EQ(b.storage[11], 0);
  host.assign(b.block, "BooleanValue", {11}, true);
  EXPECT_EQ(b.storage[11], 1);

  host.assign(b.block, "FourCharCode", {0}, "TEXT");
  EXPECT_EQ(b.bytes().substr(0, 4), "TEXT");
  EXPECT_EQ(host.invoke(b.block, "FourCharCode", {0}).bytes(), "TEXT");
  // "TEXT" is still in place, so the padding must really be written; otherwise "abXT" would
  // remain.
  host.assign(b.block, "FourCharCode", {0}, "ab");  // a short code is padded with zero bytes
  EXPECT_EQ(b.bytes().substr(0, 4), std::string("ab\0\0", 4));
  // These four bytes hold the end of the double and the boolean 1, so the check shows that nil
  // writes zeros and does not skip the write.
  host.assign(b.block, "FourCharCode", {8}, Nil);
  EXPECT_EQ(b.bytes().substr(8, 4), std::string(4, '\0'));
}

TEST_F(MemoryBlockExtension, ValuesOutsideTheBlockReadAsNothingAndAreNotWritten) {
  ExactBytes b(host, "abcdefgh");
  // Offset 5 is the nearest miss for a four-byte value, which would need bytes 5 to 8 of a block
  // ending at 7. At INT32_MAX, adding the value's size would overflow 32 bits.
  for (int32_t offset : {-1, 5, 8, INT32_MAX, INT32_MIN}) {
    SCOPED_TRACE(offset);
    EXPECT_EQ(host.invoke(b.block, "ColorValue", {offset}).color(), Color{0});
    EXPECT_EQ(host.invoke(b.block, "DoubValue", {offset}).d(), 0.0);
    EXPECT_TRUE(host.invoke(b.block, "FourCharCode", {offset}).isNil());
    EXPECT_TRUE(host.invoke(b.block, "StringValue", {offset, 4}).isNil());
    host.assign(b.block, "ColorValue", {offset}, Color{0xFFFFFFFFu});
    host.assign(b.block, "DoubValue", {offset}, 1.0);
    host.assign(b.block, "FourCharCode", {offset}, "WXYZ");
    host.invoke(b.block, "SetStringValue", {"WXYZ", offset});
  }
  // Tested apart from the loop because a boolean takes one byte: offset 5 would be valid for it,
  // and 8 is the first one outside.
  EXPECT_FALSE(host.invoke(b.block, "BooleanValue", {8}).b());
  host.assign(b.block, "BooleanValue", {8}, true);
  host.invoke(b.block, "SetToString", {"123456789"});  // one byte too long
  // One check covers every write above, since each would have replaced some of the original
  // letters.
  EXPECT_EQ(b.bytes(), "abcdefgh");
}

TEST_F(MemoryBlockExtension, StringsInAndOut) {
  ExactBytes b(host, "abcd");
  EXPECT_EQ(host.invoke(b.block, "StringValue", {1, 2}).bytes(), "bc");
  // An empty section may start right at the end of the block and is an empty string, not nil.
  EXPECT_EQ(host.invoke(b.block, "StringValue", {4, 0}).bytes(), "");
  EXPECT_EQ(host.invoke(b.block, "StringValue").bytes(), "abcd");
  // Writes from offset 0 and leaves the rest alone, without a terminating zero: "cd" survives.
  host.invoke(b.block, "SetToString", {"hi"});
  EXPECT_EQ(b.bytes(), "hicd");
  host.invoke(b.block, "SetStringValue", {"XY", 2});
  EXPECT_EQ(b.bytes(), "hiXY");
  host.invoke(b.block, "SetStringValue", {Nil, 0});
  host.invoke(b.block, "SetToString", {""});
  EXPECT_EQ(b.bytes(), "hiXY");
  EXPECT_EQ(host.get(b.block, "GetSize").i(), 4);
  EXPECT_EQ(host.invoke(Block(""), "StringValue").bytes(), "");
  // Makes the host fail to build the next string; the method must pass that on as nil.
  host.failNth("XOLMBuildString", 1);
  EXPECT_TRUE(host.invoke(b.block, "StringValue").isNil());
}

TEST_F(MemoryBlockExtension, CopiesMoveOverlappingRangesAsIfCopiedAside) {
  struct Case { int32_t src, count, dest; const char* after; };
  // Copying "abc" from 0 to 1 gives "aabcef"; a plain forward byte loop would reread its own
  // output and give "aaaaef". Moving down has the opposite hazard, hence both directions. Ranges
  // that leave the block on the source or target side are refused whole, not cut.
  const Case cases[] = {
      {0, 3, 1, "aabcef"}, {1, 3, 0, "bcddef"}, {2, 4, 0, "cdefef"}, {0, 6, 0, "abcdef"},
      {0, 0, 1, "abcdef"}, {-1, 2, 0, "abcdef"}, {0, 2, -1, "abcdef"}, {4, 3, 0, "abcdef"},
      {0, 3, 4, "abcdef"}, {0, INT32_MAX, 0, "abcdef"}, {INT32_MAX, 2, 0, "abcdef"}};
  for (const Case& k : cases) {
    ExactBytes b(host, "abcdef");
    host.invoke(b.block, "CopyInternal", {k.src, k.count, k.dest});
    EXPECT_EQ(b.bytes(), k.after) << k.src << " " << k.count << " " << k.dest;
  }
  // Into another block, into a view of the same bytes shifted by one, and nowhere.
  ExactBytes from(host, "abcdef");
  ExactBytes to(host, "......");
  host.invoke(from.block, "CopyToMemBlock", {1, 3, to.block, 2});
  EXPECT_EQ(to.bytes(), "..bcd.");
  host.invoke(from.block, "CopyToMemBlock", {4, 2, to.block, 5});  // one byte outside
  host.invoke(from.block, "CopyToMemBlock", {0, 2, Nil, 0});
  EXPECT_EQ(to.bytes(), "..bcd.");
  // Offset 0 of this view is offset 1 of the block, so the ranges overlap although the two block
  // objects differ. Only comparing addresses can reveal that. "abcd" lands on offsets 1 to 4 and
  // gives "aabcdf".
  const Object shifted = host.memoryBlockView(from.storage + 1, 5);
  host.invoke(from.block, "CopyToMemBlock", {0, 4, shifted, 0});
  EXPECT_EQ(from.bytes(), "aabcdf");
  // Within one block, "aabc" moves to offsets 2 to 5, overlapping its own last two bytes.
  host.invoke(from.block, "CopyToMemBlock", {0, 4, from.block, 2});
  EXPECT_EQ(from.bytes(), "aaaabc");
}

}  // namespace
