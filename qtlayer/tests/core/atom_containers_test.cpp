// Atom containers through the routine table: the bytes they hold, the lookups, copies, and
// containers whose sizes or counts do not hold together, which every routine refuses.
#include <string>

#include "qtlayer/tests/api_fixture.h"

namespace qtl::testing {
namespace {

using AtomContainersTest = ApiTest;

constexpr OSType kAbcd = QTL_FOUR_CC('a', 'b', 'c', 'd');
constexpr OSType kList = QTL_FOUR_CC('l', 'i', 's', 't');

std::string Be32(uint32_t v) {
  return {char(v >> 24), char(v >> 16 & 0xFF), char(v >> 8 & 0xFF), char(v & 0xFF)};
}
// An atom header: size, type, id, reserved 0, child count, reserved 0.
std::string Header(uint32_t size, const char* type, uint32_t id, uint16_t children) {
  return Be32(size) + type + Be32(id) + std::string(2, '\0') + char(children >> 8) + char(children & 0xFF) +
         std::string(4, '\0');
}
const std::string kContainerHeader(12, '\0');

TEST_F(AtomContainersTest, InsertedAtomsHaveTheFormatsBytes) {
  QTAtomContainer c = nullptr;
  ASSERT_EQ(qt.QTNewAtomContainer(&c), noErr);
  EXPECT_EQ(BytesOf(c), kContainerHeader + Header(20, "sean", 1, 0));

  // The example of the format: one leaf 'abcd', id 1, four bytes.
  const uint8_t data[] = {0xDE, 0xAD, 0xBE, 0xEF};
  QTAtom leaf = 0;
  ASSERT_EQ(qt.QTInsertChild(c, kParentAtomIsContainer, kAbcd, 1, 0, 4, data, &leaf), noErr);
  EXPECT_EQ(leaf, 32);
  EXPECT_EQ(BytesOf(c), kContainerHeader + Header(44, "sean", 1, 1) + Header(24, "abcd", 1, 0) + "\xDE\xAD\xBE\xEF");

  // A parent with children: every size above the new atom grows; id 0 takes the next free id;
  // index 1 goes before the first atom of its type.
  QTAtom list = 0, inner = 0;
  ASSERT_EQ(qt.QTInsertChild(c, kParentAtomIsContainer, kList, 1, 0, 0, nullptr, &list), noErr);
  ASSERT_EQ(qt.QTInsertChild(c, list, kAbcd, 7, 0, 2, "hi", &inner), noErr);
  ASSERT_EQ(qt.QTInsertChild(c, kParentAtomIsContainer, kAbcd, 0, 1, 1, "x", nullptr), noErr);
  EXPECT_EQ(BytesOf(c), kContainerHeader + Header(20 + 21 + 24 + 42, "sean", 1, 3) + Header(21, "abcd", 2, 0) + "x" +
                            Header(24, "abcd", 1, 0) + "\xDE\xAD\xBE\xEF" + Header(42, "list", 1, 1) +
                            Header(22, "abcd", 7, 0) + "hi");

  // Lookups follow the moved atoms.
  int16_t index = 0;
  const QTAtom found = qt.QTFindChildByID(c, kParentAtomIsContainer, kAbcd, 1, &index);
  EXPECT_EQ(index, 2);
  int32_t size = 0;
  Ptr bytes = nullptr;
  ASSERT_EQ(qt.QTGetAtomDataPtr(c, found, &size, &bytes), noErr);
  EXPECT_EQ(std::string(bytes, size), "\xDE\xAD\xBE\xEF");
  QTAtomID id = 0;
  EXPECT_EQ(qt.QTFindChildByIndex(c, kParentAtomIsContainer, kAbcd, 1, &id), 32);
  EXPECT_EQ(id, 2);
  EXPECT_EQ(qt.QTFindChildByIndex(c, kParentAtomIsContainer, kAbcd, 3, &id), 0);
  EXPECT_EQ(qt.QTCountChildrenOfType(c, kParentAtomIsContainer, kAbcd), 2);
  EXPECT_EQ(qt.QTCountChildrenOfType(c, kParentAtomIsContainer, 0), 3);
  const QTAtom nested = qt.QTFindChildByID(c, qt.QTFindChildByID(c, 0, kList, 1, nullptr), kAbcd, 7, nullptr);
  ASSERT_EQ(qt.QTGetAtomDataPtr(c, nested, &size, &bytes), noErr);
  EXPECT_EQ(std::string(bytes, size), "hi");

  // What cannot be inserted: a taken id, a child of a leaf that holds data, a place that is no
  // atom, an index past the end of the type's atoms.
  const std::string before = BytesOf(c);
  EXPECT_EQ(qt.QTInsertChild(c, 0, kAbcd, 1, 0, 0, nullptr, nullptr), duplicateAtomTypeAndIDErr);
  EXPECT_EQ(qt.QTInsertChild(c, found, kAbcd, 1, 0, 0, nullptr, nullptr), invalidAtomErr);
  EXPECT_EQ(qt.QTInsertChild(c, found + 1, kAbcd, 9, 0, 0, nullptr, nullptr), invalidAtomErr);
  EXPECT_EQ(qt.QTInsertChild(c, 0, kAbcd, 9, 4, 0, nullptr, nullptr), paramErr);
  EXPECT_EQ(qt.QTInsertChild(c, 0, kAbcd, 9, 0, -1, nullptr, nullptr), paramErr);
  EXPECT_EQ(BytesOf(c), before);
  EXPECT_EQ(qt.QTDisposeAtomContainer(c), noErr);
}

TEST_F(AtomContainersTest, CopiesTheWholeContainerOrOneAtom) {
  QTAtomContainer c = nullptr;
  ASSERT_EQ(qt.QTNewAtomContainer(&c), noErr);
  QTAtom list = 0;
  qt.QTInsertChild(c, 0, kList, 1, 0, 0, nullptr, &list);
  qt.QTInsertChild(c, list, kAbcd, 3, 0, 3, "abc", nullptr);
  qt.QTInsertChild(c, 0, kAbcd, 1, 0, 1, "z", nullptr);

  QTAtomContainer whole = nullptr, part = nullptr;
  ASSERT_EQ(qt.QTCopyAtom(c, kParentAtomIsContainer, &whole), noErr);
  EXPECT_EQ(BytesOf(whole), BytesOf(c));
  EXPECT_NE(*whole, *c);
  ASSERT_EQ(qt.QTCopyAtom(c, list, &part), noErr);
  EXPECT_EQ(BytesOf(part), kContainerHeader + Header(20 + 43, "sean", 1, 1) + Header(43, "list", 1, 1) +
                               Header(23, "abcd", 3, 0) + "abc");
  for (QTAtomContainer h : {c, whole, part}) EXPECT_EQ(qt.QTDisposeAtomContainer(h), noErr);
  EXPECT_EQ(qt.QTDisposeAtomContainer(nullptr), nilHandleErr);
}

// Containers whose sizes, counts or nesting do not hold together: every routine refuses them
// before reading an atom, and never reads past the handle (the sanitizer build checks that).
TEST_F(AtomContainersTest, RefusesContainersThatDoNotHoldTogether) {
  const std::string leaf = Header(24, "abcd", 1, 0) + "data";
  std::string deep = Header(20, "abcd", 1, 0);
  for (int i = 0; i < 100; ++i) deep = Header(static_cast<uint32_t>(20 + deep.size()), "list", 1, 1) + deep;
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"too short", kContainerHeader + std::string(10, '\0')},
      {"root of another type", kContainerHeader + Header(44, "moov", 1, 1) + leaf},
      {"root past the end", kContainerHeader + Header(45, "sean", 1, 1) + leaf},
      {"child past its parent", kContainerHeader + Header(44, "sean", 1, 1) + Header(25, "abcd", 1, 0) + "data"},
      {"child smaller than a header", kContainerHeader + Header(44, "sean", 1, 2) + Header(4, "abcd", 1, 0) + "data"},
      {"a size of 0 (a loop)", kContainerHeader + Header(44, "sean", 1, 1) + Header(0, "abcd", 1, 0) + "data"},
      {"more children than there are", kContainerHeader + Header(44, "sean", 1, 2) + leaf},
      {"an absurd count", kContainerHeader + Header(44, "sean", 1, 65535) + leaf},
      {"children that leave a gap", kContainerHeader + Header(48, "sean", 1, 1) + leaf + "gap!"},
      {"nesting too deep", kContainerHeader + Header(static_cast<uint32_t>(20 + deep.size()), "sean", 1, 1) + deep},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Handle h = HandleWith(c.bytes);
    QTAtomContainer copy = nullptr;
    int32_t size = 0;
    Ptr data = nullptr;
    EXPECT_EQ(qt.QTInsertChild(h, 0, kAbcd, 9, 0, 1, "x", nullptr), invalidAtomContainerErr);
    EXPECT_EQ(qt.QTCopyAtom(h, 0, &copy), invalidAtomContainerErr);
    EXPECT_EQ(copy, nullptr);
    EXPECT_EQ(qt.QTFindChildByID(h, 0, kAbcd, 1, nullptr), 0);
    EXPECT_EQ(qt.GetMoviesError(), invalidAtomContainerErr);
    EXPECT_EQ(qt.QTFindChildByIndex(h, 0, kAbcd, 1, nullptr), 0);
    EXPECT_EQ(qt.QTCountChildrenOfType(h, 0, 0), 0);
    EXPECT_EQ(qt.QTGetAtomDataPtr(h, 32, &size, &data), invalidAtomContainerErr);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(BytesOf(h), c.bytes);
    qt.DisposeHandle(h);
  }
  // Nesting just within the limit is fine.
  std::string nested = Header(24, "abcd", 1, 0) + "data";
  for (int i = 0; i < 60; ++i) nested = Header(static_cast<uint32_t>(20 + nested.size()), "list", 1, 1) + nested;
  Handle h = HandleWith(kContainerHeader + Header(static_cast<uint32_t>(20 + nested.size()), "sean", 1, 1) + nested);
  EXPECT_EQ(qt.QTCountChildrenOfType(h, 0, kList), 1);
  qt.DisposeHandle(h);
}

}  // namespace
}  // namespace qtl::testing
