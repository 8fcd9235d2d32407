// FastString's editing methods through the host: the worked cases of each rule, arguments at the
// limits of 32-bit positions, and sections outside the Source.
#include <climits>
#include <string>
#include <vector>

#include "charset/tests/fast_string_fixture.h"

namespace charset_testing {
namespace {

using xolmhost::Arg;
using FastStringEditing = FastStringTest;

// A method call on a FastString holding `before`, and the content it leaves.
struct EditCase {
  const char* before;
  const char* method;
  std::vector<Arg> args;
  std::string after;
};

TEST_F(FastStringEditing, EditsFollowTheirRules) {
  const std::string abcdef = "abcdef";
  const std::vector<EditCase> cases = {
      {"", "AppendString", {""}, ""},
      {"x", "AppendString", {Nil}, "x"},
      {"", "AppendSectString", {abcdef, 2, 3}, "bcd"},
      {"", "AppendSectString", {abcdef, 5, 3}, ""},  // runs past the end: refused whole
      {"", "AppendSectString", {abcdef, 0, 1}, ""},
      {"", "AppendSectString", {abcdef, 6, 1}, "f"},
      {"", "AppendSectString", {abcdef, 2, INT32_MAX}, ""},
      {"", "AppendSectString", {abcdef, INT32_MIN, 3}, ""},
      {"", "AppendSectString", {abcdef, INT32_MAX, INT32_MAX}, ""},
      {"", "AppendByte", {321}, "A"},
      {"", "AppendByte", {-1}, "\xff"},
      {"", "AppendInteger", {258}, std::string("\x02\x01\x00\x00", 4)},
      {"", "AppendColor", {xolmhost::Color{0x11223344}}, "\x44\x33\x22\x11"},
      {"", "AppendDouble", {1.0}, std::string("\0\0\0\0\0\0\xf0\x3f", 8)},
      {"", "AppendSingle", {1.0f}, std::string("\0\0\x80\x3f", 4)},
      {"abc", "InsertString", {"xy", 1}, "xyabc"},
      {"abc", "InsertString", {"xy", 3}, "abxyc"},
      {"abc", "InsertString", {"xy", 4}, "abc"},  // after the last byte: refused
      {"", "InsertString", {"xy", 1}, ""},
      {"abc", "InsertString", {Nil, 1}, "abc"},
      {"abc", "InsertString", {"xy", INT32_MIN}, "abc"},
      {"abc", "InsertSectString", {"wxyz", 2, 4, 99}, "azbc"},  // srStart = len: the last byte
      {"abc", "InsertSectString", {"wxyz", 2, 2, INT32_MAX}, "axyzbc"},
      {"abc", "InsertSectString", {"wxyz", 2, 5, 1}, "abc"},
      {"abc", "InsertSectString", {"wxyz", 2, 0, 1}, "abc"},
      {"abc", "InsertSectString", {"wxyz", 2, 1, 0}, "abc"},
      {"abcd", "ReplaceString", {"XY", 2}, "aXYd"},
      {"abcd", "ReplaceString", {"XYZW", 2}, "aXYZ"},  // W waits in the spare room
      {"abcd", "ReplaceString", {"XY", 5}, "abcd"},
      {"abcd", "ReplaceString", {"XY", 0}, "abcd"},
      {"abcd", "ReplaceSectString", {"wxyz", 1, 2, 2}, "xycd"},
      {"abcd", "ReplaceSectString", {"wxyz", 3, 3, INT32_MAX}, "abyz"},
      {"abcd", "ReplaceSectString", {"wxyz", 1, 5, 1}, "abcd"},
      {"abcd", "ReplaceSectString", {"wxyz", 1, 0, 2}, "abcd"},
      {"abcd", "ReplaceSectString", {"wxyz", 1, INT32_MIN, INT32_MAX}, "abcd"},
      {"abcde", "Delete", {2, 2}, "ade"},
      {"abcde", "Delete", {4, 100}, "abc"},
      {"abcde", "Delete", {2, INT32_MAX}, "a"},
      {"abcde", "Delete", {6, 1}, "abcde"},
      {"abcde", "Delete", {0, 1}, "abcde"},
      {"abcde", "Delete", {1, 0}, "abcde"},
      {"abcde", "Delete", {INT32_MIN, INT32_MAX}, "abcde"},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " on '" + c.before + "'");
    Object fs = Make(c.before);
    host.invoke(fs, c.method, c.args);
    EXPECT_EQ(Content(fs), c.after);
  }
}

TEST_F(FastStringEditing, BytesReplacedPastTheEndWaitInTheSpareRoom) {
  Object fs = Make("abcd");
  host.set(fs, "Increment", 1);
  host.set(fs, "Size", 4);
  host.invoke(fs, "ReplaceString", {"XYZW", 2});  // grows by Increment + DestPos + len(s)
  EXPECT_EQ(Size(fs), 4 + 1 + 2 + 4);
  EXPECT_EQ(Content(fs), "aXYZ");
  host.set(fs, "FreeSize", 100);  // growth copies the spare room too
  host.set(fs, "Length", 5);
  EXPECT_EQ(Content(fs), "aXYZW");
  host.invoke(fs, "Delete", {1, 5});
  host.set(fs, "Length", 2);
  EXPECT_EQ(Content(fs), "aX");  // Delete forgets bytes, it does not clear them
}

TEST_F(FastStringEditing, AppendingItselfDoublesTheContentAlsoWhenItMustGrow) {
  for (int32_t size : {256, 3, 2}) {
    Object fs = Make("ab");
    host.set(fs, "Size", size);
    host.invoke(fs, "AppendFastString", {fs});
    EXPECT_EQ(Content(fs), "abab") << size;
    host.set(fs, "Size", 4);
    host.invoke(fs, "AppendSectFastString", {fs, 2, 3});
    EXPECT_EQ(Content(fs), "ababbab") << size;
  }
  Object fs = Make("ab");
  host.invoke(fs, "AppendFastString", {Nil});
  host.invoke(fs, "AppendSectFastString", {fs, 2, 2});  // runs past the end
  host.invoke(fs, "AppendSectFastString", {Make("xyz"), 3, 1});
  EXPECT_EQ(Content(fs), "abz");
}

// The buffer may be a view of the very string that is inserted or written (a Result set to
// UseStringAsMemoryBlock of it): the bytes then move within one run of memory.
TEST_F(FastStringEditing, InsertsAndOverwritesFromTheBufferItself) {
  Value text = "abcdef";
  Object fs = Make();
  host.set(fs, "Result", host.call("UseStringAsMemoryBlock", {text}));
  host.set(fs, "Length", 3);
  host.invoke(fs, "InsertSectString", {text, 1, 2, 2});  // moves "abc" up, then copies "ba"
  EXPECT_EQ(Content(fs), "baabc");
  host.set(fs, "Length", 1);
  host.invoke(fs, "ReplaceSectString", {text, 1, 2, 2});  // fits without growing
  EXPECT_EQ(text.bytes(), "aaabcf");
}

TEST_F(FastStringEditing, MemoryBlocksAppendWholeOrByZeroBasedSection) {
  Object block = host.newMemoryBlock(4);
  std::copy_n("wxyz", 4, block.blockData());
  Object fs = Make();
  host.invoke(fs, "AppendMemoryBlock", {block});
  host.invoke(fs, "AppendSectMemoryBlock", {block, 0, 4});
  host.invoke(fs, "AppendSectMemoryBlock", {block, 4, 1});
  host.invoke(fs, "AppendSectMemoryBlock", {block, -1, 2});
  host.invoke(fs, "AppendSectMemoryBlock", {block, 3, INT32_MAX});
  host.invoke(fs, "AppendSectMemoryBlock", {block, 3, 1});
  host.invoke(fs, "AppendMemoryBlock", {Nil});
  host.invoke(fs, "AppendMemoryBlock", {host.newMemoryBlock(0)});
  EXPECT_EQ(Content(fs), "wxyzwxyzz");

  // Its own Result block: all Size bytes as they stood, also when the append must grow.
  Object small = Make("ab");
  host.set(small, "Size", 3);
  host.invoke(small, "AppendMemoryBlock", {host.get(small, "Result")});
  EXPECT_EQ(Content(small), std::string("abab\0", 5));
}

TEST_F(FastStringEditing, SourceSectionsAreCutFromTheHeldString) {
  Object fs = Make();
  {
    Value text = "hello world";
    host.invoke(fs, "UseStringAsSource", {text});
  }  // the FastString's reference keeps the bytes alive
  host.invoke(fs, "AppendSectSource", {6, 5});
  host.invoke(fs, "UseStringAsSource", {Nil});  // keeps the previous Source
  host.invoke(fs, "AppendSectSource", {0, 1});
  EXPECT_EQ(Content(fs), "worldh");
  EXPECT_EQ(host.get(fs, "Source").obj().blockSize(), 11);
}

// A section outside the Source appends nothing and reads nothing outside the viewed bytes (under
// AddressSanitizer an overread of the string's storage would stop the test).
TEST_F(FastStringEditing, ASourceSectionOutsideTheSourceAppendsNothing) {
  Object fs = Make();
  host.invoke(fs, "UseStringAsSource", {"hello"});
  const std::vector<std::pair<int32_t, int32_t>> outside = {
      {3, 3}, {5, 1}, {-1, 2}, {INT32_MIN, 4}, {1, INT32_MAX}, {INT32_MAX, INT32_MAX}, {0, 0}};
  for (const auto& [start, length] : outside) host.invoke(fs, "AppendSectSource", {start, length});
  EXPECT_EQ(Length(fs), 0);
  host.invoke(fs, "AppendSectSource", {0, 5});
  EXPECT_EQ(Content(fs), "hello");
  Object noSource = Make();
  host.invoke(noSource, "AppendSectSource", {0, 1});
  EXPECT_EQ(Length(noSource), 0);
}

}  // namespace
}  // namespace charset_testing
