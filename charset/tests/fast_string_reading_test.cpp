// FastString's reading and search methods through the host: sections, raw numbers, the copy of
// the content, and the 1-based search adapters.
#include <climits>
#include <string>
#include <vector>

#include "charset/tests/fast_string_fixture.h"

namespace charset_testing {
namespace {

using xolmhost::Arg;
using FastStringReading = FastStringTest;

TEST_F(FastStringReading, SectionsAreClippedAtTheEndOrNil) {
  Object fs = Make("hello");
  // A start one past the end is still valid and gives an empty section, so 6 works on "hello" and
  // 7 gives nil. A negative length gives nil, while zero gives an empty string. A long length is
  // cut: from 4, only 5 - 4 + 1 = 2 of the 10 bytes exist.
  struct Case { int32_t start, length; const char* expected; };  // null: nil
  const std::vector<Case> cases = {
      {2, 3, "ell"}, {4, 10, "lo"}, {6, 1, ""}, {7, 1, nullptr}, {0, 2, nullptr},
      {1, -1, nullptr}, {2, INT32_MAX, "ello"}, {INT32_MIN, INT32_MAX, nullptr},
      {INT32_MAX, INT32_MAX, nullptr}, {INT32_MAX, INT32_MIN, nullptr}, {1, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + ", " + std::to_string(c.length));
    const Value s = host.invoke(fs, "GetSectString", {c.start, c.length});
    const Value f = host.invoke(fs, "GetFastString", {c.start, c.length});
    ASSERT_EQ(s.isNil(), c.expected == nullptr);
    ASSERT_EQ(f.isNil(), c.expected == nullptr);
    if (!c.expected) continue;
    EXPECT_EQ(s.bytes(), c.expected);
    // The one reference is the one held by s, so the method has left no extra reference behind.
    EXPECT_EQ(s.str().refs(), 1);
    EXPECT_EQ(Content(f.obj()), c.expected);
  }
}

TEST_F(FastStringReading, ANewFastStringFromASectionIsCompacted) {
  Object fs = Make("hello");
  Object ell = host.invoke(fs, "GetFastString", {2, 3}).obj();
  EXPECT_EQ(Length(ell), 3);
  EXPECT_EQ(Size(ell), 3);
  EXPECT_EQ(Increment(ell), 1024);
  EXPECT_EQ(ell.refs(), 1);
  Object empty = host.invoke(fs, "GetFastString", {6, 0}).obj();
  EXPECT_EQ(Length(empty), 0);
  // Even without content the buffer keeps one byte, the smallest Size there is.
  EXPECT_EQ(Size(empty), 1);
}

TEST_F(FastStringReading, NumbersAreReadWhereTheyFitInTheContent) {
  Object fs = Make("A");
  EXPECT_EQ(host.invoke(fs, "GetByte", {1}).i(), 65);
  EXPECT_EQ(host.invoke(fs, "GetByte", {0}).i(), 0);
  EXPECT_EQ(host.invoke(fs, "GetByte", {2}).i(), 0);  // spare room is never read

  Object ints = Make();
  host.invoke(ints, "AppendInteger", {-2});
  EXPECT_EQ(host.invoke(ints, "GetInteger", {1}).i(), -2);
  // A four-byte read from 2 would need bytes 2 to 5, but the content has 4. The answer is 0, not a
  // partly filled number.
  EXPECT_EQ(host.invoke(ints, "GetInteger", {2}).i(), 0);
  EXPECT_EQ(host.invoke(ints, "GetColor", {1}).color().value, 0xFFFFFFFEu);
  // The last byte of this read would lie beyond the 32-bit range, so a wrapped end position must
  // not pass as valid.
  EXPECT_EQ(host.invoke(ints, "GetInteger", {INT32_MAX}).i(), 0);
  host.invoke(ints, "AppendByte", {0xFF});
  EXPECT_EQ(host.invoke(ints, "GetByte", {5}).i(), 255);  // unsigned

  Object reals = Make();
  host.invoke(reals, "AppendDouble", {2.5});
  EXPECT_EQ(host.invoke(reals, "GetDouble", {1}).d(), 2.5);
  EXPECT_EQ(host.invoke(reals, "GetDouble", {2}).d(), 0.0);
  // 2.5 is stored as the double 0x4004000000000000. Bytes 5 to 8 hold the upper half, 0x40040000,
  // which as a single is 2 * (1 + 1/32) = 2.0625.
  EXPECT_EQ(host.invoke(reals, "GetSingle", {5}).f(), 2.0625f);  // the double's upper half
  EXPECT_EQ(host.invoke(reals, "GetSingle", {6}).f(), 0.0f);
  host.invoke(reals, "AppendSingle", {-1.5f});
  EXPECT_EQ(host.invoke(reals, "GetSingle", {9}).f(), -1.5f);
}

TEST_F(FastStringReading, CopyOfResultSharesNothing) {
  EXPECT_TRUE(host.invoke(Make(), "CopyOfResult").isNil());
  Object fs = Make("abc");
  Object copy = host.invoke(fs, "CopyOfResult").obj();
  // Only the three content bytes are copied, not the spare room behind them.
  EXPECT_EQ(copy.blockBytes(), "abc");
  copy.blockData()[0] = 'X';
  EXPECT_EQ(Content(fs), "abc");
}

// Searches on a FastString, with 1-based bounds: Start <= 1 from the first byte, Finish <= 0 or
// past the end through the last.
struct SearchCase {
  const char* content;
  const char* method;
  std::vector<Arg> args;
  // Counted from the first byte of the content for backward searches too; 0 means not found.
  int32_t expected;
};

TEST_F(FastStringReading, SearchesAreOneBasedAdaptersOfTheKernels) {
  // In "a,b;c" the backward search for a byte outside "c;" skips positions 5 and 4 and stops at 3.
  // Byte arguments count by their low 8 bits, so 98 + 256 finds the same "b" as 98.
  const std::vector<SearchCase> cases = {
      {"a,b;c", "InCharSet", {1, 0, ",;"}, 2},
      {"a,b;c", "InRevCharSet", {1, 0, ",;"}, 4},
      {"a,b;c", "OutCharSet", {1, 0, "a,"}, 3},
      {"a,b;c", "OutRevCharSet", {1, 0, "c;"}, 3},
      {"a,b;c", "InCharSet", {3, 3, ",;"}, 0},
      {"a,b;c", "InCharSet", {1, 0, Nil}, 0},
      {"a,b;c", "OutCharSet", {1, 0, ""}, 0},
      {"abcabc", "InStrB", {1, 0, "bc"}, 2},
      {"abcabc", "InRevStrB", {1, 0, "bc"}, 5},
      {"abcabc", "InStrB", {3, 5, "bc"}, 5},    // a match may run past Finish
      {"abcabc", "InStrB", {3, 4, "bc"}, 0},
      {"abcabc", "InStrB", {1, 0, ""}, 0},
      {"abcabc", "InStrB", {1, 0, Nil}, 0},
      {"abcabc", "InRevStrB", {INT32_MIN, INT32_MIN, "ab"}, 4},
      {"abcabc", "InStrB", {INT32_MAX, 0, "ab"}, 0},
      {"abcabc", "InByte", {1, 0, 98}, 2},
      {"abcabc", "InRevByte", {1, 0, 98}, 5},
      {"abcabc", "InByte", {3, 4, 98}, 0},
      {"abcabc", "InByte", {1, INT32_MAX, 98 + 256}, 2},
      {"abcabc", "InRevByte", {INT32_MIN, -7, 97}, 4},
      {"", "InRevByte", {1, 0, 0}, 0},
  };
  for (const SearchCase& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " on '" + c.content + "'");
    Object fs = Make(c.content);
    EXPECT_EQ(host.invoke(fs, c.method, c.args).i(), c.expected);
  }
}

TEST_F(FastStringReading, SearchesSeeOnlyTheContent) {
  Object fs = Make("abcabc");
  host.set(fs, "Length", 4);  // "abca", with "bc" still in the spare room
  // The later "bc" at 5 is still in memory but outside the content, so the backward search must
  // settle for the one at 2.
  EXPECT_EQ(host.invoke(fs, "InRevStrB", {1, 0, "bc"}).i(), 2);
  EXPECT_EQ(host.invoke(fs, "InRevByte", {1, 0, 99}).i(), 3);
  EXPECT_EQ(host.invoke(fs, "InRevCharSet", {1, 0, "c"}).i(), 3);
}

}  // namespace
}  // namespace charset_testing
