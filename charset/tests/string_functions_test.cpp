// The global string functions as a host program calls them, checked against plain models.
#include <cstdint>
#include <string>

#include "charset/tests/search_model.h"
#include "xolmhost/testing.h"

namespace {

using xolmhost::ByRef;
using xolmhost::Color;
using xolmhost::Nil;
using xolmhost::Object;
using xolmhost::String;
using xolmhost::Value;
namespace model = charset_model;

// StringOrNil flips its coin just for empty strings, so both spellings of empty reach the plugin
// and must give the same answer as the model's empty string.
class StringFunctions : public xolmhost::testing::HostTest {
 protected:
  void SetUp() override { host.load(xolmhost::testing::PluginFile("charset")); }

  // A string argument, nil now and then (nil reads as empty).
  Value StringOrNil(model::Inputs& in, const std::string& s) {
    if (s.empty() && in.Below(2) == 0) return Nil;
    return Value(s);
  }
};

// 1-based adapters: the kernel sees Start - 1 and Finish - 1 and a hit comes back as offset + 1.
int32_t Position(int32_t offset) { return offset + 1; }
// Widening comes before the subtraction: INT32_MIN becomes -2147483649 instead of overflowing.
// Position 0 becomes -1, which as a Finish means the end of the text.
int64_t Offset(int32_t position) { return int64_t{position} - 1; }

TEST_F(StringFunctions, SearchesMatchThePlainModel) {
  model::Inputs in(2024);
  for (int round = 0; round < 1500; ++round) {
    const std::string text = in.Text(round % 4 ? 12 : 80);  // long ones take the 16-byte paths
    // Operands are kept to 4 bytes at most, and to 2 in two rounds of three, so that they occur in
    // the text often. The same bytes serve as a set for some calls and as a pattern for others.
    const std::string other = in.Text(round % 3 == 0 ? 4 : 2);
    const Value container = StringOrNil(in, text);
    const Value operand = StringOrNil(in, other);
    // Three draws in four give -2 to the length + 2, and the rest come from the 32-bit extremes,
    // so windows also start before the text, end past it or are empty.
    const int32_t start = in.Bound(text.size());
    const int32_t finish = in.Bound(text.size());
    // Half the values come from -2 to 302 or the extremes and so test the reduction to one byte;
    // the others are taken from the operand. The cast makes the byte 0xff read as 255 rather than
    // -1.
    const int32_t byte = in.Below(2) ? in.Bound(300) : static_cast<uint8_t>(other.empty() ? 'a' : other[0]);
    const int64_t s = Offset(start), f = Offset(finish);
    SCOPED_TRACE(testing::Message() << "round " << round << " text '" << text << "' other '"
                                    << other << "' start " << start << " finish " << finish);
    // The model needs somewhere to put the set index, but these calls return just a position, so
    // it goes unchecked.
    int32_t index = 0;
    // The four CharSet functions take the container first, while the InStr and InByte families
    // take start and finish first.
    EXPECT_EQ(host.call("OutCharSet", {container, start, finish, operand}).i(),
              Position(model::NotInSet(text, s, f, other, true)));
    EXPECT_EQ(host.call("OutRevCharSet", {container, start, finish, operand}).i(),
              Position(model::NotInSet(text, s, f, other, false)));
    EXPECT_EQ(host.call("InCharSet", {container, start, finish, operand}).i(),
              Position(model::InSet(text, s, f, other, true, &index)));
    EXPECT_EQ(host.call("InRevCharSet", {container, start, finish, operand}).i(),
              Position(model::InSet(text, s, f, other, false, &index)));
    EXPECT_EQ(host.call("FastInStrB", {start, finish, container, operand}).i(),
              Position(model::Segment(text, s, f, other, 0, -1, true)));
    EXPECT_EQ(host.call("FastInRevStrB", {start, finish, container, operand}).i(),
              Position(model::Segment(text, s, f, other, 0, -1, false)));
    EXPECT_EQ(host.call("InByte", {start, finish, container, byte}).i(),
              Position(model::Byte(text, s, f, byte, true)));
    EXPECT_EQ(host.call("InRevByte", {start, finish, container, byte}).i(),
              Position(model::Byte(text, s, f, byte, false)));
  }
}

TEST_F(StringFunctions, SearchesReportPositionsFromOne) {
  const Value c = "abcabc";
  EXPECT_EQ(host.call("FastInStrB", {1, 0, c, "bc"}).i(), 2);
  // Finish 0 means the end of the text, so the reverse search begins at the last place where "bc"
  // fits, which is position 5.
  EXPECT_EQ(host.call("FastInRevStrB", {1, 0, c, "bc"}).i(), 5);
  EXPECT_EQ(host.call("FastInStrB", {3, 5, c, "bc"}).i(), 5);  // a match may end past Finish
  EXPECT_EQ(host.call("InByte", {4, 0, c, 97}).i(), 4);
  // 97 + 256 is reduced to 97, and the last 'a' stands at position 4.
  EXPECT_EQ(host.call("InRevByte", {1, 0, c, 97 + 256}).i(), 4);
  EXPECT_EQ(host.call("OutCharSet", {c, 1, 0, "ab"}).i(), 3);
  EXPECT_EQ(host.call("InRevCharSet", {c, 1, 0, "xa"}).i(), 4);
  // A nil set is an empty set, so the result is 0, the position that stands for nothing found.
  EXPECT_EQ(host.call("InCharSet", {c, 1, 0, Nil}).i(), 0);
}

TEST_F(StringFunctions, MidEqualsBMatchesThePlainModel) {
  model::Inputs in(77);
  for (int round = 0; round < 3000; ++round) {
    const std::string text = in.Text(8, "ab");
    const std::string pattern = in.Text(4, "ab");
    const int32_t startPos = in.Bound(text.size());
    // Two rounds in three pass the pattern's own length; with unrelated lengths nearly all
    // comparisons would end at the length check.
    const int32_t length = in.Below(3) ? static_cast<int32_t>(pattern.size()) : in.Bound(6);
    const int64_t first = Offset(startPos);
    // The model's end offset is computed in 64 bits, so a start near INT32_MAX cannot wrap back
    // into the text. A length of 0 puts the end before the start, which counts as unequal.
    EXPECT_EQ(host.call("MidEqualsB", {StringOrNil(in, text), startPos, length,
                                       StringOrNil(in, pattern)}).b(),
              model::RangesEqual(text, first, first + length - 1, pattern, 0,
                                 int64_t{static_cast<int32_t>(pattern.size())} - 1))
        << "'" << text << "' " << startPos << " " << length << " '" << pattern << "'";
  }
  const Value c = "abcdef";
  EXPECT_TRUE(host.call("MidEqualsB", {c, 2, 3, "bcd"}).b());
  // The section "bc" is a prefix of the pattern, but the length must cover the whole pattern.
  EXPECT_FALSE(host.call("MidEqualsB", {c, 2, 2, "bcd"}).b());
  // Positions 5 and 6 are the last two bytes, so this section ends exactly at the end of the
  // container.
  EXPECT_TRUE(host.call("MidEqualsB", {c, 5, 2, "ef"}).b());
  EXPECT_FALSE(host.call("MidEqualsB", {c, 6, 2, "f?"}).b());  // the section leaves the Container
  EXPECT_FALSE(host.call("MidEqualsB", {c, 1, 0, ""}).b());
}

TEST_F(StringFunctions, EmptyStringFillsOnlyWithAByteValue) {
  EXPECT_EQ(host.call("EmptyString", {3, 42}).bytes(), "***");
  EXPECT_EQ(host.call("EmptyString", {2, 255}).bytes(), "\xff\xff");
  EXPECT_EQ(host.call("EmptyString", {1, 0}).bytes(), std::string(1, '\0'));
  // A length of zero or less yields an empty string that is not nil; nil is what the failed string
  // build below produces.
  for (int32_t length : {-2, 0, INT32_MIN}) {
    const Value s = host.call("EmptyString", {length, 42});
    ASSERT_FALSE(s.isNil()) << length;
    EXPECT_EQ(s.bytes(), "") << length;
  }
  // For a value outside 0 to 255 just the length is checked, so the test makes no promise about
  // the contents.
  for (int32_t charVal : {256, -1}) EXPECT_EQ(host.call("EmptyString", {3, charVal}).bytes().size(), 3u);
  host.failNth("XOLMBuildString", 1);
  EXPECT_TRUE(host.call("EmptyString", {3, 42}).isNil());
}

TEST_F(StringFunctions, SingleBytesAreReadInsideTheStringOnly) {
  // The explicit length keeps the zero byte and the 'z' behind it in the string.
  const Value c = std::string("A\xff\0z", 4);
  // The same offset means different bytes to the two functions: MidAscB counts from 1 and
  // ByteOfString from 0, so offset 1 gives 65 and 255. A result of 0 can be a real zero byte, as
  // for MidAscB at 3, or an offset outside the string.
  struct Case { int32_t offset; int32_t midAscB; int32_t byteOfString; };
  const Case cases[] = {{1, 65, 255}, {2, 255, 0}, {3, 0, 122}, {4, 122, 0},
                        {0, 0, 65},   {5, 0, 0},   {INT32_MIN, 0, 0}, {INT32_MAX, 0, 0}};
  for (const Case& k : cases) {
    EXPECT_EQ(host.call("MidAscB", {c, k.offset}).i(), k.midAscB) << k.offset;
    EXPECT_EQ(host.call("ByteOfString", {c, k.offset}).i(), k.byteOfString) << k.offset;
  }
  EXPECT_EQ(host.call("MidAscB", {Nil, 1}).i(), 0);
  EXPECT_EQ(host.call("ByteOfString", {Nil, 0}).i(), 0);
}

TEST_F(StringFunctions, IntegersStringsAndColoursConvert) {
  // The lowest byte comes first: 65 is 0x41 followed by three zero bytes.
  EXPECT_EQ(host.call("IntegerToString", {65}).bytes(), std::string("A\0\0\0", 4));
  for (int32_t n : {0, 65, -2, INT32_MIN, 0x01020304}) {
    const Value s = host.call("IntegerToString", {n});
    EXPECT_EQ(host.call("StringToInteger", {s}).i(), n);
  }
  EXPECT_EQ(host.call("StringToInteger", {"\x01\x02"}).i(), 0x0201);  // the bytes it has
  // Four bytes make up the integer, and the fifth is ignored.
  EXPECT_EQ(host.call("StringToInteger", {"\x01\x02\x03\x04\x05"}).i(), 0x04030201);
  EXPECT_EQ(host.call("StringToInteger", {Nil}).i(), 0);
  // The bits are carried over unchanged, so a colour with its top bit set becomes a negative
  // number, here -15720400.
  EXPECT_EQ(host.call("ColorToInteger", {Color{0xFF102030u}}).i(), static_cast<int32_t>(0xFF102030u));
  EXPECT_EQ(host.call("IntegerToColor", {-1}).color(), Color{0xFFFFFFFFu});
  EXPECT_FALSE(host.call("RavelkitIsDebug").b());
}

TEST_F(StringFunctions, StringObjectsEqualIsIdentity) {
  const String s = host.str("same");
  // The twin has equal bytes in a separate string object, which tells identity from comparison by
  // content.
  const String twin = host.str("same");
  EXPECT_TRUE(host.call("StringObjectsEqual", {Value(s), Value(s)}).b());
  EXPECT_FALSE(host.call("StringObjectsEqual", {Value(s), Value(twin)}).b());
  EXPECT_FALSE(host.call("StringObjectsEqual", {Value(s), Nil}).b());
  EXPECT_TRUE(host.call("StringObjectsEqual", {Nil, Nil}).b());
}

TEST_F(StringFunctions, StringToPointerIsTheTextAddress) {
  const String s = host.str("text");
  // The text begins one byte into textBefore, and the expected address is narrowed to 32 bits to
  // match the Integer result.
  const auto address = static_cast<int32_t>(reinterpret_cast<uintptr_t>(s.get()->textBefore + 1));
  EXPECT_EQ(host.call("StringToPointer", {Value(s)}).i(), address);
  // Nil still yields an address that can be read, and a zero byte stands there.
  const int32_t empty = host.call("StringToPointer", {Nil}).i();
  ASSERT_NE(empty, 0);
  EXPECT_EQ(*reinterpret_cast<const char*>(static_cast<uintptr_t>(empty)), '\0');
}

TEST_F(StringFunctions, UseStringAsMemoryBlockViewsTheBytesInPlace) {
  const String s = host.str("abc");
  const Value result = host.call("UseStringAsMemoryBlock", {Value(s)});
  const Object& block = result.obj();
  ASSERT_TRUE(block.isA("MemoryBlock"));
  EXPECT_EQ(block.blockSize(), 3);
  EXPECT_EQ(block.blockBytes(), "abc");
  EXPECT_EQ(block.refs(), 1);
  // Since the block does not keep the string alive, s has to outlive every use of the block.
  EXPECT_EQ(s.refs(), 1);  // the view holds no reference to the string
  // Offsets in the block count from 0: this write replaces 'b', the next one replaces 'c', and
  // both show up in s itself.
  host.assign(block, "Byte", {1}, Value(int{'X'}));
  host.invoke(block, "SetStringValue", {"Z", 2});
  EXPECT_EQ(s.bytes(), "aXZ");

  EXPECT_TRUE(host.call("UseStringAsMemoryBlock", {Nil}).isNil());
  // An empty string gives a block of size 0, unlike nil, which gives nil.
  const Value empty = host.call("UseStringAsMemoryBlock", {""});
  EXPECT_EQ(empty.obj().blockSize(), 0);
  host.failNth("PtrToMemoryBlock", 1);
  EXPECT_TRUE(host.call("UseStringAsMemoryBlock", {Value(s)}).isNil());
}

}  // namespace
