// The library's dynamic symbol table holds exactly the three entry points, and the table it
// hands out carries this protocol's version and size.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <set>
#include <string>

#include "qtlayer/tests/api_fixture.h"
#include "test_support/command.h"

namespace qtl::testing {
namespace {

std::set<std::string> DefinedDynamicSymbols(const std::string& library) {
  std::set<std::string> names;
  std::istringstream lines(xolm::testing::RunCommand("nm -D --defined-only '" + library + "'").output);
  std::string line;
  while (std::getline(lines, line)) {
    // "address type name"; only code and data symbols are entry points.
    char type = 0;
    char name[400] = {0};
    if (sscanf(line.c_str(), "%*s %c %399s", &type, name) == 2 && (type == 'T' || type == 'D' ||
                                                                  type == 'B' || type == 'R'))
      names.insert(name);
  }
  return names;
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
