// QTUserData: items of a movie's user data by four-char type and index, as a host program
// reads and writes them.
#include "kinetar/tests/movie_fixture.h"

namespace kinetar::testing {
namespace {

using xolmhost::Nil;
using xolmhost::Object;
using xolmhost::Value;

class UserDataTest : public KinetarTest {
 protected:
  void SetUp() override {
    KinetarTest::SetUp();
    movie = createMovie(scratch.file("ud.mov"));
    ASSERT_FALSE(movie.isNil());
    userData = host.get(movie, "UserData").obj();
  }
  void TearDown() override {
    userData = Object{};
    movie = Object{};
    KinetarTest::TearDown();
  }
  int32_t countOf(OSType type) { return qt->CountUserDataType(qt->GetMovieUserData(movieOf(movie)), type); }
  Object movie, userData;
};

TEST_F(UserDataTest, TypeStringsBecomeSpacePaddedFourCharCodes) {
  const struct { Value type; OSType code; } cases[] = {
      {"abcd", QTL_FOUR_CC('a', 'b', 'c', 'd')}, {"wxyz-and-more", QTL_FOUR_CC('w', 'x', 'y', 'z')},
      {"abc", QTL_FOUR_CC('a', 'b', 'c', ' ')},  {"ab", QTL_FOUR_CC('a', 'b', ' ', ' ')},
      {"", QTL_FOUR_CC(' ', ' ', ' ', ' ')},      {Nil, QTL_FOUR_CC(' ', ' ', ' ', ' ')}};
  for (const auto& c : cases) {
    const int32_t before = countOf(c.code);
    host.invoke(userData, "AddUserData", {c.type, "v"});
    EXPECT_EQ(countOf(c.code), before + 1) << c.type.describe();
    EXPECT_EQ(host.invoke(userData, "UserDataCount", {c.type}).i(), before + 1);
  }
}

TEST_F(UserDataTest, ItemsKeepTheirBytesAndAreFoundByIndex) {
  const std::string withZeros("a\0b\0\xff", 5);
  host.invoke(userData, "AddUserData", {"data", withZeros});
  host.invoke(userData, "AddUserData", {"data", ""});
  host.invoke(userData, "AddUserData", {"othr", "x"});
  EXPECT_EQ(host.invoke(userData, "UserDataCount", {"data"}).i(), 2);

  Value value = "untouched";
  EXPECT_TRUE(host.invoke(userData, "GetUserData", {"data", 1, xolmhost::ByRef(value)}).b());
  EXPECT_EQ(value.bytes(), withZeros);
  EXPECT_TRUE(host.invoke(userData, "GetUserData", {"data", 2, xolmhost::ByRef(value)}).b());
  EXPECT_EQ(value.bytes(), "");
  EXPECT_FALSE(value.isNil());

  value = "untouched";
  for (int32_t index : {0, 3, -1})
    EXPECT_FALSE(host.invoke(userData, "GetUserData", {"data", index, xolmhost::ByRef(value)}).b());
  EXPECT_FALSE(host.invoke(userData, "GetUserData", {"none", 1, xolmhost::ByRef(value)}).b());
  EXPECT_EQ(value.bytes(), "untouched");

  host.invoke(userData, "RemoveUserData", {"data", 1});
  EXPECT_EQ(host.invoke(userData, "UserDataCount", {"data"}).i(), 1);
  EXPECT_TRUE(host.invoke(userData, "GetUserData", {"data", 1, xolmhost::ByRef(value)}).b());
  EXPECT_EQ(value.bytes(), "");
  host.invoke(userData, "RemoveUserData", {"data", 5});  // no such item: nothing happens
  EXPECT_EQ(host.invoke(userData, "UserDataCount", {"data"}).i(), 1);
}

// A value the host cannot make into a string is not reported as read, and the variable keeps
// what it held.
TEST_F(UserDataTest, ItemTheHostCannotHandOverReadsFalse) {
  host.invoke(userData, "AddUserData", {"data", "stored"});
  host.invoke(userData, "SetUserDataText", {"\xA9nam", 1, "Title", 0});
  Value value = "untouched";
  host.failNth("XOLMBuildString", 1);
  EXPECT_FALSE(host.invoke(userData, "GetUserData", {"data", 1, xolmhost::ByRef(value)}).b());
  host.failNth("XOLMBuildString", 1);
  EXPECT_FALSE(host.invoke(userData, "GetUserDataText", {"\xA9nam", 1, xolmhost::ByRef(value), 0}).b());
  EXPECT_EQ(value.bytes(), "untouched");
}

TEST_F(UserDataTest, TextItemsHoldOneTextPerRegion) {
  host.invoke(userData, "SetUserDataText", {"\xA9nam", 1, "Title", 0});
  host.invoke(userData, "SetUserDataText", {"\xA9nam", 1, "Titel", 2});
  host.invoke(userData, "SetUserDataText", {"\xA9nam", 1, "Title, again", 0x10000});  // low 16 bits
  EXPECT_EQ(host.invoke(userData, "UserDataCount", {"\xA9nam"}).i(), 1);

  Value text;
  EXPECT_TRUE(host.invoke(userData, "GetUserDataText", {"\xA9nam", 1, xolmhost::ByRef(text), 0}).b());
  EXPECT_EQ(text.bytes(), "Title, again");
  EXPECT_TRUE(host.invoke(userData, "GetUserDataText", {"\xA9nam", 1, xolmhost::ByRef(text), 2}).b());
  EXPECT_EQ(text.bytes(), "Titel");
  EXPECT_FALSE(host.invoke(userData, "GetUserDataText", {"\xA9nam", 1, xolmhost::ByRef(text), 3}).b());
  EXPECT_FALSE(host.invoke(userData, "GetUserDataText", {"\xA9nam", 2, xolmhost::ByRef(text), 0}).b());
  EXPECT_EQ(text.bytes(), "Titel");
}

// Values are bytes: a text type gets no entry header added, a long value is not cut, and items
// nobody edited go back into the file as they were, whatever they hold.
TEST_F(UserDataTest, ValuesAreStoredAsGivenAndUneditedItemsAreSavedAsTheyWere) {
  const struct { std::string type, value; } items[] = {
      {"\xA9nam", "eleven byte"},                              // no entry header around it
      {"\xA9" "cmt", std::string("\0\x02\0\0hi\xEE", 7)},      // an entry, then a stray byte
      {"\xA9inf", std::string("\0\x09\0\0hello", 9)},          // a length that counts its header
      {"\xA9" "day", std::string(81920, 'd')},                  // longer than an entry can hold
  };
  for (const auto& item : items) host.invoke(userData, "AddUserData", {item.type, item.value});
  const auto expectItems = [&](const Object& list) {
    for (const auto& item : items) {
      Value value;
      EXPECT_TRUE(host.invoke(list, "GetUserData", {item.type, 1, xolmhost::ByRef(value)}).b());
      EXPECT_EQ(value.bytes(), item.value) << item.type;
    }
  };
  expectItems(userData);
  const std::string path = scratch.file("ud.mov");
  userData = Object{};
  movie = Object{};  // saved
  movie = openMovie(path);
  userData = host.get(movie, "UserData").obj();
  expectItems(userData);
  // Another change saves the file again; the items nobody touched keep their bytes.
  host.invoke(userData, "SetUserDataText", {"\xA9" "ART", 1, "Artist", 0});
  userData = Object{};
  movie = Object{};
  movie = openMovie(path);
  userData = host.get(movie, "UserData").obj();
  expectItems(userData);
  Value text;
  EXPECT_TRUE(host.invoke(userData, "GetUserDataText", {"\xA9" "ART", 1, xolmhost::ByRef(text), 0}).b());
  EXPECT_EQ(text.bytes(), "Artist");
  EXPECT_TRUE(host.invoke(userData, "GetUserDataText", {"\xA9" "cmt", 1, xolmhost::ByRef(text), 0}).b());
  EXPECT_EQ(text.bytes(), "hi");
}

TEST_F(UserDataTest, ObjectThatOutlivesItsMovieDoesNothing) {
  host.invoke(userData, "AddUserData", {"keep", "1"});
  movie = Object{};  // saved and disposed of; the QTUserData keeps no lock
  EXPECT_EQ(host.invoke(userData, "UserDataCount", {"keep"}).i(), 0);
  Value value = "untouched";
  EXPECT_FALSE(host.invoke(userData, "GetUserData", {"keep", 1, xolmhost::ByRef(value)}).b());
  EXPECT_FALSE(host.invoke(userData, "GetUserDataText", {"keep", 1, xolmhost::ByRef(value), 0}).b());
  host.invoke(userData, "AddUserData", {"keep", "2"});
  host.invoke(userData, "SetUserDataText", {"\xA9nam", 1, "x", 0});
  host.invoke(userData, "RemoveUserData", {"keep", 1});
  EXPECT_EQ(value.bytes(), "untouched");

  Object made = host.newObject("QTUserData");  // no list at all
  EXPECT_EQ(host.invoke(made, "UserDataCount", {"keep"}).i(), 0);
}

}  // namespace
}  // namespace kinetar::testing
