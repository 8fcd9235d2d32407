// The library's dynamic symbol table holds exactly the three entry points, and the table it
// hands out carries this protocol's version and size.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "qtlayer/tests/api_fixture.h"
#include "test_support/platform.h"

namespace qtl::testing {
namespace {

std::set<std::string> DefinedDynamicSymbols(const std::string& library) {
  const std::vector<std::string> names = xolm::testing::ExportedNames(library);
  return std::set<std::string>(names.begin(), names.end());
}

TEST(QtlayerExports, ExactlyTheThreeEntryPoints) {
  EXPECT_EQ(DefinedDynamicSymbols(LibraryPath()),
            (std::set<std::string>{"_CallComponent", "_CallComponentFunctionWithStorage",
                                   "theQuickTimeDispatcher"}));
}

TEST(QtlayerExports, TableCarriesVersionAndSize) {
  const QTDispatchTable& table = Table();
  EXPECT_EQ(table.version, QTL_DISPATCH_VERSION);
  EXPECT_EQ(table.size, sizeof(QTDispatchTable));
  // Every routine slot is filled.
  const auto* slots = reinterpret_cast<void* const*>(&table.EnterMovies);
  const size_t count = (sizeof(QTDispatchTable) - offsetof(QTDispatchTable, EnterMovies)) / sizeof(void*);
  for (size_t i = 0; i < count; ++i) EXPECT_NE(slots[i], nullptr) << "slot " << i;
}

}  // namespace
}  // namespace qtl::testing
