// User data through the routine table: plain items by type and index, text items by region,
// and both kept through saving.
#include "qtlayer/tests/api_fixture.h"

namespace qtl::testing {
namespace {

constexpr OSType kPlain = QTL_FOUR_CC('X', 'o', 'l', 'm');
constexpr OSType kTitle = QTL_FOUR_CC(0xA9, 'n', 'a', 'm');

class UserDataTest : public ApiTest {
 protected:
  void SetUp() override {
    ApiTest::SetUp();
    list = qt.NewUserData();
    ASSERT_NE(list, nullptr);
  }
  void TearDown() override {
    EXPECT_EQ(qt.DisposeUserData(list), noErr);
    ApiTest::TearDown();
  }
  OSErr Add(OSType type, const std::string& bytes) {
    Handle h = HandleWith(bytes);
    const OSErr err = qt.AddUserData(list, h, type);
    qt.DisposeHandle(h);
    return err;
  }
  OSErr SetText(OSType type, int32_t index, const std::string& text, int16_t region) {
    Handle h = HandleWith(text);
    const OSErr err = qt.AddUserDataText(list, h, type, index, region);
    qt.DisposeHandle(h);
    return err;
  }
  // The item's bytes (or text for a region), or "<err N>".
  std::string Get(OSType type, int32_t index) {
    Handle h = HandleWith("untouched");
    const OSErr err = qt.GetUserData(list, h, type, index);
    const std::string got = err == noErr ? BytesOf(h) : "<err " + std::to_string(err) + "> " + BytesOf(h);
    qt.DisposeHandle(h);
    return got;
  }
  std::string Text(OSType type, int32_t index, int16_t region) {
    Handle h = HandleWith("untouched");
    const OSErr err = qt.GetUserDataText(list, h, type, index, region);
    const std::string got = err == noErr ? BytesOf(h) : "<err " + std::to_string(err) + "> " + BytesOf(h);
    qt.DisposeHandle(h);
    return got;
  }
  UserData list = nullptr;
};

const std::string kNotFound = "<err " + std::to_string(userDataItemNotFound) + "> untouched";

TEST_F(UserDataTest, PlainItemsAreCountedPerTypeAndKeepTheirBytes) {
  EXPECT_EQ(Add(kPlain, "first"), noErr);
  EXPECT_EQ(Add(QTL_FOUR_CC('O', 't', 'h', 'r'), "other type"), noErr);
  EXPECT_EQ(Add(kPlain, std::string("a\0b", 3)), noErr);
  EXPECT_EQ(Add(kPlain, ""), noErr);
  EXPECT_EQ(qt.CountUserDataType(list, kPlain), 3);
  EXPECT_EQ(Get(kPlain, 1), "first");
  EXPECT_EQ(Get(kPlain, 2), std::string("a\0b", 3));
  EXPECT_EQ(Get(kPlain, 3), "");
  EXPECT_EQ(Get(kPlain, 0), kNotFound);
  EXPECT_EQ(Get(kPlain, 4), kNotFound);
  EXPECT_EQ(qt.GetNextUserDataType(list, 0), kPlain);
  EXPECT_EQ(qt.GetNextUserDataType(list, kPlain), QTL_FOUR_CC('O', 't', 'h', 'r'));
  EXPECT_EQ(qt.GetNextUserDataType(list, QTL_FOUR_CC('O', 't', 'h', 'r')), 0u);

  EXPECT_EQ(qt.RemoveUserData(list, kPlain, 1), noErr);
  EXPECT_EQ(qt.CountUserDataType(list, kPlain), 2);
  EXPECT_EQ(Get(kPlain, 1), std::string("a\0b", 3));
  EXPECT_EQ(qt.RemoveUserData(list, kPlain, 5), userDataItemNotFound);
}

TEST_F(UserDataTest, TextItemsHoldOneTextPerRegion) {
  EXPECT_EQ(SetText(kTitle, 2, "no such item", 0), userDataItemNotFound);
  EXPECT_EQ(SetText(kTitle, 1, "Hello", 0), noErr);  // count + 1 makes the item
  EXPECT_EQ(SetText(kTitle, 1, "Bonjour", 1), noErr);
  EXPECT_EQ(SetText(kTitle, 1, "Hello again", 0), noErr);  // replaces region 0's text
  EXPECT_EQ(qt.CountUserDataType(list, kTitle), 1);
  EXPECT_EQ(Text(kTitle, 1, 0), "Hello again");
  EXPECT_EQ(Text(kTitle, 1, 1), "Bonjour");
  EXPECT_EQ(Text(kTitle, 1, 2), kNotFound);
  // The whole item reads in the file's entry form.
  EXPECT_EQ(Get(kTitle, 1), std::string("\0\x0b\0\0" "Hello again" "\0\x07\0\x01" "Bonjour", 4 + 11 + 4 + 7));
  // Region tags are 16 bits: -1 is region 0xFFFF.
  EXPECT_EQ(SetText(kTitle, 1, "all", -1), noErr);
  EXPECT_EQ(Text(kTitle, 1, -1), "all");
  EXPECT_EQ(qt.RemoveUserDataText(list, kTitle, 1, 1), noErr);
  EXPECT_EQ(Text(kTitle, 1, 1), kNotFound);

  // Bytes added to a text type are stored as they are; the text routines read them as entries.
  EXPECT_EQ(Add(kTitle, std::string("\0\x02\0\x05hi", 6)), noErr);
  EXPECT_EQ(Get(kTitle, 2), std::string("\0\x02\0\x05hi", 6));
  EXPECT_EQ(Text(kTitle, 2, 5), "hi");
  EXPECT_EQ(Add(kTitle, "plain words"), noErr);
  EXPECT_EQ(Get(kTitle, 3), "plain words");
  EXPECT_EQ(Text(kTitle, 3, 0), kNotFound);
  // Text of a plain type is kept in its bytes in the same entry form.
  EXPECT_EQ(SetText(kPlain, 1, "xy", 3), noErr);
  EXPECT_EQ(Get(kPlain, 1), std::string("\0\x02\0\x03xy", 6));
}

TEST_F(UserDataTest, ValuesOfAnyLengthAreStoredWholeButATextEntryHoldsAt65535Bytes) {
  const std::string big(81920, 'b');
  EXPECT_EQ(Add(kTitle, big), noErr);
  EXPECT_EQ(Get(kTitle, 1), big);
  EXPECT_EQ(SetText(kTitle, 2, std::string(65535, 't'), 0), noErr);
  EXPECT_EQ(Text(kTitle, 2, 0), std::string(65535, 't'));
  EXPECT_EQ(SetText(kTitle, 2, std::string(65536, 'u'), 0), paramErr);
  EXPECT_EQ(Text(kTitle, 2, 0), std::string(65535, 't'));  // refused, not cut
  EXPECT_EQ(SetText(kTitle, 3, std::string(65536, 'u'), 0), paramErr);
  EXPECT_EQ(qt.CountUserDataType(list, kTitle), 2);
}

TEST_F(UserDataTest, MovieUserDataIsSavedWithTheMovie) {
  MadeMovie made = CreateVideoMovie("udta.mov", 600, {{10}});
  UserData movieData = qt.GetMovieUserData(made.movie);
  EXPECT_EQ(movieData, qt.GetMovieUserData(made.movie));
  Handle h = HandleWith(std::string("\x01\x00\x02", 3));
  EXPECT_EQ(qt.AddUserData(movieData, h, kPlain), noErr);
  qt.DisposeHandle(h);
  h = HandleWith("Titel");
  EXPECT_EQ(qt.AddUserDataText(movieData, h, kTitle, 1, 2), noErr);
  qt.DisposeHandle(h);
  EXPECT_EQ(qt.DisposeUserData(movieData), paramErr);  // belongs to the movie
  SaveAndClose(made);

  MadeMovie opened = Open("udta.mov");
  movieData = qt.GetMovieUserData(opened.movie);
  h = qt.NewHandle(0);
  ASSERT_EQ(qt.GetUserData(movieData, h, kPlain, 1), noErr);
  EXPECT_EQ(BytesOf(h), std::string("\x01\x00\x02", 3));
  ASSERT_EQ(qt.GetUserDataText(movieData, h, kTitle, 1, 2), noErr);
  EXPECT_EQ(BytesOf(h), "Titel");
  qt.DisposeHandle(h);
  qt.DisposeMovie(opened.movie);
  qt.CloseMovieFile(opened.refNum);
}

TEST_F(UserDataTest, BadArgumentsFailWithoutTouchingAnything) {
  Handle h = HandleWith("x");
  EXPECT_EQ(qt.AddUserData(nullptr, h, kPlain), paramErr);
  EXPECT_EQ(qt.AddUserData(list, nullptr, kPlain), nilHandleErr);
  EXPECT_EQ(qt.GetUserData(list, nullptr, kPlain, 1), nilHandleErr);
  EXPECT_EQ(qt.CountUserDataType(list, kPlain), 0);
  qt.DisposeHandle(h);
}

}  // namespace
}  // namespace qtl::testing
