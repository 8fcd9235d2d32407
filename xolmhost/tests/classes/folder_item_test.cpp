// The FolderItem host class and the path service plug-ins use, called as a host program and a
// plug-in would.
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "test_support/scratch_directory.h"
#include "xolmhost/testing.h"

namespace xolmhost {
namespace {

namespace fs = std::filesystem;
using testing::HostTest;

class FolderItemTest : public HostTest {
 protected:
  void SetUp() override {
    file = dir / "data.bin";
    dir.write("data.bin", "12345");
  }
  using PathService = StringValue* (*)(ObjectValue*);
  PathService pathService() { return reinterpret_cast<PathService>(host.resolve("XOLMpathFromFolderItem")); }
  xolm::testing::ScratchDirectory dir{"folder-item"};
  std::string file;
};

TEST_F(FolderItemTest, MembersDescribeTheFile) {
  Value item = host.call("GetFolderItem", {file});
  ASSERT_TRUE(item.obj().isA("FolderItem"));
  EXPECT_EQ(host.get(item.obj(), "NativePath").bytes(), file);
  EXPECT_TRUE(host.get(item.obj(), "Exists").b());
  EXPECT_EQ(host.get(item.obj(), "Length").i(), 5);
  host.invoke(item.obj(), "Delete");
  EXPECT_FALSE(fs::exists(file));
  EXPECT_FALSE(host.get(item.obj(), "Exists").b());
  EXPECT_EQ(host.get(item.obj(), "Length").i(), 0);
  host.invoke(item.obj(), "Delete");  // deleting a missing item does nothing
}

TEST_F(FolderItemTest, RelativePathsBecomeAbsoluteAndEmptyGivesNil) {
  fs::path old = fs::current_path();
  fs::current_path(dir.path());
  Object item = host.folderItem("sub/../data.bin");
  fs::current_path(old);
  EXPECT_EQ(host.get(item, "NativePath").bytes(), file);
  EXPECT_TRUE(host.call("GetFolderItem", {""}).isNil());
}

TEST_F(FolderItemTest, PathServiceKeepsItsStringWithTheItem) {
  Object item = host.folderItem(file);
  StringValue* first = pathService()(item.get());
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(String::Share(first).bytes(), file);
  EXPECT_EQ(pathService()(item.get()), first);  // the same string, not a new reference
  EXPECT_EQ(first->refs, 1);
}

TEST_F(FolderItemTest, PathServiceGivesNilForOtherValues) {
  Object plain = host.newObject("FolderItem");
  Object block = host.newMemoryBlock(4);
  EXPECT_EQ(pathService()(nullptr), nullptr);
  EXPECT_EQ(pathService()(plain.get()), nullptr);
  EXPECT_EQ(pathService()(block.get()), nullptr);
  Object item = host.folderItem(file);
  host.failNth("XOLMpathFromFolderItem", 1);
  EXPECT_EQ(pathService()(item.get()), nullptr);
}

}  // namespace
}  // namespace xolmhost
