// BinaryStream as a host program uses it: made from a FolderItem, read and written at a position,
// and a file being written replaced only at Close.
#include <filesystem>

#include "test_support/scratch_directory.h"
#include "xolmhost/testing.h"

namespace xolmhost {
namespace {

namespace fs = std::filesystem;
using testing::HostTest;

class BinaryStreamTest : public HostTest {
 protected:
  Object item(const std::string& name) { return host.call("GetFolderItem", {dir / name}).obj(); }
  std::string read(const Object& stream, int count) { return host.invoke(stream, "Read", {count}).bytes(); }
  xolm::testing::ScratchDirectory dir{"binary-stream"};
};

TEST_F(BinaryStreamTest, ReadsAtThePositionUpToTheEnd) {
  dir.write("data.bin", std::string("ab\0cd", 5));
  Object stream = host.invoke(item("data.bin"), "OpenAsBinaryFile", {false}).obj();
  ASSERT_TRUE(stream.isA("BinaryStream"));
  EXPECT_EQ(host.get(stream, "Length").i(), 5);
  EXPECT_EQ(read(stream, 3), std::string("ab\0", 3));
  EXPECT_EQ(host.get(stream, "Position").i(), 3);
  EXPECT_FALSE(host.get(stream, "EOF").b());
  EXPECT_EQ(read(stream, 10), "cd");
  EXPECT_TRUE(host.get(stream, "EOF").b());
  EXPECT_EQ(read(stream, 1), "");
  // The position stays within the file; a count below 1 reads nothing.
  for (const auto& [set, got] : {std::pair{-4, 0}, {99, 5}, {1, 1}}) {
    host.set(stream, "Position", set);
    EXPECT_EQ(host.get(stream, "Position").i(), got) << set;
  }
  EXPECT_EQ(read(stream, 0), "");
  // Opened for reading, the stream writes nothing, at Close neither.
  host.invoke(stream, "Write", {"zz"});
  host.invoke(stream, "Close");
  EXPECT_EQ(dir.read("data.bin"), std::string("ab\0cd", 5));
  EXPECT_EQ(read(stream, 1), "");
  EXPECT_EQ(dir.entries(), std::set<std::string>{"data.bin"});
}

TEST_F(BinaryStreamTest, AFileBeingWrittenIsReplacedAtCloseAndNotBefore) {
  dir.write("data.bin", "0123456789");
  Object stream = host.invoke(item("data.bin"), "OpenAsBinaryFile", {true}).obj();
  host.set(stream, "Position", 8);
  host.invoke(stream, "Write", {"XYZ"});  // over the last two bytes and on past the end
  host.set(stream, "Position", 0);
  host.invoke(stream, "Write", {"a"});
  EXPECT_EQ(host.get(stream, "Length").i(), 11);
  EXPECT_EQ(host.get(stream, "Position").i(), 1);
  EXPECT_EQ(dir.read("data.bin"), "0123456789");
  host.invoke(stream, "Close");
  EXPECT_EQ(dir.read("data.bin"), "a1234567XYZ");
  host.invoke(stream, "Close");  // a second Close does nothing
  EXPECT_EQ(dir.entries(), std::set<std::string>{"data.bin"});

  // A new file appears at Close, also when the stream is released without one.
  {
    Object created = host.invoke(item("new.bin"), "CreateBinaryFile").obj();
    host.invoke(created, "Write", {std::string("\0\xFF", 2)});
    EXPECT_FALSE(fs::exists(dir / "new.bin"));
  }
  EXPECT_EQ(dir.read("new.bin"), std::string("\0\xFF", 2));
  // A new file replaces one that was there.
  Object replacing = host.invoke(item("data.bin"), "CreateBinaryFile").obj();
  host.invoke(replacing, "Write", {"new"});
  host.invoke(replacing, "Close");
  EXPECT_EQ(dir.read("data.bin"), "new");
  EXPECT_EQ(dir.entries(), (std::set<std::string>{"data.bin", "new.bin"}));
}

TEST_F(BinaryStreamTest, NilWhereThereIsNoFileToOpenOrNoFolderToCreateIn) {
  fs::create_directory(dir / "folder");
  EXPECT_TRUE(host.invoke(item("missing.bin"), "OpenAsBinaryFile", {false}).isNil());
  EXPECT_TRUE(host.invoke(item("folder"), "OpenAsBinaryFile", {true}).isNil());
  EXPECT_TRUE(host.invoke(item("folder"), "CreateBinaryFile").isNil());
  EXPECT_TRUE(host.invoke(item("no-folder/new.bin"), "CreateBinaryFile").isNil());
  EXPECT_EQ(dir.entries(), std::set<std::string>{"folder"});
}

}  // namespace
}  // namespace xolmhost
