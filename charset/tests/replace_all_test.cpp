// FastReplaceAllB as a host program calls it, against a plain find-and-append model.
#include <cstdint>
#include <optional>
#include <string>

#include "charset/tests/search_model.h"
#include "xolmhost/testing.h"

namespace {

using xolmhost::Nil;
using xolmhost::String;
using xolmhost::Value;

class ReplaceAll : public xolmhost::testing::HostTest {
 protected:
  void SetUp() override { host.load(xolmhost::testing::PluginFile("charset")); }

  Value Replace(const Value& container, const Value& from, const Value& to) {
    return host.call("FastReplaceAllB", {container, from, to});
  }
  bool SameObject(const Value& a, const Value& b) {
    return host.call("StringObjectsEqual", {a, b}).b();
  }
};

// What the call gives back: a new string with these bytes, the Container itself, or nil.
struct Expected {
  enum Kind { kNewString, kContainerItself, kNil } kind;
  std::string bytes;
};

Expected Model(const std::string& container, const std::string& from, const std::string& to) {
  if (container.empty()) return {Expected::kNil, ""};
  if (from.empty() || from == to) return {Expected::kContainerItself, ""};
  std::string out;
  size_t kept = 0;
  for (size_t found = container.find(from); found != std::string::npos;
       found = container.find(from, kept)) {
    out.append(container, kept, found - kept).append(to);
    kept = found + from.size();
  }
  if (kept == 0) return {Expected::kContainerItself, ""};
  out.append(container, kept);
  return {Expected::kNewString, out};
}

TEST_F(ReplaceAll, MatchesThePlainModel) {
  charset_model::Inputs in(31337);
  for (int round = 0; round < 4000; ++round) {
    const std::string container = in.Text(10, "ab");
    const std::string from = in.Text(3, "ab");
    const std::string to = in.Below(4) == 0 ? from : in.Text(3, "abc");
    const bool nilTo = to.empty() && in.Below(2) == 0;
    const Value c = container.empty() && in.Below(2) ? Value(Nil) : Value(container);
    const Value result = Replace(c, from.empty() && in.Below(2) ? Value(Nil) : Value(from),
                                 nilTo ? Value(Nil) : Value(to));
    const Expected expected = Model(container, from, to);
    SCOPED_TRACE(testing::Message() << "'" << container << "' '" << from << "' -> '" << to << "'");
    switch (expected.kind) {
      case Expected::kNil:
        EXPECT_TRUE(result.isNil());
        break;
      case Expected::kContainerItself:
        EXPECT_TRUE(SameObject(result, c));
        break;
      case Expected::kNewString:
        EXPECT_FALSE(SameObject(result, c));
        EXPECT_EQ(result.bytes(), expected.bytes);
        EXPECT_EQ(result.str().refs(), 1);
        break;
    }
  }
}

// Long texts take the block-wise paths (one-byte patterns in 16-byte steps, short pieces written
// with wide stores); the host's zero byte after the result's text shows that nothing was written
// past its end.
TEST_F(ReplaceAll, LongTextsMatchThePlainModelAndStayInsideTheResult) {
  charset_model::Inputs in(99);
  for (int round = 0; round < 1500; ++round) {
    const std::string container = in.Text(300, round % 2 ? "ab" : "aaaaaaab");
    const std::string from = in.Text(in.Below(3) ? 1 : 3, "ab");
    const std::string to = in.Text(40, "xyz").substr(0, in.Below(3) == 0 ? 40 : 17);
    const Value result = Replace(container, from, to);
    const Expected expected = Model(container, from, to);
    SCOPED_TRACE(testing::Message() << "round " << round << " '" << from << "' -> '" << to << "'");
    if (expected.kind != Expected::kNewString) continue;
    ASSERT_EQ(result.bytes(), expected.bytes);
    const xolmhost::StringValue* s = result.str().get();
    EXPECT_EQ(s->textBefore[1 + s->length], 0);
  }
}

TEST_F(ReplaceAll, ReplacesMoreOccurrencesThanItKeepsOffsetsFor) {
  std::string container;
  for (int i = 0; i < 300000; ++i) container += i % 1000 ? "ab" : "a-";
  std::string expected = Model(container, "ab", "xyz").bytes;
  EXPECT_EQ(Replace(container, "ab", "xyz").bytes(), expected);
  EXPECT_EQ(Replace(container, "ab", Nil).bytes(), Model(container, "ab", "").bytes);
}

TEST_F(ReplaceAll, ScansLeftToRightWithoutOverlap) {
  EXPECT_EQ(Replace("a-b-c", "-", "+/").bytes(), "a+/b+/c");
  EXPECT_EQ(Replace("a-b-c", "-", "").bytes(), "abc");
  EXPECT_EQ(Replace("a-b-c", "-", Nil).bytes(), "abc");
  EXPECT_EQ(Replace("aaa", "aa", "b").bytes(), "ba");
  EXPECT_EQ(Replace("aaaa", "a", "aa").bytes(), "aaaaaaaa");  // inserted text is not searched
  EXPECT_EQ(Replace(std::string("x\0y\0", 4), std::string("\0", 1), "0").bytes(), "x0y0");
  const Value gone = Replace("---", "-", Nil);
  ASSERT_FALSE(gone.isNil());
  EXPECT_EQ(gone.bytes(), "");
}

TEST_F(ReplaceAll, GivesTheContainerItselfWhenNothingChanges) {
  const Value c = "abab";
  for (const Value& result : {Replace(c, "x", "y"), Replace(c, "", "y"), Replace(c, Nil, "y"),
                              Replace(c, "ab", "ab")}) {
    EXPECT_TRUE(SameObject(result, c));
  }
  EXPECT_EQ(c.str().refs(), 1);  // each of those references has been released again
  EXPECT_TRUE(Replace("", "a", "b").isNil());
  EXPECT_TRUE(Replace(Nil, "a", "b").isNil());
}

TEST_F(ReplaceAll, BuildsResultsMuchLongerThanTheContainer) {
  const std::string container(40000, '.');
  const std::string to(100, 'x');
  std::string expected;
  for (int i = 0; i < 40000; ++i) expected += to;
  const Value result = Replace(container, ".", to);  // a 4 MB result from a 40 KB Container
  EXPECT_EQ(result.bytes(), expected);
}

TEST_F(ReplaceAll, GivesNilWhenTheHostSuppliesNoViewOrResult) {
  // The views are made of sFrom, the Container and sTo, in that order, then the result string.
  for (int nth : {1, 2, 3}) {
    host.failNth("PtrToMemoryBlock", nth);
    EXPECT_TRUE(Replace("a-b", "-", "+").isNil()) << nth;
  }
  host.failNth("XOLMBuildString", 1);
  EXPECT_TRUE(Replace("a-b", "-", "+").isNil());
  // Without sTo only two views are needed.
  host.failNth("PtrToMemoryBlock", 3);
  EXPECT_EQ(Replace("a-b", "-", Nil).bytes(), "ab");
}

}  // namespace
