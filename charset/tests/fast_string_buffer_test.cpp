// FastString's buffer as a host program sees it: the capacity figures of growth and resizing,
// the live Result block, the Source, the constructors, and the host failing to supply a block.
#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "charset/tests/fast_string_fixture.h"

namespace charset_testing {
namespace {

using FastStringBuffer = FastStringTest;

// The class record as the host received it, registered after the globals and the extension.
TEST_F(FastStringBuffer, ClassRecordIsRegisteredLast) {
  const auto& registrations = host.plugins().back()->registrations;
  ASSERT_FALSE(registrations.empty());
  const xolmhost::Registration& last = registrations.back();
  ASSERT_EQ(last.kind, xolmhost::Registration::Class);
  EXPECT_EQ(registrations.end()[-2].kind, xolmhost::Registration::Extension);
  const xolm::ClassRecord& record = *last.cls;
  EXPECT_STREQ(record.name, "FastString");
  EXPECT_EQ(record.dataSize, 32);
  ASSERT_EQ(record.propertyCount, 6);
  ASSERT_EQ(record.methodCount, 39);
  EXPECT_EQ(record.methods[1].function, record.constructor);        // "FastString()"
  EXPECT_EQ(record.methods[15].function, record.methods[16].function);  // AppendInteger, AppendColor
  EXPECT_STREQ(record.methods[38].declaration,
               "InRevByte(Start as Integer, Finish as Integer, Byte as Integer) as Integer");
}

TEST_F(FastStringBuffer, NewInstanceHasTheInitialBuffer) {
  Object fs = Make();
  EXPECT_EQ(Length(fs), 0);
  EXPECT_EQ(Size(fs), 256);
  EXPECT_EQ(Increment(fs), 1024);
  EXPECT_EQ(host.get(fs, "FreeSize").i(), 256);
  EXPECT_EQ(host.get(fs, "Result").obj().blockSize(), 256);
  EXPECT_TRUE(host.get(fs, "Source").isNil());
}

// Each case starts from a new FastString, runs its steps and expects Length and Size.
struct CapacityCase {
  const char* name;
  std::function<void(xolmhost::Host&, const Object&)> steps;
  int32_t length, size;
};

TEST_F(FastStringBuffer, CapacityFollowsTheGrowthAndResizeRules) {
  auto append = [](xolmhost::Host& h, const Object& fs, size_t n) {
    h.invoke(fs, "AppendString", {Value(std::string(n, 'x'))});
  };
  auto set = [](const char* property, int32_t v) {
    return [=](xolmhost::Host& h, const Object& fs) { h.set(fs, property, v); };
  };
  const std::vector<CapacityCase> cases = {
      {"256 bytes fit the first block", [&](auto& h, auto& fs) { append(h, fs, 256); }, 256, 256},
      {"one more grows by Increment + 1",
       [&](auto& h, auto& fs) { append(h, fs, 256); append(h, fs, 1); }, 257, 1281},
      {"Size 0 gives 1", set("Size", 0), 0, 1},
      {"Size below Length cuts the content",
       [&](auto& h, auto& fs) { append(h, fs, 100); h.set(fs, "Size", 40); }, 40, 40},
      {"Length -3 gives 0", set("Length", -3), 0, 256},
      {"Length above Size resizes to exactly it", set("Length", 3000), 3000, 3000},
      {"FreeSize within the free room changes nothing",
       [&](auto& h, auto& fs) { h.set(fs, "Size", 300); h.set(fs, "FreeSize", 10); }, 0, 300},
      {"FreeSize beyond it grows by Increment + value",
       [&](auto& h, auto& fs) { append(h, fs, 100); h.set(fs, "FreeSize", 500); }, 100, 1624},
      {"Compact of an empty buffer leaves 1 byte",
       [](auto& h, auto& fs) { h.invoke(fs, "Compact"); }, 0, 1},
      {"Compact of a full buffer changes nothing",
       [&](auto& h, auto& fs) { append(h, fs, 256); h.invoke(fs, "Compact"); }, 256, 256},
      {"Compact shrinks to the content",
       [&](auto& h, auto& fs) { append(h, fs, 7); h.invoke(fs, "Compact"); }, 7, 7},
      {"EnsureMinSize below Size changes nothing",
       [](auto& h, auto& fs) { h.invoke(fs, "EnsureMinSize", {100}); }, 0, 256},
      {"EnsureMinSize adds no Increment",
       [](auto& h, auto& fs) { h.invoke(fs, "EnsureMinSize", {5000}); }, 0, 5000},
      {"a 10-byte Result cuts Length 50 to 10",
       [&](auto& h, auto& fs) { append(h, fs, 50); h.set(fs, "Result", h.newMemoryBlock(10)); }, 10, 10},
      {"a nil Result is ignored",
       [&](auto& h, auto& fs) { append(h, fs, 50); h.set(fs, "Result", Nil); }, 50, 256},
      {"growth counts from Length, not Size",
       [&](auto& h, auto& fs) { h.set(fs, "Increment", 10); append(h, fs, 300); }, 300, 310},
  };
  for (const CapacityCase& c : cases) {
    SCOPED_TRACE(c.name);
    Object fs = Make();
    c.steps(host, fs);
    EXPECT_EQ(Length(fs), c.length);
    EXPECT_EQ(Size(fs), c.size);
  }
}

TEST_F(FastStringBuffer, IncrementBelowTwoReadsBackAsOne) {
  Object fs = Make();
  for (int32_t v : {0, -5, 1, INT32_MIN}) {
    host.set(fs, "Increment", v);
    EXPECT_EQ(Increment(fs), 1) << v;
  }
  host.set(fs, "Increment", 7);
  EXPECT_EQ(Increment(fs), 7);
}

TEST_F(FastStringBuffer, ConstructorsAsClassConstructorAndAsMethod) {
  Object abc = host.create("FastString", {"abc"});
  EXPECT_EQ(Content(abc), "abc");
  EXPECT_EQ(Size(abc), 256);
  Object big = host.create("FastString", {Value(std::string(2000, 'q'))});
  EXPECT_EQ(Length(big), 2000);
  EXPECT_EQ(Size(big), 3024);

  // Run again as methods: the held blocks and string are released and the state starts over.
  host.invoke(big, "UseStringAsSource", {"source text"});
  host.set(big, "Increment", 5);
  host.invoke(big, "FastString", {"xy"});
  EXPECT_EQ(Content(big), "xy");
  EXPECT_EQ(Size(big), 256);
  EXPECT_EQ(Increment(big), 1024);
  EXPECT_TRUE(host.get(big, "Source").isNil());
  host.invoke(big, "FastString");
  EXPECT_EQ(Length(big), 0);
  EXPECT_EQ(Size(big), 256);
}

TEST_F(FastStringBuffer, ResultIsTheLiveBufferUntilItIsReplaced) {
  Object fs = Make("hello");
  Object block = host.get(fs, "Result").obj();
  EXPECT_EQ(block.blockSize(), 256);
  block.blockData()[0] = 'J';
  EXPECT_EQ(Content(fs), "Jello");

  host.invoke(fs, "AppendString", {Value(std::string(300, '.'))});  // replaces the block
  block.blockData()[1] = 'E';
  EXPECT_EQ(Content(fs).substr(0, 5), "Jello");
  EXPECT_EQ(block.blockBytes().substr(0, 5), "JEllo");  // the old block keeps its bytes

  // Every read of the property hands the caller one more reference.
  Value first = host.get(fs, "Result"), second = host.get(fs, "Result");
  EXPECT_EQ(first.obj().refs(), 3);  // the FastString's and the two readers'
}

TEST_F(FastStringBuffer, ASharedResultBlockIsTheContent) {
  Object fs = Make(std::string(50, 'a'));
  Object block = host.newMemoryBlock(8);
  std::memcpy(block.blockData(), "12345678", 8);
  host.set(fs, "Result", block);
  EXPECT_EQ(Content(fs), "12345678");
  host.set(fs, "Length", 4);  // room to write in place
  host.invoke(fs, "ReplaceString", {"X", 1});
  EXPECT_EQ(block.blockBytes(), "X2345678");
  EXPECT_EQ(Content(fs), "X234");
}

// A host program may resize the block it got as Result or gave as Source: the instance follows
// the block's current bytes and size (as when a block is installed) and never touches the bytes
// the block had before.
TEST_F(FastStringBuffer, ABlockResizedByTheProgramIsFollowed) {
  Object fs = Make("hello");
  Object result = host.get(fs, "Result").obj();
  host.set(result, "Size", 3);
  EXPECT_EQ(Size(fs), 3);
  EXPECT_EQ(Content(fs), "hel");
  host.invoke(fs, "AppendString", {"p!"});
  EXPECT_EQ(Content(fs), "help!");
  EXPECT_EQ(result.blockBytes(), "hel");  // replaced by the growth, the block keeps its bytes

  Object source = host.newMemoryBlock(2);
  std::memcpy(source.blockData(), "ab", 2);
  host.set(fs, "Source", source);
  host.set(source, "Size", 300);
  source.blockData()[299] = 'z';
  host.invoke(fs, "AppendSectSource", {298, 2});
  EXPECT_EQ(Content(fs), std::string("help!\0z", 7));
}

TEST_F(FastStringBuffer, SourceSetterKeepsTheBlockAndForgetsTheSourceString) {
  Object fs = Make();
  Value text = "hello world";
  host.invoke(fs, "UseStringAsSource", {text});
  EXPECT_EQ(text.str().refs(), 2);  // held by the FastString
  Object block = host.newMemoryBlock(4);
  std::memcpy(block.blockData(), "wxyz", 4);
  host.set(fs, "Source", block);
  EXPECT_EQ(text.str().refs(), 1);
  EXPECT_EQ(host.get(fs, "Source").obj().get(), block.get());
  host.invoke(fs, "AppendSectSource", {1, 2});
  EXPECT_EQ(Content(fs), "xy");
  host.set(fs, "Source", Nil);
  EXPECT_TRUE(host.get(fs, "Source").isNil());
  host.invoke(fs, "AppendSectSource", {0, 1});
  EXPECT_EQ(Content(fs), "xy");
}

// Giving the Source its own block again changes nothing: the string it views stays held, so
// that its bytes stay valid.
TEST_F(FastStringBuffer, SettingTheSourceToItselfKeepsTheViewedString) {
  Object fs = Make();
  Value text = "hello world";
  host.invoke(fs, "UseStringAsSource", {text});
  host.set(fs, "Source", host.get(fs, "Source"));
  EXPECT_EQ(text.str().refs(), 2);
  host.invoke(fs, "AppendSectSource", {6, 5});
  EXPECT_EQ(Content(fs), "world");
}

// The host failing to supply a block: each operation leaves the instance as it was, and the
// accounting at the end of the test shows that nothing leaked.
TEST_F(FastStringBuffer, AnOperationWhoseBlockIsRefusedChangesNothing) {
  using Step = std::function<void(xolmhost::Host&, const Object&)>;
  const std::vector<std::pair<const char*, Step>> steps = {
      {"AppendString", [](auto& h, auto& fs) { h.invoke(fs, "AppendString", {Value(std::string(300, 'z'))}); }},
      {"AppendFastString of itself", [](auto& h, auto& fs) { h.invoke(fs, "AppendFastString", {fs}); }},
      {"InsertString", [](auto& h, auto& fs) { h.invoke(fs, "InsertString", {Value(std::string(300, 'z')), 1}); }},
      {"ReplaceString", [](auto& h, auto& fs) { h.invoke(fs, "ReplaceString", {Value(std::string(100, 'z')), 1}); }},
      {"Size", [](auto& h, auto& fs) { h.set(fs, "Size", 10); }},
      {"Length", [](auto& h, auto& fs) { h.set(fs, "Length", 4000); }},
      {"FreeSize", [](auto& h, auto& fs) { h.set(fs, "FreeSize", 4000); }},
      {"Compact", [](auto& h, auto& fs) { h.invoke(fs, "Compact"); }},
      {"EnsureMinSize", [](auto& h, auto& fs) { h.invoke(fs, "EnsureMinSize", {4000}); }},
  };
  const std::string content(200, 'c');
  for (const auto& [name, step] : steps) {
    SCOPED_TRACE(name);
    Object fs = Make(content);
    const std::string before = Buffer(fs);
    host.failNth("newMemoryBlock", 1);
    step(host, fs);
    EXPECT_EQ(Length(fs), 200);
    EXPECT_EQ(Size(fs), 256);
    EXPECT_EQ(Buffer(fs), before);
  }
}

// Length + Increment + n is formed in 64 bits: a size past the largest block is refused, never
// wrapped to a small block that the append would overrun.
TEST_F(FastStringBuffer, AGrowthPastTheLargestSizeIsRefused) {
  Object fs = Make("abc");
  host.set(fs, "Increment", INT32_MAX);
  host.invoke(fs, "AppendString", {Value(std::string(300, 'x'))});
  host.set(fs, "FreeSize", INT32_MAX);  // 3 + 2 x (2^31 - 1) would wrap to a 1-byte block
  host.set(fs, "Increment", 1);
  host.set(fs, "FreeSize", INT32_MAX);
  EXPECT_EQ(Content(fs), "abc");
  EXPECT_EQ(Size(fs), 256);
}

TEST_F(FastStringBuffer, WithoutAFirstBlockTheFirstAppendGrowsFromNothing) {
  host.failNth("newMemoryBlock", 1);
  Object fs = Make();
  EXPECT_EQ(Size(fs), 0);
  EXPECT_TRUE(host.get(fs, "Result").isNil());
  EXPECT_TRUE(host.invoke(fs, "GetString").bytes().empty());
  EXPECT_EQ(host.invoke(fs, "InStrB", {1, 0, "a"}).i(), 0);
  host.invoke(fs, "AppendString", {"abc"});
  EXPECT_EQ(Content(fs), "abc");
  EXPECT_EQ(Size(fs), 1024 + 3);
}

TEST_F(FastStringBuffer, FactoryFailuresGiveNilAndReleaseTheHalfMadeInstance) {
  Object fs = Make("hello");
  host.failNth("PluginNewInstance", 1);
  EXPECT_TRUE(host.invoke(fs, "GetFastString", {1, 3}).isNil());
  host.failNth("newMemoryBlock", 2);  // the instance gets its first block, its growth fails
  EXPECT_TRUE(host.invoke(fs, "GetFastString", {1, 3}).isNil());
  host.failNth("newMemoryBlock", 1);
  EXPECT_TRUE(host.invoke(fs, "CopyOfResult").isNil());
  EXPECT_EQ(host.liveObjects(), 2u);  // the FastString and its block
}

TEST_F(FastStringBuffer, ASourceStringWithoutAViewIsStillHeldAndAppendsNothing) {
  Object fs = Make();
  Value text = "hello world";
  host.failNth("PtrToMemoryBlock", 1);
  host.invoke(fs, "UseStringAsSource", {text});
  EXPECT_EQ(text.str().refs(), 2);
  EXPECT_TRUE(host.get(fs, "Source").isNil());
  host.invoke(fs, "AppendSectSource", {0, 5});
  EXPECT_EQ(Length(fs), 0);
}

}  // namespace
}  // namespace charset_testing
